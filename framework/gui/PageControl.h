#pragma once
// TPageControl: pages stacked at one place, one shown at a time, chosen by
// the tabs along the top that carry the pages' captions. A TTabSheet is one
// page; the controls of a page are built as its children. Pages keep the
// order they were made in, and the first one made is shown until another is
// chosen.

#include "framework/gui/Controls.h"

#include <QTabWidget>
#include <QWidget>

#include <string>

class TTabSheet;

class TPageControl : public QTabWidget, public TControl {
public:
  explicit TPageControl(QWidget* Parent);

  int PageCount() const { return count(); }
  TTabSheet* Pages(int Index) const;
  // Null while there is no page.
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const { return currentIndex(); }
  void SetActivePageIndex(int Value) { setCurrentIndex(Value); }
};

class TTabSheet : public QWidget, public TControl {
public:
  // Made as the last page of PageControl.
  TTabSheet(TPageControl& PageControl, const std::string& Caption);

  std::string Caption() const;
  int PageIndex() const;

private:
  TPageControl& FPageControl;
};
