// A GIF picture as a picture among others: drawn with its transparent colour
// left out, copied to and from other pictures (sharing its data with another
// GIF picture), grown frame by frame, and known to the picture class and the
// class registry.

#include "framework/base/ClassRegistry.h"
#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"
#include "framework/gui/Icon.h"
#include "tests/support/AniFiles.h"
#include "tests/support/GifFiles.h"
#include "tests/support/IconFiles.h"
#include "tests/support/MessageOf.h"
#include "ui/AniFile.h"
#include "ui/MvGIF.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The colours of the test pictures as 0xRRGGBB; in Four's table order index 0 is red, 1 green, 2
// blue and 3 white.
constexpr std::uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF, Black = 0;
const std::vector<std::uint32_t> Four = {Red, Green, Blue, White};
// The background the tests draw on: where it shows, the picture was see-through.
constexpr QRgb Through = 0xFF808080u;

// Adds a full alpha byte so the value matches what QImage::pixel returns for a Format_RGB32 image:
// Opaque(Red) is 0xFFFF0000.
QRgb Opaque(std::uint32_t rgb) {
  return 0xFF000000u | rgb;
}

// 0xRRGGBB as a TColor (red in the low byte).
TColor ColorOf(std::uint32_t rgb) {
  // Swaps the red and blue bytes: Red 0xFF0000 becomes 0x0000FF, Blue 0x0000FF becomes 0xFF0000,
  // and green stays in the middle byte.
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

void Load(TGIFImage& image, const TBytes& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Rewinds after the write so the load starts at the first byte rather than where the write left
  // off.
  stream.SetPosition(0);
  image.LoadFromStream(stream);
}

// A 2 x 2 picture of the four colours (red, green / blue, white), with what
// stands before its image.
TBytes Small(const TBytes& before = {}) {
  // A header with a 2-bit global table of Four, the optional blocks, one 2 x 2 image whose indices
  // are 0, 1, 2, 3 row by row, and the 0x3B trailer.
  return Gif({GifHeader(2, 2, Four, 2), before, GifImage(2, 2, {0, 1, 2, 3}), {0x3B}});
}

// Green (index 1) see-through.
TBytes SmallWithGreenThrough() {
  // Flags 0x01 set the transparency bit; the delay is 0 and the see-through index is 1.
  return Small(GraphicControl(0x01, 0, 1));
}

// Two frames on a screen of 5 x 6, the second at (3, 4) and green, shown for
// 50 ms; what stands before the first image.
TBytes TwoFrames(const TBytes& before = {}) {
  TBytes second = GifImage(2, 2, {1, 1, 1, 1});
  // Bytes 1 and 3 of the image descriptor are the low bytes of its left and top; both values fit
  // in one byte, so the high bytes stay 0.
  second[1] = 3; // left
  second[3] = 4; // top
  // The graphic control stands before the second image, so its delay of 5 hundredths, read back as
  // 50 ms, belongs to that frame; the 5 x 6 screen is larger than either image.
  return Gif({GifHeader(5, 6, Four, 2),
              before,
              GifImage(2, 2, {0, 1, 2, 3}),
              GraphicControl(0, 5, 0),
              second,
              {0x3B}});
}

QImage DrawnInto(const TGraphic& graphic, QSize size) {
  QImage canvas(size, QImage::Format_RGB32);
  // The canvas is filled with Through first, so any pixel the graphic does not paint reads back as
  // Through.
  canvas.fill(Through);
  QPainter painter(&canvas);
  graphic.Draw(painter, canvas.rect());
  return canvas;
}

TBitmap BitmapOf(std::initializer_list<std::initializer_list<std::uint32_t>> rows) {
  // The width comes from the first row, so the list must not be empty and every row should have
  // that length.
  QImage image(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
  int y = 0;
  for (const auto& row : rows) {
    int x = 0;
    for (std::uint32_t rgb : row)
      image.setPixel(x++, y, Opaque(rgb));
    ++y;
  }
  return TBitmap(image);
}

} // namespace

// Each case draws the picture at twice its size and checks the top row, where every source pixel
// covers two columns.
TEST(GifPicture, DrawLeavesOutTheTransparentColourOnlyWhileTransparent) {
  // 1-bit frames decode into monochrome bitmaps: their see-through colour
  // need not be white.
  const TBytes redBlueRedThrough =
      Gif({GifHeader(2, 1, {Red, Blue}, 1), GraphicControl(0x01, 0, 0), GifImage(2, 1, {0, 1}), {0x3B}});
  const TBytes blackWhiteWhiteThrough =
      Gif({GifHeader(2, 1, {Black, White}, 1), GraphicControl(0x01, 0, 1), GifImage(2, 1, {0, 1}), {0x3B}});
  struct Case {
    const char* Name;
    TBytes Bytes;
    bool Transparent;
    std::vector<QRgb> Row0; // of the picture drawn twice its size
  } cases[] = {
      {"green see-through", SmallWithGreenThrough(), true, {Opaque(Red), Opaque(Red), Through, Through}},
      {"the picture not transparent",
       SmallWithGreenThrough(),
       false,
       {Opaque(Red), Opaque(Red), Opaque(Green), Opaque(Green)}},
      {"no transparent colour", Small(), true, {Opaque(Red), Opaque(Red), Opaque(Green), Opaque(Green)}},
      {"two colours, the first see-through",
       redBlueRedThrough,
       true,
       {Through, Through, Opaque(Blue), Opaque(Blue)}},
      {"black and white, white see-through",
       blackWhiteWhiteThrough,
       true,
       {Opaque(Black), Opaque(Black), Through, Through}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage image;
    Load(image, c.Bytes);
    // Switching transparency off must paint the see-through colour as it is, though the frame
    // still has one.
    image.SetTransparent(c.Transparent);
    const QImage drawn = DrawnInto(image, QSize(2 * image.Width(), 2 * image.Height()));
    for (int x = 0; x < drawn.width(); ++x)
      EXPECT_EQ(drawn.pixel(x, 0), c.Row0[std::size_t(x)]) << "x " << x;
  }
}

TEST(GifPicture, IsTransparentOnlyWithAFrameThatHasATransparentColour) {
  TGIFImage image;
  EXPECT_FALSE(image.Transparent()) << "no frames";
  Load(image, Small());
  EXPECT_FALSE(image.Transparent()) << "a frame without one";
  Load(image, SmallWithGreenThrough());
  EXPECT_TRUE(image.Transparent());
  image.SetTransparent(false);
  EXPECT_FALSE(image.Transparent());
}

TEST(GifPicture, PaletteIsTheCurrentFramesColourTable) {
  TGIFImage image;
  EXPECT_TRUE(image.Palette().isEmpty());
  Load(image, Small());
  const QVector<QRgb> palette = image.Palette();
  ASSERT_EQ(palette.size(), 16) << "four colours decode into 4 bits";
  EXPECT_EQ(palette.mid(0, 4), (QVector<QRgb>{Opaque(Red), Opaque(Green), Opaque(Blue), Opaque(White)}));
}

TEST(GifPicture, AssignedGifSharesItsDataAndFramesData) {
  TGIFImage source;
  Load(source, TwoFrames(LoopExtension(7))); // the first frame decoded, the second not
  // Selecting frame 1 lets the test see that the copy keeps the current frame index.
  source.FrameIndex = 1;
  TGIFImage copy;
  copy.Assign(&source);

  EXPECT_TRUE(copy.Equals(&source));
  // The copy holds the same data and the same frame images as the source, yet its decoded bitmap
  // is its own, and the undecoded second frame stays undecoded.
  EXPECT_EQ(copy.Data(), source.Data());
  ASSERT_EQ(copy.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(copy.Frames(i)->Image(), source.Frames(i)->Image()) << "frame " << i;
    EXPECT_EQ(copy.Frames(i)->Owner, &copy);
    EXPECT_FALSE(copy.Frames(i)->LocalColors);
  }
  ASSERT_TRUE(copy.Frames(0)->HasBitmap());
  EXPECT_NE(copy.Frames(0)->Bitmap(), source.Frames(0)->Bitmap());
  EXPECT_FALSE(copy.Frames(1)->HasBitmap());
  EXPECT_EQ(copy.Frames(1)->Left, 3);
  EXPECT_EQ(copy.Frames(1)->Top, 4);
  EXPECT_EQ(copy.Frames(0)->AnimateInterval, 0);
  EXPECT_EQ(copy.Frames(1)->AnimateInterval, 50);
  EXPECT_EQ(copy.FrameIndex, 1);
  EXPECT_EQ(copy.Version, 2);
  EXPECT_TRUE(copy.Looping);
  EXPECT_EQ(copy.RepeatCount, 7);
  EXPECT_EQ(copy.ScreenWidth, 5);
  EXPECT_EQ(copy.ScreenHeight, 6);
  // Drawn at 2 x 2, the copy shows its current frame, the all-green second one.
  EXPECT_EQ(DrawnInto(copy, QSize(2, 2)).pixel(0, 0), Opaque(Green));

  // A picture assigned to itself stays as it is.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Count(), 2);
  // A picture with no frames does not equal one with frames.
  EXPECT_FALSE(TGIFImage().Equals(&source));
}

TEST(GifPicture, AssignedFrameBecomesTheOnlyFrameWithItsPicturesColours) {
  TGIFImage source;
  Load(source, TwoFrames(CommentExtension({"hello"})));
  // A second line goes into the frame's comment list, and the new picture must carry it after the
  // loaded one.
  source.Frames(0)->Comment(true)->push_back("again");
  TGIFImage image;
  image.Assign(source.Frames(0));
  ASSERT_EQ(image.Count(), 1);
  EXPECT_EQ(image.FrameIndex, 0);
  EXPECT_EQ(image.Version, 1);
  EXPECT_FALSE(image.Equals(&source));
  // The picture takes the frame's colours, four entries at 2 bits per pixel, and a screen the size
  // of the frame.
  EXPECT_EQ(image.Data()->ColorMap.Count, 4u);
  EXPECT_EQ(image.Data()->BitsPerPixel, 2);
  const TGIFFrame* frame = image.Frames(0);
  EXPECT_EQ(frame->Image(), source.Frames(0)->Image());
  EXPECT_TRUE(frame->LocalColors) << "the frame came from another picture";
  ASSERT_NE(const_cast<TGIFFrame*>(frame)->Comment(false), nullptr);
  EXPECT_EQ(*const_cast<TGIFFrame*>(frame)->Comment(false), (std::vector<std::string>{"hello", "again"}));
  EXPECT_EQ(image.ScreenWidth, 2);
  EXPECT_EQ(image.ScreenHeight, 2);

  // A frame of the picture itself: the other frames go, that one stays.
  source.Assign(source.Frames(1));
  ASSERT_EQ(source.Count(), 1);
  // The kept frame stays at (3, 4), and the screen stays 5 wide.
  EXPECT_EQ(source.Frames(0)->Left, 3);
  EXPECT_EQ(source.ScreenWidth, 5);
  EXPECT_EQ(DrawnInto(source, QSize(1, 1)).pixel(0, 0), Opaque(Green));
}

TEST(GifPicture, FrameAssignedWithinItsPictureKeepsItsColourTableKind) {
  TGIFImage image;
  Load(image, TwoFrames());
  // Marking the first frame as having local colours lets the test see that the flag follows the
  // assigned frame.
  image.Frames(0)->LocalColors = true;
  image.Frames(1)->Assign(image.Frames(0));
  EXPECT_TRUE(image.Frames(1)->LocalColors);
  EXPECT_EQ(image.Frames(1)->Image(), image.Frames(0)->Image());
  EXPECT_EQ(image.ScreenWidth, 2) << "both frames now at (0, 0)";

  image.Frames(1)->Assign(&image); // its current frame, the first
  EXPECT_EQ(image.Frames(1)->Image(), image.Frames(0)->Image());
  // Assigning nothing leaves the frame without image data.
  image.Frames(1)->Assign(static_cast<const TPersistent*>(nullptr));
  EXPECT_EQ(image.Frames(1)->Image()->ImageData.Size(), 0);
  // The frame is first restored from the picture, then given a picture with no frames, which
  // leaves it without data as well.
  image.Frames(1)->Assign(&image);
  TGIFImage none;
  image.Frames(0)->Assign(&none);
  EXPECT_EQ(image.Frames(0)->Image()->ImageData.Size(), 0);
}

TEST(GifPicture, AssignedBitmapBecomesAFrameWithoutData) {
  TBitmap bitmap = BitmapOf({{Red, Green, Blue}, {White, Red, Green}});
  // Green is the bitmap's see-through colour, but the frame takes it only in the pass where the
  // bitmap is transparent, and clNone otherwise.
  bitmap.SetTransparentColor(Opaque(Green));
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent);
    bitmap.SetTransparent(transparent);
    TGIFImage image;
    image.Assign(&bitmap);
    ASSERT_EQ(image.Count(), 1);
    EXPECT_FALSE(image.Empty());
    // A frame made from a bitmap holds only the pixels: its encoded data stays empty, while the
    // picture is not empty and has the bitmap's 3 x 2 size.
    EXPECT_EQ(image.Frames(0)->Image()->ImageData.Size(), 0);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.ScreenWidth, 3);
    EXPECT_EQ(image.ScreenHeight, 2);
    EXPECT_EQ(image.Version, 1);
    EXPECT_EQ(image.Frames(0)->TransparentColor, transparent ? ColorOf(Green) : clNone);
    // Pixel (1, 1) is the middle of the second row, red.
    EXPECT_EQ(image.Frames(0)->Bitmap()->Image().pixel(1, 1), Opaque(Red));
  }

  // The bitmap of its own frame.
  TGIFImage image;
  Load(image, Small());
  // The source is the picture's own frame's bitmap; pixel (1, 1) is still white, index 3 of Small.
  image.Assign(image.Frames(0)->Bitmap());
  EXPECT_EQ(image.Frames(0)->Bitmap()->Image().pixel(1, 1), Opaque(White));

  TBitmap empty;
  // An empty bitmap still leaves one frame, but the picture then reports itself empty.
  image.Assign(&empty);
  EXPECT_EQ(image.Count(), 1);
  EXPECT_TRUE(image.Empty());
}

