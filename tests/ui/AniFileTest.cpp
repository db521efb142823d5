#include "tests/support/AllocatedBytes.h"
#include "tests/support/AniFiles.h"
#include "tests/support/IconFiles.h"
#include "tests/support/MessageOf.h"
#include "tests/support/Scripted.h"
#include "ui/AniFile.h"
#include "ui/IcoList.h"
#include "ui/MvGIF.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), Yellow = qRgb(255, 255, 0);

TBytes IconChunk(QRgb colour, int bits = 4, int clearRows = 0) {
  return Chunk("icon", IconFile(8, 8, bits, colour, 1, 0, 0, clearRows));
}

void Load(TAnimatedCursorImage& image, const TBytes& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  image.LoadFromStream(stream);
}

// The colour a frame's icon shows.
QRgb ColourOf(const TIcon* icon) {
  return icon->Image().pixel(4, 4);
}

// A header of `steps` frames, a step per frame naming icon chunk 0, and the
// icons.
TBytes Stepped(int steps, const std::vector<TBytes>& icons) {
  TBytes form = Text("ACON");
  std::vector<TBytes> chunks = {Anih(steps, steps, 5)};
  for (int i = 0; i < steps; ++i)
    chunks.push_back(Chunk("seq ", U32s({0})));
  TBytes fram = Text("fram");
  for (const TBytes& icon : icons) {
    const TBytes chunk = Chunk("icon", icon);
    fram.insert(fram.end(), chunk.begin(), chunk.end());
  }
  chunks.push_back(Chunk("LIST", fram));
  for (const TBytes& chunk : chunks)
    form.insert(form.end(), chunk.begin(), chunk.end());
  return Chunk("RIFF", form);
}

// An icon file whose one entry claims 256 x 256 pixels and holds none: the
// smallest chunk that makes the largest frame.
TBytes HollowIcon() {
  return {0, 0, 1, 0, 1, 0, /* 256 x 256 */ 0, 0, 0, 0, 1, 0, 1, 0, /* size */ 0, 0, 0, 0, /* offset */ 0,
          0, 0, 0};
}

} // namespace

TEST(AnimatedCursor, FramesTakeTheHeadersRateAndTheIconsInOrder) {
  TAnimatedCursorImage image;
  Load(image, Riff({Anih(3, 3, 10), List("fram", {IconChunk(Red), IconChunk(Green), IconChunk(Blue)})}));
  ASSERT_EQ(image.Count(), 3);
  const QRgb colours[] = {Red, Green, Blue};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(image.Frames(i)->JiffRate, 10);
    EXPECT_EQ(image.Frames(i)->Seq, i);
    EXPECT_TRUE(image.Frames(i)->IsIcon);
    EXPECT_EQ(image.Frames(i)->HotSpot, QPoint(4, 4));
    EXPECT_EQ(ColourOf(image.FrameIcon(i)), colours[i]);
  }
  EXPECT_EQ(image.Header().cSteps, 3u);
  EXPECT_EQ(image.MaxColors(), 16);
}

TEST(AnimatedCursor, StepsNameIconsAndIconsNoStepNamesAreAppended) {
  TAnimatedCursorImage image;
  Load(image, Riff({Anih(1, 1, 10), Chunk("seq ", U32s({2})), Chunk("rate", U32s({7, 99})), Chunk("rate", U32s({8})),
                    List("fram", {IconChunk(Red), IconChunk(Green), IconChunk(Blue)})}));
  ASSERT_EQ(image.Count(), 3);
  EXPECT_EQ(ColourOf(image.FrameIcon(0)), Blue);
  EXPECT_EQ(image.Frames(0)->Seq, 2);
  EXPECT_EQ(image.Frames(0)->JiffRate, 7);
  EXPECT_EQ(ColourOf(image.FrameIcon(1)), Red);
  EXPECT_EQ(ColourOf(image.FrameIcon(2)), Green);
  for (int i : {1, 2}) {
    EXPECT_EQ(image.Frames(i)->Seq, -1);
    EXPECT_EQ(image.Frames(i)->JiffRate, 10);
  }
  EXPECT_EQ(image.Header().cSteps, 3u);
}

TEST(AnimatedCursor, TitleAndCreatorKeepAtMost255Bytes) {
  TAnimatedCursorImage image;
  const std::string longTitle(300, 't');
  Load(image, Riff({Anih(1, 1, 5), List("INFO", {Chunk("INAM", Text(longTitle)), Chunk("IART", Text("Ana"))}),
                    List("fram", {IconChunk(Red)})}));
  EXPECT_EQ(image.Title(), std::string(255, 't'));
  EXPECT_EQ(image.Creator(), "Ana");
  EXPECT_EQ(image.Count(), 1);
}

