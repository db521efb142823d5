/*
 * Checks how a form's border style and border icons become Qt window flags and size limits, and
 * that a maximised form fills the primary screen's work area. Each parameterised case sets the
 * style and icons on a new form, shows it, reads the window flags, and compares the minimum and
 * maximum sizes. It then closes the form first through its widget and then through the form. The
 * fixture declares Services before Owner, so the TQtApplication is built before the owner
 * component and any form.
 */
#include "framework/gui/Forms.h"
#include "framework/gui/QtApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// One row of expectations: whether the frameless, close and minimise hints are set, and whether
// the minimum size equals the maximum, so that the window cannot be resized.
struct TFrameCase {
  const char* Name;
  TFormBorderStyle Style;
  TBorderIcons Icons;
  bool Frameless;
  bool CloseButton;
  bool MinimizeButton;
  bool FixedSize;
};

class FormFrameTest : public ::testing::TestWithParam<TFrameCase> {
protected:
  TQtApplication Services;
  TComponent Owner{nullptr};
};

} // namespace

// Both setters run before Show, so the flags read are the ones in force on a shown window.
TEST_P(FormFrameTest, BorderStyleAndIconsChooseTheFrame) {
  const TFrameCase& c = GetParam();
  TForm form(&Owner);
  form.SetBorderStyle(c.Style);
  form.SetBorderIcons(c.Icons);
  form.Widget()->resize(200, 100);
  form.Show();
  const Qt::WindowFlags flags = form.Widget()->windowFlags();
  EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), c.Frameless);
  EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.CloseButton);
  EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.MinimizeButton);
  // A fixed size shows as equal minimum and maximum sizes. Only the bsSizeable and bsNone rows
  // expect them to differ.
  EXPECT_EQ(form.Widget()->minimumSize() == form.Widget()->maximumSize(), c.FixedSize);
  EXPECT_TRUE(form.Visible()) << "a change of frame keeps a shown window shown";

  // Without the system menu the window system cannot close the window.
  form.Widget()->close();
  // Closing the widget acts like the window's close button. The form stays shown exactly when
  // biSystemMenu is missing from Icons, as in the NoIcons and None rows.
  EXPECT_EQ(form.Visible(), !(c.Icons & biSystemMenu));
  form.Close();
  EXPECT_FALSE(form.Visible()) << "the program itself can always close it";
}

// The name lambda turns each row's Name into the test name, for example
// Frames/FormFrameTest.BorderStyleAndIconsChooseTheFrame/DialogNeverMinimises. In that row
// bsDialog drops the minimise hint even though biMinimize is requested.
INSTANTIATE_TEST_SUITE_P(
    Frames, FormFrameTest,
    ::testing::Values(TFrameCase{"Sizeable", bsSizeable, biSystemMenu | biMinimize | biMaximize, false, true, true, false},
                      TFrameCase{"SingleSystemMenuOnly", bsSingle, biSystemMenu, false, true, false, true},
                      TFrameCase{"NoIcons", bsSingle, 0, false, false, false, true},
                      TFrameCase{"DialogNeverMinimises", bsDialog, biSystemMenu | biMinimize, false, true, false, true},
                      TFrameCase{"None", bsNone, 0, true, false, false, false}),
    [](const ::testing::TestParamInfo<TFrameCase>& info) { return info.param.Name; });

TEST(FormWindowState, AMaximisedFormFillsTheWorkAreaAndIsNotCentred) {
  TQtApplication services;
  TComponent owner(nullptr);
  TForm form(&owner);
  form.SetPosition(poScreenCenter);
  form.Widget()->resize(200, 100);
  form.SetWindowState(wsMaximized);
  form.Show();
  // Processing events lets the window system apply the maximised state before the frame size is
  // compared with the work area. The requested screen-centre position does not move a maximised
  // window.
  QCoreApplication::processEvents();
  EXPECT_EQ(form.WindowState(), wsMaximized);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(form.Widget()->frameGeometry().size(), area.size());
  form.SetWindowState(wsNormal);
  EXPECT_EQ(form.WindowState(), wsNormal);
}
