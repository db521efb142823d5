/*
 * Checks that status bar panels grow to fit their text and shrink back to their asked width when
 * the text is emptied, that the last panel reaches the bar's end whatever its text, and that
 * progress bar positions stay within Min and Max.
 */
#include "framework/gui/StatusBar.h"
#include "framework/gui/StdControls.h"

#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

// Panels are as wide as asked, or as their text needs when that is more;
// the last one reaches the bar's end whatever its text.
TEST(StatusBar, PanelsShowTheirTextsWholeAndTheLastReachesTheEnd) {
  QWidget window;
  window.resize(800, 40);
  auto* bar = new TStatusBar(&window);
  bar->setGeometry(0, 0, 800, 24);
  bar->AddPanel(300, "Unidade:");
  // A 60 pixel panel too narrow for its text, which must widen it.
  bar->AddPanel(60, "Versão: 02.12.2010");
  bar->AddPanel(50, "Banco de Dados");
  window.show();

  auto textFits = [](const TStatusPanel& panel) {
    // Compares the label's usable width with the width its text needs in its own font.
    return panel.Label()->contentsRect().width() >=
           panel.Label()->fontMetrics().horizontalAdvance(panel.Label()->text());
  };
  ASSERT_EQ(bar->PanelCount(), 3);
  EXPECT_EQ(bar->Panels(0).Label()->width(), 300);
  EXPECT_TRUE(textFits(bar->Panels(1))) << "a text wider than its panel widens it";
  bar->Panels(0).SetText("A unit whose name is far longer than three hundred pixels of text");
  // Forces the layout to recompute now, before the widths are read.
  bar->layout()->activate();
  EXPECT_TRUE(textFits(bar->Panels(0))) << "a new text widens its panel";
  bar->Panels(0).SetText("");
  bar->layout()->activate();
  // With empty text the panel returns to the 300 asked for.
  EXPECT_EQ(bar->Panels(0).Label()->width(), 300) << "an empty text gives the panel its width back";
  bar->Panels(2).SetText("Banco de Dados: talmora-db:producao, a text much longer than its panel's width");
  bar->layout()->activate();
  // The last panel's right edge meets the bar's contents edge, while Width still reports the 50
  // asked for.
  EXPECT_EQ(bar->Panels(2).Label()->geometry().right(), bar->contentsRect().right());
  EXPECT_EQ(bar->Panels(2).Width(), 50);
  EXPECT_EQ(bar->Panels(0).Text(), "");
}

TEST(ProgressBar, StepsStayInsideTheRange) {
  TProgressBar bar(nullptr);
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Position(), 0);
  // StepBy adds to the position: 0 + 50 = 50, then 100, and the third step stays at Max 100;
  // SetPosition(-5) stops at Min 0.
  bar.StepBy(50);
  EXPECT_EQ(bar.Position(), 50);
  bar.StepBy(50);
  EXPECT_EQ(bar.Position(), 100);
  bar.StepBy(50);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
}
