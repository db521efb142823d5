/*
 * Builds a form's menu bar into its window's layout and adds menus of actions to it. It also shows
 * a popup menu at a point shifted by its alignment.
 */
#include "framework/gui/Menus.h"

#include "framework/gui/Actions.h"
#include "framework/gui/Forms.h"

#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

TMainMenu::TMainMenu(TForm* AOwner) : TComponent(AOwner) {
  QWidget* window = AOwner->Widget();
  FBar = new QMenuBar(window);
  QLayout* layout = window->layout();
  if (!layout) {
    layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  layout->setMenuBar(FBar);
}

TMainMenu::~TMainMenu() {
  // FBar is a QPointer, so it is null when the window has already deleted the bar, and the delete
  // then does nothing.
  delete FBar.data();
}

QMenu* TMainMenu::AddMenu(const std::string& Caption, const std::vector<TAction*>& Items) {
  QMenu* menu = FBar->addMenu(QString::fromStdString(Caption));
  for (TAction* action : Items) {
    if (action)
      menu->addAction(action->QtAction());
    else
      menu->addSeparator();
  }
  return menu;
}

void TPopupMenu::Popup(int X, int Y) {
  // Example: with a width of 120 and X at 500, paRight puts the left edge at 380 and paCenter at
  // 440.
  const int width = sizeHint().width();
  if (FAlignment == paRight)
    X -= width;
  else if (FAlignment == paCenter)
    X -= width / 2;
  exec(QPoint(X, Y));
}