TEST(GifPicture, AnimatedCursorFramesBecomeFramesInMilliseconds) {
  auto icon = [](QRgb colour) { return Chunk("icon", IconFile(8, 8, 4, colour, 1, 0, 0, 2)); };
  TAnimatedCursorImage cursor;
  const TBytes bytes = Riff({Anih(2, 2, 10), Chunk("rate", U32s({12})), Chunk("rate", U32s({0x7FFFFFFF})),
                             List("fram", {icon(qRgb(255, 0, 0)), icon(qRgb(0, 0, 255))})});
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  cursor.LoadFromStream(stream);
  ASSERT_EQ(cursor.Count(), 2);

  TGIFImage image;
  image.Assign(&cursor);
  ASSERT_EQ(image.Count(), 2);
  // After the cursor the background is clWindow, the version 2 for two frames, and the current
  // frame the last one added.
  EXPECT_EQ(image.BackgroundColor, clWindow);
  EXPECT_EQ(image.Version, 2);
  EXPECT_EQ(image.FrameIndex, 1);
  // At 60 jiffies a second, 12 jiffies are 12 x 1000 / 60 = 200 ms.
  EXPECT_EQ(image.Frames(0)->AnimateInterval, 200) << "12 jiffies";
  // 0x7FFFFFFF jiffies is far above 65535 ms, the most an interval may hold.
  EXPECT_EQ(image.Frames(1)->AnimateInterval, 65535) << "held to the largest interval";
  // The icons' clear rows show the bitmap's brush colour, which is see-through.
  const TBitmap& first = *image.Frames(0)->Bitmap();
  EXPECT_EQ(first.Width(), 8);
  EXPECT_EQ(image.Frames(0)->TransparentColor, clWhite);
  EXPECT_EQ(first.Image().pixel(0, 0), Opaque(White));
  EXPECT_EQ(first.Image().pixel(0, 7), Opaque(Red));
  image.FrameIndex = 0;
  // With frame 0 current, its white top-left pixel is the frame's transparent colour, so the
  // canvas shows Through there.
  EXPECT_EQ(DrawnInto(image, QSize(8, 8)).pixel(0, 0), Through);
}

