/*
 * Checks that tab sheets made on a TPageControl keep their creation order and index, that the
 * first one becomes active and visible as soon as it exists, and that the active page follows a
 * tab click, SetActivePage and SetActivePageIndex alike.
 */
#include "framework/gui/PageControl.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(PageControl, PagesKeepTheirOrderAndTheFirstShowsUntilAnotherIsChosen) {
  QWidget window;
  window.resize(300, 200);
  auto* pages = new TPageControl(&window);
  pages->setGeometry(0, 0, 300, 200);
  // A control with no sheets has no active page.
  EXPECT_EQ(pages->ActivePage(), nullptr);
  auto* first = new TTabSheet(*pages, "SETORES DO ORGANOGRAMA");
  auto* second = new TTabSheet(*pages, "NÃO PERTENCE AO ORGANOGRAMA");
  window.show();
  // Visibility and tab rectangles are only meaningful once the window is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->Pages(0), first);
  EXPECT_EQ(pages->Pages(1), second);
  EXPECT_EQ(second->Caption(), "NÃO PERTENCE AO ORGANOGRAMA");
  EXPECT_EQ(second->PageIndex(), 1);
  EXPECT_EQ(pages->ActivePage(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(second->isVisible());

  QTabBar* tabs = pages->tabBar();
  // The click lands in the middle of the second tab, going through the tab bar as a user would.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_TRUE(second->isVisible());
  pages->SetActivePage(first);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  pages->SetActivePageIndex(1);
  EXPECT_EQ(pages->ActivePage(), second);
}
