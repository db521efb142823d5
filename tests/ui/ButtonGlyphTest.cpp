// Button glyphs on images: how a bitmap is cut into state images and what the
// made-up ones look like, how buttons share image lists, where glyph and
// caption are laid out, and the colours of the button frames.

#include "ui/MvButtonGlyph.h"

#include "tests/ui/ButtonPalette.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Slices side by side, each filled with its colour.
QImage SlicedImage(const std::vector<QRgb>& Slices, int Size = 16) {
  QImage image(Size * static_cast<int>(Slices.size()), Size, QImage::Format_RGB32);
  for (std::size_t i = 0; i < Slices.size(); ++i)
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x)
        image.setPixel(static_cast<int>(i) * Size + x, y, Slices[i]);
  return image;
}

// All fuchsia, and so see-through.
QImage ImageOfSize(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Fuchsia);
  return image;
}

QRgb PixelOf(TMvButtonGlyph& Glyph, TButtonState State, QPoint At) {
  const int index = Glyph.StateImage(State);
  return Glyph.GlyphList()->Image(index).pixel(At);
}

class ButtonGlyphTest : public ::testing::Test {
protected:
  void SetUp() override { Glyph.SetPalette(ButtonPalette()); }

  TMvButtonGlyph Glyph;
};

} // namespace

TEST_F(ButtonGlyphTest, SlicesComeFromTheBitmapsShape) {
  struct Case {
    int Width, Height;
    int Slices;
  } cases[] = {
      {64, 16, 4}, {16, 16, 1}, {80, 16, 5}, {96, 16, 1}, // six would be more than a button has states
      {40, 16, 3},                                        // not a whole multiple: the count set before stays
  };
  for (const Case& c : cases) {
    Glyph.SetNumGlyphs(3);
    Glyph.SetGlyph(TBitmap(ImageOfSize(c.Width, c.Height)));
    EXPECT_EQ(Glyph.NumGlyphs(), c.Slices) << c.Width << " x " << c.Height;
  }
  Glyph.SetNumGlyphs(7);
  EXPECT_EQ(Glyph.NumGlyphs(), 5);
  Glyph.SetNumGlyphs(0);
  EXPECT_EQ(Glyph.NumGlyphs(), 5) << "0 is ignored";
}

TEST_F(ButtonGlyphTest, TheSeeThroughColourIsTheBitmaps) {
  QImage image(32, 16, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));
  image.setPixel(0, 15, qRgb(0, 128, 0));
  Glyph.SetGlyph(TBitmap(image));
  EXPECT_EQ(Glyph.TransparentColor(), 0x008000u) << "the bottom-left pixel's";
  EXPECT_EQ(qAlpha(PixelOf(Glyph, bsUp, {0, 15})), 0);
  EXPECT_EQ(PixelOf(Glyph, bsUp, {1, 15}), qRgb(10, 20, 30));
}

// Which slice each state shows: its own while the bitmap has it, else the
// up slice; a down button without its own slice shares the up image.
TEST_F(ButtonGlyphTest, EachStateShowsItsSliceOrTheUpOne) {
  const std::vector<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0),
                                     qRgb(0, 255, 255)};
  struct Case {
    int Slices;
    TButtonState State;
    int Shown;
  } cases[] = {
      {5, bsUp, 0},        {5, bsDisabled, 1}, {5, bsDown, 2},      {5, bsExclusive, 3}, {5, bsInactive, 4},
      {4, bsExclusive, 3}, {3, bsDown, 2},     {3, bsExclusive, 0}, {2, bsDisabled, 1},  {2, bsDown, 0},
  };
  for (const Case& c : cases) {
    TBitmap bitmap(SlicedImage({colours.begin(), colours.begin() + c.Slices}));
    bitmap.SetTransparentColor(Fuchsia); // no slice has it
    Glyph.SetGlyph(bitmap);
    ASSERT_EQ(Glyph.NumGlyphs(), c.Slices);
    EXPECT_EQ(PixelOf(Glyph, c.State, {5, 5}), colours[std::size_t(c.Shown)])
        << c.Slices << " slices, state " << c.State;
  }
  Glyph.SetGlyph(TBitmap(SlicedImage({colours.begin(), colours.begin() + 2})));
  EXPECT_EQ(Glyph.StateImage(bsDown), Glyph.StateImage(bsUp));
}

