#include "dataaccess/core/gui/DebugForm.h"

#include "framework/gui/Keys.h"
#include "framework/win/Registry.h"
#include "framework/win/RegistryFile.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int DefaultWidth = 640;
constexpr int DefaultHeight = 400;

// "Courier New" where it is installed; elsewhere the style hint makes the font
// matcher pick another fixed-pitch font, so columns of a statement still line up.
QFont MemoFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

QRect CentredRect(QWidget& window) {
  QRect rect(0, 0, DefaultWidth, DefaultHeight);
  if (QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen())
    rect.moveCenter(screen->availableGeometry().center());
  return rect;
}

} // namespace

TDebugForm::TDebugForm(TComponent* AOwner) : TForm(AOwner) {
  BuildControls();
  LoadPlacement();
  SetKeyPreview(true);
  OnKeyDown = [this](TPersistent*, int& Key, TShiftState) {
    if (Key != VK_RETURN && Key != VK_ESCAPE) return;
    Key = 0;
    Close();
  };
  OnClose = [this](TPersistent*, TCloseAction&) { SavePlacement(); };
}

void TDebugForm::SetText(const std::string& Value) {
  FMemo->setPlainText(QString::fromStdString(Value));
}

// The controls are children of the window, which frees them.
void TDebugForm::BuildControls() {
  QWidget* window = Widget();
  auto* panel = new QWidget(window);
  panel->setFixedHeight(24);
  FCloseButton = new QPushButton(QStringLiteral("Close"), panel);
  FCloseButton->setFixedSize(150, 22);
  QObject::connect(FCloseButton, &QPushButton::clicked, window, [this] { Close(); });
  FLabel = new QLabel(QStringLiteral("Before execution"), panel);
  QFont bold = FLabel->font();
  bold.setBold(true);
  FLabel->setFont(bold);
  auto* panelLayout = new QHBoxLayout(panel);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  panelLayout->setSpacing(12);
  panelLayout->addWidget(FCloseButton);
  panelLayout->addWidget(FLabel, 1);

  FMemo = new QPlainTextEdit(window);
  FMemo->setReadOnly(true);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setFont(MemoFont());

  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel);
  layout->addWidget(FMemo, 1);
  FMemo->setFocus();
}

// A placement that cannot be read leaves the default: the window is a
// convenience, and a broken registry file must not stop the statement it shows.
void TDebugForm::LoadPlacement() {
  QWidget& window = *Widget();
  QRect rect = CentredRect(window);
  try {
    TRegistry registry;
    if (registry.OpenKeyReadOnly(DebugFormKey)) {
      if (registry.ValueExists("Left")) rect.moveLeft(registry.ReadInteger("Left"));
      if (registry.ValueExists("Top")) rect.moveTop(registry.ReadInteger("Top"));
      if (registry.ValueExists("Width")) rect.setWidth(registry.ReadInteger("Width"));
      if (registry.ValueExists("Height")) rect.setHeight(registry.ReadInteger("Height"));
    }
  } catch (const ERegistryException&) {
  }
  window.move(rect.topLeft());
  window.resize(rect.size());
}

// Runs while the window closes; an error here would keep it open, so a
// placement that cannot be stored is lost instead.
void TDebugForm::SavePlacement() const {
  const QWidget& window = *Widget();
  try {
    TRegistry registry;
    if (!registry.OpenKey(DebugFormKey, true)) return;
    registry.WriteInteger("Left", window.x());
    registry.WriteInteger("Top", window.y());
    registry.WriteInteger("Width", window.width());
    registry.WriteInteger("Height", window.height());
  } catch (const ERegistryException&) {
  }
}

void TDebugFormService::ShowDebugWindow(const std::string& Caption, const std::string& Text) {
  TDebugForm form(nullptr);
  form.SetCaption(Caption);
  form.SetText(Text);
  form.ShowModal();
}

TDebugWindowService* InstallDebugForm() {
  static TDebugFormService Service;
  return SetDebugWindowService(&Service);
}