TEST(GifPicture, AssignNothingOrAnUnknownSource) {
  TGIFImage image;
  Load(image, TwoFrames());
  int changes = 0;
  // OnChange counts notifications: assigning nothing must empty the picture and notify exactly
  // once.
  image.OnChange = [&](TPersistent*) { ++changes; };
  image.Assign(nullptr);
  EXPECT_EQ(image.Count(), 0);
  EXPECT_EQ(image.FrameIndex, -1);
  EXPECT_EQ(changes, 1);

  Load(image, TwoFrames());
  TIcon icon;
  // An icon is no source the picture accepts; the refusal raises EConvertError naming both
  // classes.
  EXPECT_EQ(MessageOf<EConvertError>([&] { image.Assign(&icon); }), "Cannot assign a TIcon to a TGIFImage");
  EXPECT_EQ(image.Count(), 2) << "a refused source leaves the picture as it was";
}

TEST(GifPicture, AssignedToABitmapGivesTheCurrentFrameWithItsTransparentColour) {
  TGIFImage image;
  // The graphic control before the second image makes index 2, blue, see-through for that frame
  // only; the second image lists the colours backwards, so its top-left is white.
  Load(image, Gif({GifHeader(2, 2, Four, 2),
                   GifImage(2, 2, {0, 1, 2, 3}),
                   GraphicControl(0x01, 0, 2),
                   GifImage(2, 2, {3, 2, 1, 0}),
                   {0x3B}}));
  struct Case {
    int FrameIndex;
    QRgb TopLeft;
    bool Transparent;
  } cases[] = {{0, Opaque(Red), false}, {1, Opaque(White), true}, {-1, Opaque(Red), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FrameIndex);
    image.FrameIndex = c.FrameIndex;
    TBitmap bitmap;
    bitmap.Assign(&image);
    EXPECT_EQ(bitmap.Image().pixel(0, 0), c.TopLeft);
    EXPECT_EQ(bitmap.Transparent(), c.Transparent);
    if (c.Transparent) {
      EXPECT_EQ(bitmap.TransparentColor(), Opaque(Blue));
    }
  }

  TBitmap bitmap = BitmapOf({{Red}});
  TGIFImage empty;
  // An empty GIF picture leaves the bitmap empty, dropping its one red pixel.
  bitmap.Assign(&empty);
  EXPECT_TRUE(bitmap.Empty());

  // Another GIF picture shares.
  TGIFImage shared;
  image.Frames(0)->AssignTo(&shared);
  EXPECT_EQ(shared.Frames(0)->Image(), image.Frames(0)->Image());
}

