#pragma once
// A form's main menu: a menu bar across the top of its window whose items are
// bound to actions, so they show the action's caption, image and enabled
// state, and choosing one runs the action (Actions.h).
//
// The bar takes its place at the top of the window's layout; the main menu
// gives the window a layout (no margins, no spacing) when it has none, and the
// form puts its controls into that layout below the bar.

#include "framework/base/Component.h"

#include <QMenuBar>
#include <QPointer>

#include <string>
#include <vector>

class QMenu;
class TAction;
class TForm;

class TMainMenu : public TComponent {
public:
  explicit TMainMenu(TForm* AOwner);
  ~TMainMenu() override;

  QMenuBar* MenuBar() const { return FBar; }
  // Adds a menu to the bar with the caption as given (its blanks are kept) and
  // one item per action, in order; a null action stands for a separator.
  QMenu* AddMenu(const std::string& Caption, const std::vector<TAction*>& Items);

private:
  QPointer<QMenuBar> FBar; // the window owns it and may go first
};