// One slice: disabled is the black outline embossed in shadow over highlight,
// everything else see-through; inactive is the slice in grey, the
// see-through colour and the button face left alone.
TEST_F(ButtonGlyphTest, AOneSliceGlyphMakesUpItsDisabledAndInactiveImages) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Fuchsia);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) {
      image.setPixel(x, y, qRgb(0, 0, 0));
      image.setPixel(x + 8, y + 8, qRgb(255, 0, 0));
    }
  image.setPixel(8, 2, Face);
  Glyph.SetGlyph(TBitmap(image));
  ASSERT_EQ(Glyph.NumGlyphs(), 1);

  const QRgb clear = 0;
  struct Case {
    QPoint At;
    QRgb Disabled, Inactive;
  } cases[] = {
      {{2, 2}, Dark, qRgb(0, 0, 0)},       // outline
      {{6, 3}, Light, clear},              // right of the outline, one pixel down
      {{3, 6}, Light, clear},              // below it
      {{6, 1}, clear, clear},              // right of it but not below its top
      {{10, 10}, clear, qRgb(76, 76, 76)}, // red: no outline, grey (77 * 255 >> 8)
      {{8, 2}, clear, Face},               // the face colour stays
      {{0, 15}, clear, clear},             // see-through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelOf(Glyph, bsDisabled, c.At), c.Disabled) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(PixelOf(Glyph, bsInactive, c.At), c.Inactive) << c.At.x() << "," << c.At.y();
  }
}

// A glyph drawn in colours without black (a white bar on a dark square) is embossed
// from its darker pixels: the square in shadow, the bar left out, so it still shows.
TEST_F(ButtonGlyphTest, ADisabledGlyphWithoutBlackShowsItsDarkerPixels) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Fuchsia);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x)
      image.setPixel(x, y, y == 7 || y == 8 ? qRgb(255, 255, 255) : qRgb(20, 60, 160));
  Glyph.SetGlyph(TBitmap(image));

  const QRgb clear = 0;
  struct Case {
    QPoint At;
    QRgb Disabled;
  } cases[] = {
      {{3, 3}, Dark},    // the square
      {{6, 8}, clear},   // the bar
      {{6, 7}, Light},   // the bar, below the square: its highlight
      {{14, 14}, Light}, // the square's highlight
      {{0, 0}, clear},   // see-through
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelOf(Glyph, bsDisabled, c.At), c.Disabled) << c.At.x() << "," << c.At.y();
}

TEST_F(ButtonGlyphTest, ANewPaletteBuildsTheImagesAgain) {
  Glyph.SetGlyph(TBitmap(ImageOfSize(16, 16)));
  Glyph.StateImage(bsUp);
  ASSERT_NE(Glyph.GlyphList(), nullptr);
  QPalette palette = ButtonPalette();
  palette.setColor(QPalette::Button, Qt::green);
  Glyph.SetPalette(palette);
  EXPECT_EQ(Glyph.GlyphList(), nullptr);
}

