#include "framework/gui/StatusBar.h"
#include "framework/gui/StdControls.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(StatusBar, PanelsKeepTheirWidthsAndTheLastReachesTheEnd) {
  QWidget window;
  window.resize(800, 40);
  auto* bar = new TStatusBar(&window);
  bar->setGeometry(0, 0, 800, 24);
  bar->AddPanel(300, "Unidade:");
  bar->AddPanel(120, "Versão: 02.12.2010");
  bar->AddPanel(50, "Banco de Dados");
  window.show();

  ASSERT_EQ(bar->PanelCount(), 3);
  EXPECT_EQ(bar->Panels(0).Label()->width(), 300);
  EXPECT_EQ(bar->Panels(1).Label()->width(), 120);
  bar->Panels(2).SetText("Banco de Dados: talmora-db:producao, a text much longer than its panel's width");
  bar->Panels(0).SetText("");
  window.repaint();
  EXPECT_EQ(bar->Panels(0).Label()->width(), 300) << "an empty text keeps the panel's width";
  EXPECT_EQ(bar->Panels(2).Label()->geometry().right(), bar->contentsRect().right());
  EXPECT_EQ(bar->Panels(2).Width(), 50);
  EXPECT_EQ(bar->Panels(0).Text(), "");
}

TEST(ProgressBar, StepsStayInsideTheRange) {
  TProgressBar bar(nullptr);
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Position(), 0);
  bar.StepBy(50);
  EXPECT_EQ(bar.Position(), 50);
  bar.StepBy(50);
  EXPECT_EQ(bar.Position(), 100);
  bar.StepBy(50);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
}
