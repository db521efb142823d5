// The layer's long-wait cursor as the Qt screen shows it.

#include "dataaccess/core/DBAccess.h"
#include "dataaccess/oracle/OraModule.h"
#include "dataaccess/oracle/OraSqlArrow.h"
#include "framework/base/Screen.h"
#include "framework/gui/QtApplication.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

// After the layer's start-up, a long wait of the data-access components shows
// the arrow with "SQL", pixel for pixel, with its hot spot at the tip.
TEST(SqlArrowScreenTest, ALongWaitShowsTheSqlArrowAfterStartUp) {
  StartOraModule();
  TQtApplication services;
  SetCursor(crLongWait);
  const QCursor* cursor = QGuiApplication::overrideCursor();
  ASSERT_NE(cursor, nullptr);
  const TCursorPicture picture = SqlArrowCursor();
  EXPECT_EQ(cursor->hotSpot(), QPoint(picture.HotX, picture.HotY));
  const QImage shown = cursor->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), QSize(picture.Width, picture.Height));
  int differing = 0;
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x)
      differing += shown.pixel(x, y) != picture.Pixels[std::size_t(y * picture.Width + x)];
  EXPECT_EQ(differing, 0);

  SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  SetCursorPicture(crLongWait, {});
}