TEST(AnimatedCursor, ACursorChunkKeepsItsHotSpotAndLoadsAsAnIcon) {
  TAnimatedCursorImage image;
  Load(image, Riff({Anih(1, 1, 5), List("fram", {Chunk("icon", IconFile(8, 8, 8, Red, 2, 3, 5))})}));
  ASSERT_EQ(image.Count(), 1);
  EXPECT_FALSE(image.Frames(0)->IsIcon);
  EXPECT_EQ(image.Frames(0)->HotSpot, QPoint(3, 5));
  EXPECT_EQ(image.FrameIcon(0)->Data()[2], 1); // the copy's type
  EXPECT_EQ(ColourOf(image.FrameIcon(0)), Red);
  EXPECT_EQ(image.MaxColors(), 256);
}

TEST(AnimatedCursor, MaxColorsIsTheLargestOfTheIconImages) {
  const std::pair<std::vector<int>, int> cases[] = {{{1}, 2}, {{1, 4}, 16}, {{4, 8, 1}, 256}, {{24}, 0}};
  for (const auto& [depths, colours] : cases) {
    TBytes fram = Text("fram");
    for (int bits : depths) {
      const TBytes icon = IconChunk(Red, bits);
      fram.insert(fram.end(), icon.begin(), icon.end());
    }
    TAnimatedCursorImage image;
    Load(image, Riff({Anih(1, 1, 5), Chunk("LIST", fram)}));
    EXPECT_EQ(image.MaxColors(), colours) << depths.size();
  }
}

TEST(AnimatedCursor, WhatIsNoAnimatedCursorFailsWithAReadError) {
  const TBytes icons = List("fram", {IconChunk(Red)});
  const std::pair<const char*, TBytes> cases[] = {
      {"no icon flag", Riff({Anih(1, 1, 5, 0), icons})},
      {"no steps", Riff({Anih(1, 0, 5), icons})},
      {"a second header", Riff({Anih(1, 1, 5), Anih(1, 1, 5), icons})},
      {"no icons", Riff({Anih(1, 1, 5)})},
      {"not RIFF", Chunk("RIFX", Joined("ACON", {Anih(1, 1, 5), icons}))},
      {"not ACON", Chunk("RIFF", Joined("AVI ", {Anih(1, 1, 5), icons}))},
      {"a cut tag", TBytes{'R', 'I', 'F', 'F', 0}},
      {"an icon chunk cut short",
       Riff({Anih(1, 1, 5), List("fram", {Chunk("icon", IconFile(8, 8, 4, Red), 4000)})})},
      {"an icon chunk claiming 4 GiB",
       Riff({Anih(1, 1, 5), List("fram", {Chunk("icon", IconFile(8, 8, 4, Red), 0xFFFFFFF0)})})},
      {"an empty icon chunk", Riff({Anih(1, 1, 5), List("fram", {Chunk("icon", {})})})},
      {"an icon directory cut short",
       Riff({Anih(1, 1, 5), List("fram", {Chunk("icon", {0, 0, 1, 0, 9, 0, 1, 2})})})},
  };
  for (const auto& [name, bytes] : cases) {
    TAnimatedCursorImage image;
    EXPECT_EQ(MessageOf<EReadError>([&] { Load(image, bytes); }), "Stream read error") << name;
  }
  TAnimatedCursorImage image;
  Load(image, {}); // nothing to read: nothing happens
  EXPECT_EQ(image.Count(), 0);
}

