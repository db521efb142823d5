/*
 * Tests MessageDlg through swappable message services: a Qt service that shows a QMessageBox, the
 * plain default that writes to stderr, and a watching service built in the last test. TBoxPresser
 * queues a zero-delay timer before the dialog is called, and that timer fires inside the box's
 * modal loop, records the title, text and icon, and clicks a button chosen by caption.
 * TUseQtMessages installs the Qt service for one scope and puts the previous service back when it
 * goes.
 */
#include "framework/base/Application.h"
#include "framework/base/Dialogs.h"
#include "framework/base/WindowStack.h"
#include "framework/gui/QtMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

// Presses the button of that caption on the message box once it is up, and
// notes what the box showed.
struct TBoxPresser {
  explicit TBoxPresser(QString button) {
    // A zero-delay single shot runs only once an event loop spins, which here happens inside the
    // box's modal loop, so the presser must be built before MessageDlg is called and must outlive
    // the box, since the lambda captures this.
    QTimer::singleShot(0, [this, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // With no modal message box up, nothing is recorded or clicked and the fields keep their
      // defaults.
      if (!box) return;
      Title = box->windowTitle().toStdString();
      Text = box->text().toStdString();
      Icon = box->icon();
      // Captions are compared exactly, so the cases' Portuguese captions are the ones the Qt
      // service must give its buttons.
      for (QAbstractButton* candidate : box->buttons())
        if (candidate->text() == button) candidate->click();
    });
  }
  std::string Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

class TUseQtMessages {
public:
  // FService is declared before FPrevious, so it is already constructed when its address is passed
  // here; the service returned is the prior one, which the destructor restores.
  TUseQtMessages() : FPrevious(SetMessageService(&FService)) {}
  ~TUseQtMessages() { SetMessageService(FPrevious); }

private:
  TQtMessageService FService;
  TMessageService* FPrevious;
};

} // namespace

TEST(QtMessages, TheButtonPressedIsTheAnswer) {
  struct TCase {
    TMsgDlgType kind;
    TMsgDlgButtons buttons;
    const char* press;
    TModalResult answer;
    QMessageBox::Icon icon;
  };
  // Each row gives the dialog kind and buttons, the caption to press, the modal result expected
  // from that press and the icon the box must show; mtCustom shows no icon.
  const TCase cases[] = {
      {mtInformation, mbOK, "OK", mrOk, QMessageBox::Information},
      {mtConfirmation, mbYesNo, "Sim", mrYes, QMessageBox::Question},
      {mtConfirmation, mbYesNo, "Não", mrNo, QMessageBox::Question},
      {mtWarning, mbYesNoCancel, "Cancelar", mrCancel, QMessageBox::Warning},
      {mtError, mbYesNoCancel, "Não", mrNo, QMessageBox::Critical},
      {mtCustom, mbOK, "OK", mrOk, QMessageBox::NoIcon},
  };
  // Installed once for all cases, while each pass makes a fresh presser whose timer fires during
  // that pass's dialog.
  TUseQtMessages qtMessages;
  for (const TCase& c : cases) {
    TBoxPresser presser(QString::fromUtf8(c.press));
    EXPECT_EQ(MessageDlg("Deseja SALVAR?", c.kind, c.buttons, "Atenção"), c.answer) << c.press;
    EXPECT_EQ(presser.Icon, c.icon) << c.press;
  }
}

TEST(QtMessages, CarriageReturnsBreakLinesAndTheCaptionIsShown) {
  TUseQtMessages qtMessages;
  TBoxPresser presser("OK");
  // The '\r' in the message must reach the box as '\n'.
  MessageDlg("O usuário FULANO\rnão está autorizado a utilizar aplicação!", mtInformation, mbOK, "Atenção");
  EXPECT_EQ(presser.Title, "Atenção");
  EXPECT_EQ(presser.Text, "O usuário FULANO\nnão está autorizado a utilizar aplicação!");
}

TEST(MessageDlg, AnEmptyCaptionBecomesTheKindsTitle) {
  struct TCase {
    TMsgDlgType kind;
    const char* caption;
  };
  // The application title is global, so it is saved and restored; mtCustom with an empty caption
  // falls back to it.
  const std::string savedTitle = ApplicationTitle();
  SetApplicationTitle("Talmora - Quadrivio");
  const TCase cases[] = {{mtWarning, "Aviso"},
                         {mtError, "Erro"},
                         {mtInformation, "Informação"},
                         {mtConfirmation, "Confirmação"},
                         {mtCustom, "Talmora - Quadrivio"}};
  for (const TCase& c : cases) {
    ::testing::internal::CaptureStderr();
    // No caption is passed, so the default service prints the kind's own title before ": " and the
    // text.
    EXPECT_EQ(MessageDlg("Valor inválido!", c.kind, mbOK), mrOk);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(c.caption) + ": Valor inválido!\n");
  }
  SetApplicationTitle(savedTitle);
}

TEST(MessageDlg, ThePlainDefaultAnswersTheFirstButton) {
  ::testing::internal::CaptureStderr();
  // The default service answers with the first button, so both mbYesNo and mbYesNoCancel give
  // mrYes.
  EXPECT_EQ(MessageDlg("Deseja realmente EXCLUIR?", mtConfirmation, mbYesNo, "Atenção"), mrYes);
  EXPECT_EQ(MessageDlg("Deseja SALVAR?", mtConfirmation, mbYesNoCancel), mrYes);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Atenção: Deseja realmente EXCLUIR?\nConfirmação: Deseja SALVAR?\n");
}

TEST(MessageDlg, TheBoxIsOnTopOfTheWindowStackWhileShown) {
  struct TWatchingService : TMessageService {
    TModalResult Show(const TMessageBox&) override {
      TopDuringBox = TopWindow();
      return mrOk;
    }
    TStackedWindow* TopDuringBox = nullptr;
  } service;
  TStackedWindow window;
  // The window is pushed before the dialog; during Show the top must be some other entry, and
  // afterwards this window is on top again.
  PushWindow(&window);
  TMessageService* previous = SetMessageService(&service);
  MessageDlg("A pesquisa não encontrou ocorrências!", mtInformation, mbOK);
  SetMessageService(previous);
  EXPECT_NE(service.TopDuringBox, nullptr);
  EXPECT_NE(service.TopDuringBox, &window);
  EXPECT_EQ(TopWindow(), &window);
  // Taken off the stack so it holds no pointer to this local once the test ends.
  RemoveWindow(&window);
}
