/*
 * Maps page operations onto the QTabWidget's widgets and indices.
 */
#include "framework/gui/PageControl.h"

TPageControl::TPageControl(QWidget* Parent) : QTabWidget(Parent) {}

TTabSheet* TPageControl::Pages(int Index) const {
  return static_cast<TTabSheet*>(widget(Index)); // a page control holds nothing else
}

TTabSheet* TPageControl::ActivePage() const {
  return static_cast<TTabSheet*>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  setCurrentWidget(Page);
}

TTabSheet::TTabSheet(TPageControl& PageControl, const std::string& Caption)
    : QWidget(&PageControl), FPageControl(PageControl) {
  // The sheet adds itself as the last tab; Caption and PageIndex later read the tab widget.
  PageControl.addTab(this, QString::fromStdString(Caption));
}

std::string TTabSheet::Caption() const {
  return FPageControl.tabText(PageIndex()).toStdString();
}

int TTabSheet::PageIndex() const {
  // -1 when the sheet is no longer a page of the control.
  return FPageControl.indexOf(this);
}
