#pragma once
// A status bar along the bottom of a window, divided into panels of fixed
// widths from the left, each showing a line of text. The last panel reaches to
// the bar's right end, so a long text there still shows.

#include "framework/gui/Controls.h"

#include <QFrame>

#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;

class TStatusPanel {
public:
  explicit TStatusPanel(QLabel* Label) : FLabel(Label) {}

  std::string Text() const;
  void SetText(const std::string& Value);
  int Width() const;
  QLabel* Label() const { return FLabel; }

private:
  QLabel* FLabel; // a child of the bar
};

class TStatusBar : public QFrame, public TControl {
public:
  explicit TStatusBar(QWidget* Parent);
  ~TStatusBar() override;

  // Adds a panel at the right of the others.
  TStatusPanel& AddPanel(int Width, const std::string& Text = "");
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  TStatusPanel& Panels(int Index) { return *FPanels.at(static_cast<std::size_t>(Index)); }

private:
  QHBoxLayout* FLayout;
  std::vector<std::unique_ptr<TStatusPanel>> FPanels;
};
