#include "framework/gui/StatusBar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

std::string TStatusPanel::Text() const {
  return FLabel->text().toStdString();
}

void TStatusPanel::SetText(const std::string& Value) {
  FLabel->setText(QString::fromStdString(Value));
  Fit();
}

void TStatusPanel::Fit() {
  // The last panel takes what the bar has left, and asks for no more than
  // its width, so that a long text there does not widen the window.
  if (FLast) return FLabel->setMinimumWidth(FWidth);
  // A framed label indents its text by half an 'x'; as much again on the
  // right keeps the text off the frame there. (The label's own size hint
  // is no measure: a label of fixed width hints that width.)
  const QFontMetrics metrics = FLabel->fontMetrics();
  const int needed = metrics.horizontalAdvance(FLabel->text()) + metrics.horizontalAdvance(QLatin1Char('x')) +
                     2 * FLabel->frameWidth();
  FLabel->setFixedWidth(std::max(FWidth, needed));
}

TStatusBar::TStatusBar(QWidget* Parent) : QFrame(Parent), FLayout(new QHBoxLayout(this)) {
  FLayout->setContentsMargins(0, 2, 0, 0);
  FLayout->setSpacing(2);
}

TStatusBar::~TStatusBar() = default;

TStatusPanel& TStatusBar::AddPanel(int Width, const std::string& Text) {
  // The panel that was last keeps its own width from now on.
  if (!FPanels.empty()) {
    FPanels.back()->FLast = false;
    FPanels.back()->Fit();
  }
  auto* label = new QLabel(QString::fromStdString(Text), this);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FLayout->addWidget(label, 1);
  FPanels.push_back(std::make_unique<TStatusPanel>(label, Width));
  FPanels.back()->Fit();
  return *FPanels.back();
}
