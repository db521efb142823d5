// The layer's long-wait cursor picture.

#include "dataaccess/oracle/OraSqlArrow.h"

#include <gtest/gtest.h>

TEST(OraSqlArrowTest, InstallingMakesTheSqlArrowTheLongWaitCursor) {
  InstallSqlArrowCursor();
  const std::optional<TCursorPicture> picture = CursorPicture(crLongWait);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->Pixels, SqlArrowCursor().Pixels);
  ASSERT_EQ(picture->Pixels.size(), std::size_t(picture->Width) * std::size_t(picture->Height));
  // The hot spot is the opaque tip of the arrow; the corner opposite it is
  // transparent, so the picture is no filled square.
  const auto at = [&](int x, int y) { return picture->Pixels[std::size_t(y * picture->Width + x)]; };
  EXPECT_EQ(at(picture->HotX, picture->HotY) >> 24, 0xFFu);
  EXPECT_EQ(at(picture->Width - 1, picture->Height - 1) >> 24, 0u);
  SetCursorPicture(crLongWait, {});
}