// Glyphs of one size share a list whose freed slots are taken again; the
// cache goes with the last glyph object.
TEST(GlyphCache, GlyphsOfOneSizeShareAListAndReuseItsSlots) {
  {
    auto first = std::make_unique<TMvButtonGlyph>();
    TMvButtonGlyph second;
    TMvButtonGlyph larger;
    first->SetGlyph(TBitmap(ImageOfSize(16, 16)));
    second.SetGlyph(TBitmap(ImageOfSize(32, 16))); // two 16 x 16 slices
    larger.SetGlyph(TBitmap(ImageOfSize(20, 20)));

    const int up = first->StateImage(bsUp);
    const int disabled = first->StateImage(bsDisabled);
    second.StateImage(bsUp);
    larger.StateImage(bsUp);
    ASSERT_NE(first->GlyphList(), nullptr);
    EXPECT_EQ(first->GlyphList(), second.GlyphList());
    EXPECT_NE(larger.GlyphList(), first->GlyphList());
    TGlyphList* shared = second.GlyphList();
    EXPECT_EQ(shared->Count(), 3);

    first->ReleaseImages();
    EXPECT_EQ(shared->Count(), 1);
    EXPECT_EQ(shared->Capacity(), 3) << "a freed slot is kept";
    const int reused = second.StateImage(bsDisabled);
    EXPECT_TRUE(reused == up || reused == disabled) << reused;
    second.StateImage(bsInactive);
    EXPECT_EQ(shared->Capacity(), 3);
    first.reset();
    ASSERT_NE(GlyphCache(), nullptr) << "the others still use it";
  }
  EXPECT_EQ(GlyphCache(), nullptr);
}

TEST(GlyphCache, AListWithoutImagesIsFreed) {
  TMvButtonGlyph glyph;
  TGlyphCache& cache = *GlyphCache();
  TGlyphList* list = cache.GetList(8, 8);
  EXPECT_EQ(cache.GetList(8, 8), list);
  EXPECT_FALSE(cache.Empty());
  cache.ReturnList(list);
  EXPECT_TRUE(cache.Empty());
}

namespace {

// A glyph in a 100 x 60 button, with its caption in a fixed font.
class GlyphLayoutTest : public ButtonGlyphTest {
protected:
  void SetUp() override {
    ButtonGlyphTest::SetUp();
    Glyph.SetGlyph(TBitmap(ImageOfSize(16, 16)));
    Painter.setFont(ButtonFont());
  }

  TGlyphPlacement LayOut(TButtonLayout Layout, int Margin, int Spacing, const std::string& Caption = "Abc",
                         bool Mark = false) {
    return Glyph.LayOut(Painter, Client, QPoint(0, 0), Caption, Layout, Margin, Spacing, Mark, 0);
  }

  QImage Scratch{200, 100, QImage::Format_RGB32};
  QPainter Painter{&Scratch};
  QRect Client{0, 0, 100, 60};
};

} // namespace

// Automatic margin and spacing cut the free room into three equal parts
// (the last one takes what the division leaves); a given margin keeps the
// glyph there and centres the caption in the rest.
TEST_F(GlyphLayoutTest, MarginAndSpacingShareOutTheRoom) {
  struct Case {
    TButtonLayout Layout;
    int Margin, Spacing;
  } cases[] = {
      {blGlyphLeft, -1, -1}, {blGlyphRight, -1, -1}, {blGlyphTop, -1, -1}, {blGlyphBottom, -1, -1},
      {blGlyphLeft, 4, -1},  {blGlyphRight, 4, -1},  {blGlyphTop, 4, -1},  {blGlyphBottom, 4, -1},
      {blGlyphLeft, -1, 2},  {blGlyphTop, -1, 2},    {blGlyphRight, 3, 5}, {blGlyphBottom, 3, 5},
  };
  for (const Case& c : cases) {
    const TGlyphPlacement layout = LayOut(c.Layout, c.Margin, c.Spacing);
    const bool vertical = c.Layout == blGlyphTop || c.Layout == blGlyphBottom;
    auto along = [vertical](QPoint p) { return vertical ? p.y() : p.x(); };
    const QRect glyph(layout.GlyphPos, QSize(16, 16));
    const QRect& text = layout.TextBounds;
    ASSERT_FALSE(text.isEmpty());
    const bool glyphFirst = c.Layout == blGlyphLeft || c.Layout == blGlyphTop;
    const QRect& first = glyphFirst ? glyph : text;
    const QRect& second = glyphFirst ? text : glyph;
    // The three gaps along the axis: before, between and after.
    const int before = along(first.topLeft() - Client.topLeft());
    const int between = along(second.topLeft() - first.bottomRight()) - 1;
    const int after = along(Client.bottomRight() - second.bottomRight());
    const int margin = glyphFirst ? before : after;
    const int far = glyphFirst ? after : before;
    std::string name =
        std::to_string(c.Layout) + " " + std::to_string(c.Margin) + "/" + std::to_string(c.Spacing);
    if (c.Margin == -1 && c.Spacing == -1) {
      EXPECT_EQ(margin, between) << name;
      EXPECT_GE(far - between, 0) << name;
      EXPECT_LE(far - between, 2) << name;
    } else if (c.Margin == -1) {
      EXPECT_EQ(between, c.Spacing) << name;
      EXPECT_LE(std::abs(before - after), 1) << name << ": centred";
    } else {
      EXPECT_EQ(margin, c.Margin) << name;
      if (c.Spacing == -1)
        EXPECT_LE(std::abs(between - far), 1) << name << ": the caption centred in the rest";
      else
        EXPECT_EQ(between, c.Spacing) << name;
    }
    // Across the axis both are centred.
    auto across = [vertical](const QRect& r) { return vertical ? r.center().x() : r.center().y(); };
    EXPECT_LE(std::abs(across(glyph) - across(Client)), 1) << name;
    EXPECT_LE(std::abs(across(text) - across(Client)), 1) << name;
  }
}