// Sizes from the file are not trusted: an icon whose directory points past
// its chunk ends the frames, and a huge frame count makes no more frames than
// the rest of the file could give icons.
TEST(AnimatedCursor, SizesFromTheFileAreBoundedByItsBytes) {
  TBytes pastItsChunk = IconFile(8, 8, 4, Green);
  pastItsChunk[6 + 12] = 0xF0; // the image's offset
  TAnimatedCursorImage image;
  Load(image, Riff({Anih(3, 3, 5), List("fram", {IconChunk(Red), Chunk("icon", pastItsChunk), IconChunk(Blue)})}));
  ASSERT_EQ(image.Count(), 1);
  EXPECT_EQ(ColourOf(image.FrameIcon(0)), Red);

  TAnimatedCursorImage huge;
  Load(huge, Riff({Anih(0x80000000u, 1, 5), List("fram", {IconChunk(Red), IconChunk(Blue)})}));
  ASSERT_EQ(huge.Count(), 2);
  EXPECT_EQ(huge.Header().cSteps, 2u);
  // Steps counted before the header still reach the frames past them: the
  // 41st step names icon 0 for frame 40.
  TBytes late = Text("ACON");
  for (int i = 0; i < 40; ++i) {
    const TBytes step = Chunk("seq ", U32s({0}));
    late.insert(late.end(), step.begin(), step.end());
  }
  for (const TBytes& c : {Anih(0x80000000u, 1, 5), Chunk("seq ", U32s({0})), List("fram", {IconChunk(Red)})})
    late.insert(late.end(), c.begin(), c.end());
  TAnimatedCursorImage stepped;
  Load(stepped, Chunk("RIFF", late));
  ASSERT_EQ(stepped.Count(), 2);
  EXPECT_EQ(stepped.Frames(1)->Seq, 0);
  EXPECT_EQ(ColourOf(stepped.FrameIcon(1)), Red);
}

TEST(AnimatedCursor, AStripOnTheDestinationsBrushColour) {
  TAnimatedCursorImage image;
  // The top two rows of every icon are see-through.
  Load(image, Riff({Anih(3, 3, 5), List("fram", {IconChunk(Red, 4, 2), IconChunk(Green, 4, 2), IconChunk(Blue, 4, 2)})}));
  TBitmap strip;
  strip.Canvas().SetBrushColor(Yellow);
  image.AssignTo(&strip);
  ASSERT_EQ(strip.Width(), 24);
  ASSERT_EQ(strip.Height(), 8);
  EXPECT_EQ(strip.PixelFormat(), 2); // reduced to 16 colours
  const QRgb colours[] = {Red, Green, Blue};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(strip.Image().pixel(8 * i + 4, 5), colours[i]) << i;
    EXPECT_EQ(strip.Image().pixel(8 * i + 4, 0), Yellow) << i;
  }

  TBitmap vertical;
  image.AssignToBitmap(vertical, QColor(10, 20, 30), true, false);
  ASSERT_EQ(vertical.Width(), 8);
  ASSERT_EQ(vertical.Height(), 24);
  EXPECT_EQ(vertical.Image().pixel(4, 8 + 5), Green);
  EXPECT_EQ(vertical.Image().pixel(4, 16 + 1), qRgb(10, 20, 30));

  TAnimatedCursorImage none;
  none.AssignTo(&strip);
  EXPECT_TRUE(strip.Empty());
}

TEST(AnimatedCursor, AssignsToAnIconAnIconListAndACopy) {
  TAnimatedCursorImage image;
  Load(image, Riff({Anih(2, 2, 5), List("INFO", {Chunk("INAM", Text("busy"))}),
                    List("fram", {IconChunk(Red), IconChunk(Blue, 8)})}));
  TIcon icon;
  image.AssignTo(&icon);
  EXPECT_EQ(icon.Data(), image.FrameIcon(0)->Data());

  TIconList list;
  int changes = 0;
  list.OnChange = [&](TPersistent*) { ++changes; };
  list.Add(&icon);
  changes = 0;
  image.AssignTo(&list);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Get(1)->Data(), image.FrameIcon(1)->Data());

  TAnimatedCursorImage copy;
  copy.Assign(&image);
  EXPECT_EQ(copy.Title(), "busy");
  EXPECT_EQ(copy.MaxColors(), 256);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.FrameIcon(1)->Data(), image.FrameIcon(1)->Data());
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);

  TAnimatedCursorImage empty;
  empty.AssignTo(&icon);
  EXPECT_TRUE(icon.Empty());
}

TEST(AnimatedCursor, LoadsFromAFileAndDoesNotSave) {
  QTemporaryDir dir;
  const std::string name = dir.path().toStdString() + "/busy.ani";
  const TBytes bytes = Riff({Anih(1, 1, 5), List("fram", {IconChunk(Red)})});
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  TAnimatedCursorImage image;
  image.LoadFromFile(name);
  EXPECT_EQ(image.Count(), 1);

  TScriptedMessages messages;
  messages.Answer(mrOk);
  TMemoryStream stream;
  EXPECT_EQ(MessageOf<EAbort>([&] { image.SaveToStream(stream); }), "Operation aborted");
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].Text, "Function not yet implemented");
  EXPECT_EQ(stream.Size(), 0);
}

