#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/gui/StdControls.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(StdControls, APasswordShowsThePasswordCharacterItNames) {
  TEdit edit(nullptr);
  edit.SetPasswordChar(U'*');
  QTest::keyClicks(&edit, "segredo");
  EXPECT_EQ(edit.text().toStdString(), "segredo");
  EXPECT_EQ(edit.displayText().toStdString(), "*******");
  edit.SetPasswordChar(0);
  EXPECT_EQ(edit.displayText().toStdString(), "segredo");
}

// A 10x10 red picture on a 40x40 image control: where it lands.
TEST(StdControls, AnImageSitsInTheCornerCentredOrStretched) {
  struct TCase {
    const char* name;
    bool center;
    bool stretch;
    QPoint red;
    QPoint notRed;
  };
  const TCase cases[] = {
      {"corner", false, false, {2, 2}, {20, 20}},
      {"centred", true, false, {20, 20}, {2, 2}},
      {"stretched", false, true, {2, 2}, {39, 39}},
  };
  for (const TCase& c : cases) {
    TImage image(nullptr);
    image.resize(40, 40);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    image.Picture().SetGraphic(std::make_unique<TBitmap>(red));
    image.SetCenter(c.center);
    image.SetStretch(c.stretch);
    const QImage shown = image.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(c.red)), QColor(Qt::red)) << c.name;
    if (c.stretch) {
      EXPECT_EQ(QColor(shown.pixel(c.notRed)), QColor(Qt::red)) << c.name;
    } else {
      EXPECT_NE(QColor(shown.pixel(c.notRed)), QColor(Qt::red)) << c.name;
    }
  }
}

// The bottom-left colour of a transparent picture lets the control's
// background through.
TEST(StdControls, ATransparentImageShowsWhatLiesBehindIt) {
  TImage image(nullptr);
  image.resize(10, 10);
  QImage picture(10, 10, QImage::Format_RGB32);
  picture.fill(Qt::green);
  picture.setPixel(5, 5, qRgb(255, 0, 0));
  image.Picture().SetGraphic(std::make_unique<TBitmap>(picture));
  image.SetTransparent(true);
  const QImage shown = image.grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(Qt::red));
  EXPECT_NE(QColor(shown.pixel(1, 1)), QColor(Qt::green));
}

// A panel shown over other controls of its window hides them, as the login
// window's password-change panel does its login fields.
TEST(StdControls, APanelHidesTheControlsBelowIt) {
  QWidget window;
  window.resize(40, 40);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::white);
  window.setPalette(palette);
  TImage below(&window);
  below.setGeometry(0, 0, 40, 40);
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(Qt::red);
  below.Picture().SetGraphic(std::make_unique<TBitmap>(red));
  below.SetStretch(true);
  TPanel panel(&window);
  panel.setGeometry(0, 0, 40, 40);
  const QImage shown = window.grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(20, 20)), QColor(Qt::white));
}

// A click reaches OnClick, an error of it the exception handler (never Qt's
// event loop), and a disabled button is not clicked at all.
TEST(StdControls, AButtonsClickRunsOnClickAndReportsItsError) {
  TButton button(nullptr, "OK");
  int clicks = 0;
  button.OnClick = [&](TPersistent* sender) {
    EXPECT_EQ(sender, &button);
    if (++clicks == 2) throw Exception("second click refused");
  };
  std::string reported;
  TExceptionHandler previous = SetExceptionHandler([&](std::exception_ptr e) { reported = ExceptionMessage(e); });
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::mouseClick(&button, Qt::LeftButton);
  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  SetExceptionHandler(previous);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(reported, "second click refused");
}