TEST(GifPicture, AddedFramesGrowTheScreenAndTheVersion) {
  TGIFImage image;
  TBitmap wide = BitmapOf({{Red, Red, Red, Red}});
  TBitmap tall = BitmapOf({{Blue}, {Blue}, {Blue}});
  // AddFrame returns the new frame's index; the version goes from 1 to 2 when the second frame
  // arrives, and the new frame becomes current.
  EXPECT_EQ(image.AddFrame(&wide), 0);
  EXPECT_EQ(image.Version, 1);
  EXPECT_EQ(image.AddFrame(&tall), 1);
  EXPECT_EQ(image.Version, 2);
  EXPECT_EQ(image.FrameIndex, 1);
  // Both frames stand at (0, 0): the width 4 comes from the wide frame and the height 3 from the
  // tall one.
  EXPECT_EQ(image.ScreenWidth, 4);
  EXPECT_EQ(image.ScreenHeight, 3);

  image.Frames(1)->Left = 6;
  image.Frames(1)->Top = 1;
  // The screen is recomputed from each frame's place plus size: 6 + 1 = 7 wide and 1 + 3 = 4 high.
  image.UpdateScreenSize();
  EXPECT_EQ(image.ScreenWidth, 7);
  EXPECT_EQ(image.ScreenHeight, 4);

  // A frame with neither bitmap nor data counts with no size at its place.
  image.Frames(1)->Assign(static_cast<const TPersistent*>(nullptr));
  image.Frames(1)->Left = 9;
  image.UpdateScreenSize();
  // Frame 1 now has no size at left 9 and top 1, so the screen is max(4, 9 + 0) = 9 wide and
  // max(1, 1 + 0) = 1 high.
  EXPECT_EQ(image.ScreenWidth, 9);
  EXPECT_EQ(image.ScreenHeight, 1);

  // The picture itself: a copy of the frame it shows.
  image.FrameIndex = 0;
  // Adding the picture to itself appends a copy of frame 0, the 4-pixel-wide one, as index 2.
  EXPECT_EQ(image.AddFrame(&image), 2);
  EXPECT_EQ(image.Frames(2)->Bitmap()->Width(), 4);
}