// A load that fails inside an icon chunk keeps the frames that got their
// icons before it, and only those, so that what is kept can be shown.
TEST(AnimatedCursor, AFailedLoadKeepsNoFrameWithoutItsIcon) {
  // Frame 0 shows icon chunk 1, which is cut short; frame 1 shows chunk 0.
  const TBytes bytes = Riff({Anih(3, 3, 5), Chunk("seq ", U32s({1})), Chunk("seq ", U32s({0})),
                             List("fram", {IconChunk(Red), Chunk("icon", IconFile(8, 8, 4, Green), 4000)})});
  TAnimatedCursorImage image;
  EXPECT_EQ(MessageOf<EReadError>([&] { Load(image, bytes); }), "Stream read error");
  ASSERT_EQ(image.Count(), 1);
  EXPECT_EQ(image.Frames(0)->Seq, 0);
  EXPECT_EQ(ColourOf(image.FrameIcon(0)), Red);
  EXPECT_EQ(image.Header().cSteps, 1u);
  TBitmap strip;
  image.AssignTo(&strip);
  EXPECT_EQ(strip.Width(), 8);
}

// Many steps on one large icon: its frames share it, and a GIF picture made
// from them shares its pixels, so that what the load keeps and what the
// conversion keeps grow with the file, not with its steps times its icon.
TEST(AnimatedCursor, FramesShowingOneIconShareIt) {
  const int steps = 300;
  const TBytes bytes = Stepped(steps, {IconFile(128, 128, 24, Red)});
  const auto fileSize = static_cast<std::int64_t>(bytes.size());
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), fileSize);
  stream.SetPosition(0);
  TAnimatedCursorImage image;
  std::int64_t before = AllocatedBytes();
  image.LoadFromStream(stream);
  const std::int64_t loaded = AllocatedBytes() - before;
  EXPECT_LT(loaded, 2 * fileSize);

  TGIFImage gif;
  before = AllocatedBytes();
  gif.Assign(&image);
  const std::int64_t converted = AllocatedBytes() - before;
  // One bitmap of the icon, and a frame's record for each step.
  EXPECT_LT(converted, 128 * 128 * 4 + steps * 2048);

  ASSERT_EQ(image.Count(), steps);
  EXPECT_EQ(ColourOf(image.FrameIcon(steps - 1)), Red);
  ASSERT_EQ(gif.Count(), steps);
  for (int i : {0, steps - 1}) {
    EXPECT_EQ(gif.Frames(i)->Bitmap()->Image().pixel(64, 64), Red) << i;
    EXPECT_EQ(gif.Frames(i)->TransparentColor, clWhite) << i;
    EXPECT_EQ(gif.Frames(i)->AnimateInterval, 83) << i;
  }
  EXPECT_EQ(gif.ScreenWidth, 128);
}

// What a conversion could not make within MaxPixelBufferBytes is refused
// before anything is made, and the destination stays as it was.
TEST(AnimatedCursor, ConversionsTooLargeAreRefused) {
  TAnimatedCursorImage strip;
  Load(strip, Stepped(600, {HollowIcon()}));
  TBitmap bitmap;
  bitmap.SetSize(3, 2);
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { strip.AssignTo(&bitmap); }),
            "Animated cursor strip of 153600 x 256 pixels is too large");
  EXPECT_EQ(
      MessageOf<EInvalidGraphicOperation>([&] { strip.AssignToBitmap(bitmap, Qt::white, true, false); }),
      "Animated cursor strip of 256 x 153600 pixels is too large");
  EXPECT_EQ(bitmap.Width(), 3);

  // The copies of a 16 KB icon for 8200 frames: 134 MB.
  TAnimatedCursorImage list;
  Load(list, Stepped(8200, {IconFile(255, 255, 1, Red)}));
  TIconList icons;
  icons.Add(nullptr);
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { list.AssignTo(&icons); }),
            "Animated cursor of 8200 frames is too large for an icon list");
  EXPECT_EQ(icons.GetCount(), 1);

  // 513 different icons of 256 x 256 pixels, 4 bytes each: 134.5 MB.
  TAnimatedCursorImage different;
  Load(different, Stepped(1, std::vector<TBytes>(513, HollowIcon())));
  ASSERT_EQ(different.Count(), 513);
  TGIFImage gif;
  gif.AddFrame(&bitmap);
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { gif.Assign(&different); }),
            "Animated cursor of 513 icons is too large for a GIF image");
  EXPECT_EQ(gif.Count(), 1);
}
