#pragma once
// A status bar along the bottom of a window, divided into panels from the
// left, each showing a line of text. A panel is as wide as the program asks
// or as its text needs, whichever is more, so that its text is never cut;
// the last panel reaches to the bar's right end, so a long text there shows
// as far as the bar goes.

#include "framework/gui/Controls.h"

#include <QFrame>

#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;

class TStatusPanel {
public:
  TStatusPanel(QLabel* Label, int Width) : FLabel(Label), FWidth(Width) {}

  std::string Text() const;
  void SetText(const std::string& Value);
  // The width the program asked for.
  int Width() const { return FWidth; }
  QLabel* Label() const { return FLabel; }

private:
  friend class TStatusBar;
  void Fit();

  QLabel* FLabel; // a child of the bar
  int FWidth;
  bool FLast = true; // the panel at the bar's right end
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