TEST_F(GlyphLayoutTest, ClientCornerAndOffsetMoveEverything) {
  const TGlyphPlacement plain = LayOut(blGlyphTop, -1, 1);
  const TGlyphPlacement moved =
      Glyph.LayOut(Painter, Client.translated(5, 7), QPoint(1, 1), "Abc", blGlyphTop, -1, 1, false, 0);
  EXPECT_EQ(moved.GlyphPos, plain.GlyphPos + QPoint(6, 8));
  EXPECT_EQ(moved.TextBounds, plain.TextBounds.translated(6, 8));
}

// Room for the mark: beside the glyph, or after the caption when the glyph
// is on the left or there is none.
TEST_F(GlyphLayoutTest, TheDropDownMarkTakesRoom) {
  const TGlyphPlacement top = LayOut(blGlyphTop, -1, 1);
  const TGlyphPlacement topMarked = LayOut(blGlyphTop, -1, 1, "Abc", true);
  EXPECT_EQ(topMarked.GlyphPos.x(), top.GlyphPos.x() - 3) << "the glyph 6 wider, centred";
  EXPECT_EQ(topMarked.TextBounds, top.TextBounds);

  const TGlyphPlacement left = LayOut(blGlyphLeft, 2, 2);
  const TGlyphPlacement leftMarked = LayOut(blGlyphLeft, 2, 2, "Abc", true);
  EXPECT_EQ(leftMarked.GlyphPos, left.GlyphPos);
  EXPECT_EQ(leftMarked.TextBounds.topLeft(), left.TextBounds.topLeft());

  Glyph.SetGlyph(TBitmap());
  const TGlyphPlacement bare = LayOut(blGlyphTop, -1, 1);
  const TGlyphPlacement bareMarked = LayOut(blGlyphTop, -1, 1, "Abc", true);
  const int moved = bareMarked.TextBounds.x() - bare.TextBounds.x();
  EXPECT_TRUE(moved == -4 || moved == -5) << moved << ": the caption 9 wider, centred";
}

// A caption wider than the room ends in "...", line by line, unless the
// glyph wraps words; then it is broken into lines instead.
TEST_F(GlyphLayoutTest, ALongCaptionIsShortenedOrWrapped) {
  const std::string caption = "Localizar registros";
  Client = QRect(0, 0, 60, 60);
  const TGlyphPlacement shortened = LayOut(blGlyphTop, -1, 1, caption);
  ASSERT_GT(shortened.Caption.size(), 3u);
  EXPECT_EQ(shortened.Caption.substr(shortened.Caption.size() - 3), "...");
  EXPECT_EQ(caption.rfind(shortened.Caption.substr(0, shortened.Caption.size() - 3), 0), 0u);
  EXPECT_LE(shortened.TextBounds.width(), 60);

  const TGlyphPlacement lines = LayOut(blGlyphTop, -1, 1, "Localizar registros\nAbc  ");
  EXPECT_EQ(lines.Caption.substr(lines.Caption.find('\n')), "\nAbc") << "trailing blanks go";

  Glyph.SetWordWrap(true);
  const TGlyphPlacement wrapped = LayOut(blGlyphTop, -1, 1, caption);
  EXPECT_EQ(wrapped.Caption, caption);
  EXPECT_GT(wrapped.TextBounds.height(), shortened.TextBounds.height());

  Glyph.SetWordWrap(false);
  Client = QRect(0, 0, 10, 10);
  const TGlyphPlacement cramped = LayOut(blGlyphLeft, -1, -1, caption);
  EXPECT_EQ(cramped.Caption, "...") << "no room at all";
}

