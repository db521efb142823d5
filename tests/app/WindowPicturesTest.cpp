// Pictures of the splash, the main window and the about window as the user
// first sees them (the login's are in LoginPicturesTest.cpp).

#include "app/USobre.h"
#include "app/USplash.h"
#include "framework/gui/Actions.h"
#include "tests/app/ProgramFixture.h"
#include "tests/support/PictureCheck.h"

#include <QGuiApplication>
#include <QScreen>

TEST_F(ProgramTest, PicturesOfTheWindows) {
  FSplash = new TFSplash(&Application);
  FSplash->Show();
  EXPECT_TRUE(PictureCheck(*FSplash->Widget(), QSize(420, 262), "splash"));
  delete FSplash;

  CreateFrame();
  FPrincipal->Show();
  QCoreApplication::processEvents(); // the window system maximises it
  QWidget& main = *FPrincipal->Widget();
  const QSize frame = main.frameGeometry().size() - main.size();
  EXPECT_TRUE(
      PictureCheck(main, QGuiApplication::primaryScreen()->availableGeometry().size() - frame, "principal"));

  Modals.Expect([](TForm& about) {
    EXPECT_TRUE(PictureCheck(*about.Widget(), QSize(360, 240), "sobre"));
    about.Close();
  });
  FPrincipal->m03_Sobre->Execute();
}
