/*
 * Shows a TMessageBox as a modal QMessageBox over the active window and turns the pressed button
 * into a TModalResult. Show builds the buttons for the Buttons set and keeps each one's result in
 * a map, which it searches for the clicked button once exec returns.
 */
#include "framework/gui/QtMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace {

// mtCustom, like any kind not listed, gets no icon.
QMessageBox::Icon IconOf(TMsgDlgType kind) {
  switch (kind) {
  case mtWarning:
    return QMessageBox::Warning;
  case mtError:
    return QMessageBox::Critical;
  case mtInformation:
    return QMessageBox::Information;
  case mtConfirmation:
    return QMessageBox::Question;
  case mtCustom:
    break;
  }
  return QMessageBox::NoIcon;
}

// QMessageBox breaks lines only at "\n".
QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // The pair is replaced before a lone "\r", or else "a\r\nb" would become "a\n\nb", with an empty
  // line between.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

} // namespace

TModalResult TQtMessageService::Show(const TMessageBox& box) {
  QMessageBox dialog(IconOf(box.Kind), QString::fromStdString(box.Caption), DisplayText(box.Text),
                     QMessageBox::NoButton, QApplication::activeWindow());
  std::map<QAbstractButton*, TModalResult> results;
  auto add = [&](const char* caption, QMessageBox::ButtonRole role, TModalResult result) {
    QPushButton* button = dialog.addButton(QString::fromUtf8(caption), role);
    results[button] = result;
    return button;
  };
  switch (box.Buttons) {
  case mbOK:
    dialog.setDefaultButton(add("OK", QMessageBox::AcceptRole, mrOk));
    break;
  case mbYesNo:
    dialog.setDefaultButton(add("Sim", QMessageBox::YesRole, mrYes));
    dialog.setEscapeButton(add("Não", QMessageBox::NoRole, mrNo));
    break;
  case mbYesNoCancel:
    dialog.setDefaultButton(add("Sim", QMessageBox::YesRole, mrYes));
    add("Não", QMessageBox::NoRole, mrNo);
    dialog.setEscapeButton(add("Cancelar", QMessageBox::RejectRole, mrCancel));
    break;
  }
  dialog.exec();
  // The result comes from the map of added buttons; a clicked button not in it, or no button at
  // all, gives DefaultButtonResult of the set.
  auto pressed = results.find(dialog.clickedButton());
  return pressed != results.end() ? pressed->second : DefaultButtonResult(box.Buttons);
}
