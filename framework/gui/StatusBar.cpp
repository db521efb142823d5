#include "framework/gui/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

std::string TStatusPanel::Text() const {
  return FLabel->text().toStdString();
}

void TStatusPanel::SetText(const std::string& Value) {
  FLabel->setText(QString::fromStdString(Value));
}

int TStatusPanel::Width() const {
  return FLabel->minimumWidth();
}

TStatusBar::TStatusBar(QWidget* Parent) : QFrame(Parent), FLayout(new QHBoxLayout(this)) {
  FLayout->setContentsMargins(0, 2, 0, 0);
  FLayout->setSpacing(2);
}

TStatusBar::~TStatusBar() = default;

TStatusPanel& TStatusBar::AddPanel(int Width, const std::string& Text) {
  // The panel that was last keeps its own width from now on.
  if (!FPanels.empty()) FPanels.back()->Label()->setFixedWidth(FPanels.back()->Width());
  auto* label = new QLabel(QString::fromStdString(Text), this);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setMinimumWidth(Width);
  FLayout->addWidget(label, 1);
  FPanels.push_back(std::make_unique<TStatusPanel>(label));
  return *FPanels.back();
}
