#pragma once
// A form's main menu: a menu bar across the top of its window whose items are
// bound to actions, so they show the action's caption, image and enabled
// state, and choosing one runs the action (Actions.h).
//
// The bar takes its place at the top of the window's layout; the main menu
// gives the window a layout (no margins, no spacing) when it has none, and the
// form puts its controls into that layout below the bar.

#include "framework/base/Component.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <string>
#include <vector>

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

// Which of a popup menu's edges goes to the point it pops up at: the left one,
// the right one, or neither, the menu's middle going there.
enum TPopupAlignment { paLeft, paRight, paCenter };

// A menu that pops up at a point of the screen, for a control.
class TPopupMenu : public QMenu {
public:
  explicit TPopupMenu(QWidget* Parent = nullptr) : QMenu(Parent) {}

  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
  // Controls show it by themselves when on; otherwise only when asked.
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  // The control that showed it last; null when that is gone.
  QWidget* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(QWidget* Value) { FPopupComponent = Value; }
  // Shows the menu at (X, Y), as Alignment says, and returns once it has
  // closed.
  void Popup(int X, int Y);

private:
  TPopupAlignment FAlignment = paLeft;
  bool FAutoPopup = true;
  QPointer<QWidget> FPopupComponent;
};
