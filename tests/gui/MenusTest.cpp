/*
 * Checks that a main menu built from actions mirrors each action's caption, image and enabled
 * state, turns a null entry into a separator, runs the action's OnExecute when its item is
 * triggered, and is installed as the form layout's menu bar so that client controls lie below it.
 */
#include "framework/gui/Actions.h"
#include "framework/gui/Menus.h"
#include "framework/gui/QtApplication.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

TEST(MainMenu, ItemsFollowTheirActionsAndRunThem) {
  TQtApplication services;
  TComponent owner(nullptr);
  TForm form(&owner);
  TActionList actions(&form);
  TImageList images(&form);
  QPixmap red(16, 16);
  red.fill(Qt::red);
  // The list holds a single icon, at index 0, which open picks with SetImageIndex(0), so items[0]
  // must carry a non-null icon.
  images.Add(QIcon(red));
  actions.SetImages(&images);
  TAction open(&form), help(&form);
  open.SetActionList(&actions);
  help.SetActionList(&actions);
  open.SetCaption("Cadastro de Setores");
  open.SetImageIndex(0);
  help.SetCaption("Tópicos da Ajuda");
  int opened = 0;
  open.OnExecute = [&](TPersistent*) { ++opened; };

  TMainMenu menu(&form);
  // The nullptr between the two actions is the entry that must come out as the separator checked
  // at items[1].
  QMenu* main = menu.AddMenu("   Principal   ", {&open, nullptr, &help});
  auto* client = new QLabel("client", form.Widget());
  form.Widget()->layout()->addWidget(client);

  EXPECT_EQ(form.Widget()->layout()->menuBar(), menu.MenuBar());
  EXPECT_EQ(menu.MenuBar()->actions().at(0)->text(), "   Principal   ") << "the blanks are kept";
  const QList<QAction*> items = main->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "Cadastro de Setores");
  EXPECT_FALSE(items[0]->icon().isNull());
  EXPECT_TRUE(items[1]->isSeparator());

  // The action is disabled only after the menu exists, so the check shows that the item follows
  // later changes of its action, not just its state when it was added.
  help.SetEnabled(false);
  EXPECT_FALSE(items[2]->isEnabled());
  items[0]->trigger();
  EXPECT_EQ(opened, 1);

  // The size is set before Show so the layout places the label; its top is then compared with the
  // bar's bottom.
  form.Widget()->resize(300, 200);
  form.Show();
  EXPECT_GE(client->geometry().top(), menu.MenuBar()->geometry().bottom()) << "the controls lie below the bar";
}