TEST(GifPicture, PicturesLoadGifFilesAndTheRegistryKnowsTheClasses) {
  QTemporaryDir folder;
  // The upper-case extension checks that TPicture picks the GIF class for ".GIF" as well.
  const std::string name = QDir(folder.path()).filePath("picture.GIF").toStdString();
  const TBytes bytes = Small();
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SaveToFile(name);

  TPicture picture;
  picture.LoadFromFile(name);
  const auto* image = dynamic_cast<const TGIFImage*>(picture.Graphic());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 2);
  EXPECT_EQ(TPicture::FileFormatDescription("gif"), "CompuServe GIF Image");

  // Classes are found by name in any letter case: "tgifframe" finds the frame class, and the made
  // object's class name matches ignoring case.
  for (const char* className : {"TGIFImage", "tgifframe"}) {
    SCOPED_TRACE(className);
    const TPersistentClass* found = FindPersistentClass(className);
    ASSERT_NE(found, nullptr);
    const std::unique_ptr<TPersistent> made = found->Create();
    EXPECT_EQ(UpperCase(made->ClassName()), UpperCase(className));
  }
  // A frame made by the registry belongs to no picture until one takes it.
  const std::unique_ptr<TPersistent> frame = FindPersistentClass("TGIFFrame")->Create();
  TGIFImage source;
  Load(source, Small());
  // The unowned frame copies the source picture's current frame, and a new picture then takes it,
  // getting its 2 x 2 size.
  frame->Assign(&source);
  TGIFImage taker;
  taker.Assign(frame.get());
  EXPECT_EQ(taker.Width(), 2);
}