TEST_F(GlyphLayoutTest, AnEmptyCaptionHasAnEmptyRectangle) {
  const TGlyphPlacement layout = LayOut(blGlyphLeft, -1, -1, "");
  EXPECT_TRUE(layout.TextBounds.isEmpty());
  EXPECT_EQ(layout.GlyphPos, QPoint(42, 22)) << "the glyph alone, centred";
}

// Frames in a 10 x 10 rectangle: the colours of the outer ring and of the
// one inside it (top-left, bottom-right), and the room left.
TEST(ButtonFrame, EdgeColoursFollowStateFlatnessAndStyle) {
  const QRgb None = qRgb(1, 2, 3); // untouched
  struct Ring {
    QRgb TopLeft, BottomRight;
  };
  struct Case {
    bool Down, Flat;
    TButtonStyle Style;
    Ring Outer, Inner;
    QRect Room;
  } cases[] = {
      {false, false, bsNew, {Light, Frame}, {Face, Dark}, {3, 3, 4, 4}},
      {false, true, bsAutoDetect, {Light, Dark}, {None, None}, {2, 2, 6, 6}},
      {true, false, bsNew, {Frame, Light}, {Dark, Face}, {3, 3, 4, 4}},
      {true, true, bsNew, {Frame, Light}, {None, None}, {2, 2, 6, 6}},
      {false, false, bsWin31, {Frame, Frame}, {Light, Dark}, {3, 3, 4, 4}},
      {false, true, bsWin31, {Light, Frame}, {None, None}, {2, 2, 6, 6}},
      {true, false, bsWin31, {Frame, Frame}, {Dark, None}, {2, 2, 6, 6}},
      {true, true, bsWin31, {Frame, Light}, {None, None}, {2, 2, 6, 6}},
  };
  for (const Case& c : cases) {
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(None);
    QRect room;
    {
      QPainter painter(&image);
      room = DrawButtonFrame(painter, image.rect(), c.Down, c.Flat, c.Style, ButtonPalette());
    }
    const std::string name =
        std::string(c.Down ? "down" : "up") + (c.Flat ? " flat " : " ") + std::to_string(c.Style);
    EXPECT_EQ(image.pixel(4, 0), c.Outer.TopLeft) << name;
    EXPECT_EQ(image.pixel(0, 4), c.Outer.TopLeft) << name;
    EXPECT_EQ(image.pixel(9, 0), c.Outer.BottomRight) << name << ": top-right corner";
    EXPECT_EQ(image.pixel(0, 9), c.Outer.BottomRight) << name << ": bottom-left corner";
    EXPECT_EQ(image.pixel(9, 4), c.Outer.BottomRight) << name;
    EXPECT_EQ(image.pixel(4, 9), c.Outer.BottomRight) << name;
    EXPECT_EQ(image.pixel(4, 1), c.Inner.TopLeft) << name;
    EXPECT_EQ(image.pixel(1, 4), c.Inner.TopLeft) << name;
    EXPECT_EQ(image.pixel(8, 4), c.Inner.BottomRight) << name;
    EXPECT_EQ(image.pixel(4, 8), c.Inner.BottomRight) << name;
    EXPECT_EQ(image.pixel(4, 4), None) << name;
    EXPECT_EQ(room, c.Room) << name;
  }
}
