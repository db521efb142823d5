/*
 * Checks how TGIFImage reads GIF streams: the header and version, the loop, graphic control,
 * comment and plain text blocks, pixel decoding with interlaced rows and zero-size images, the
 * refusal or repair of cut and corrupt data, the pixel-buffer limit, progress reports and
 * agreement with Qt's own GIF reader. Each test builds its bytes with the GifFiles helpers and
 * loads them through ReadStream, whose decode flag can leave frames to be decoded on first use.
 * TolerateCorruptGIF is a global switch that the tests expect to be true, so that damaged data
 * marks a frame Corrupted; ToleranceOff turns it false for one scope, and the same bytes then
 * raise an exception.
 */
#include "framework/gui/DibFile.h"
#include "tests/support/GifFiles.h"
#include "tests/support/MessageOf.h"
#include "ui/MvGIF.h"
#include "ui/MvGraph.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF;
const std::vector<std::uint32_t> Four = {Red, Green, Blue, White};

void Load(TGIFImage& image, const TBytes& bytes, bool decode = true) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  // ReadStream gets the whole stream's size; with decode false the frames are read but not
  // decoded, which the size-limit test relies on.
  image.ReadStream(stream.Size(), stream, decode);
}

// Any failure's message, or "no exception".
std::string LoadMessage(const TBytes& bytes) {
  TGIFImage image;
  return MessageOf<Exception>([&] { Load(image, bytes); });
}

// A 2 x 2 picture of the four colours, with what stands before its image.
TBytes Small(const TBytes& before, const char* version = "GIF89a") {
  return Gif({GifHeader(2, 2, Four, 2, version), before, GifImage(2, 2, {0, 1, 2, 3}), {0x3B}});
}

QRgb Opaque(std::uint32_t rgb) {
  return 0xFF000000u | rgb;
}

// 0xRRGGBB as a TColor (red in the low byte).
TColor ColorOf(std::uint32_t rgb) {
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

class ToleranceOff {
public:
  // Turns the global switch off for the scope of the object and sets it to true again when the
  // object goes.
  ToleranceOff() { TolerateCorruptGIF = false; }
  ~ToleranceOff() { TolerateCorruptGIF = true; }
};

} // namespace

TEST(GifReader, HeaderOnlyPictureHasNoFrames) {
  TGIFImage image;
  // A header with no colour table, followed directly by the 0x3B trailer.
  Load(image, Gif({GifHeader(5, 7), {0x3B}}));
  EXPECT_EQ(image.Count(), 0);
  EXPECT_EQ(image.FrameIndex, -1);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
  // The screen keeps its 5 x 7 from the header even though no frame gives the picture a width.
  EXPECT_EQ(image.ScreenWidth, 5);
  EXPECT_EQ(image.Version, 2);
}

TEST(GifReader, VersionIsOneOfTwoInAnyCase) {
  struct Case {
    const char* Signature;
    int Version; // 0: refused
  } cases[] = {{"GIF87a", 1}, {"GIF89a", 2}, {"gif89a", 2}, {"Gif87A", 1}, {"GIF88a", 0}, {"GIX89a", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signature);
    TGIFImage image;
    const TBytes bytes = Small({}, c.Signature);
    if (c.Version == 0) {
      EXPECT_EQ(LoadMessage(bytes), "Unknown GIF version");
      continue;
    }
    Load(image, bytes);
    EXPECT_EQ(image.Version, c.Version);
    EXPECT_EQ(image.Count(), 1);
  }
}

TEST(GifReader, LoopExtensionCountIsHeldTo30000) {
  // Counts up to 30000 are kept as written, 0 included; 65535 is held down to 30000.
  for (const auto& [count, expected] : {std::pair{0, 0}, {5, 5}, {30000, 30000}, {65535, 30000}}) {
    TGIFImage image;
    Load(image, Small(LoopExtension(count)));
    EXPECT_TRUE(image.Looping);
    EXPECT_EQ(image.RepeatCount, expected) << count;
  }
  TGIFImage plain;
  Load(plain, Small({}));
  // Without a loop extension the picture does not loop and repeats once.
  EXPECT_FALSE(plain.Looping);
  EXPECT_EQ(plain.RepeatCount, 1);
}

TEST(GifReader, GraphicControlsGiveTransparencyDelayAndDisposal) {
  // A plain text extension (label 0x01) with its 12-byte header block, one 2-byte sub-block and
  // the terminator.
  TBytes plainText{0x21, 0x01, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'h', 'i', 0};
  struct Case {
    const char* Name;
    TBytes Before;
    TColor Transparent;
    int Interval;
    int Disposal;
  } cases[] = {
      {"one", GraphicControl(0x09, 7, 0), ColorOf(Red), 70, 2},
      {"plain text drops it", Gif({GraphicControl(0x09, 7, 1), plainText}), clNone, 0, 0},
      {"larger delay, last disposal and colour",
       Gif({GraphicControl(0x05, 20, 2), GraphicControl(0x0D, 3, 3)}), ColorOf(White), 200, 3},
      {"a later one without transparency clears it",
       Gif({GraphicControl(0x01, 0, 2), GraphicControl(0x00, 0, 2)}), clNone, 0, 0},
      {"index beyond the table", GraphicControl(0x01, 0, 4), clNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage image;
    Load(image, Small(c.Before));
    ASSERT_EQ(image.Count(), 1);
    const TGIFFrame* frame = image.Frames(0);
    EXPECT_EQ(frame->TransparentColor, c.Transparent);
    EXPECT_EQ(frame->AnimateInterval, c.Interval);
    EXPECT_EQ(frame->Disposal, c.Disposal);
  }
}

TEST(GifReader, DecodesPixelsWithTheirColours) {
  TGIFImage image;
  Load(image, Small({}));
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.Height(), 2);
  const QImage& pixels = image.Frames(0)->Bitmap()->Image();
  EXPECT_EQ(pixels.pixel(0, 0), Opaque(Red));
  EXPECT_EQ(pixels.pixel(1, 0), Opaque(Green));
  EXPECT_EQ(pixels.pixel(0, 1), Opaque(Blue));
  EXPECT_EQ(pixels.pixel(1, 1), Opaque(White));
}

TEST(GifReader, ZeroSizeImageTakesTheScreensSize) {
  TGIFImage image;
  // The descriptor gives 0 x 0, so the frame takes the 3 x 2 screen and its six indices; pixel (2,
  // 1) is the sixth, index 1, green.
  Load(image, Gif({GifHeader(3, 2, Four, 2), GifImage(0, 0, {0, 1, 2, 3, 0, 1}), {0x3B}}));
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_EQ(image.Frames(0)->Bitmap()->Image().pixel(2, 1), Opaque(Green));

  // On a screen of no size too the frame has none, and shows nothing.
  Load(image, Gif({GifHeader(0, 0, Four, 2), GifImage(0, 0, {0, 1, 2, 3}), {0x3B}}));
  EXPECT_EQ(image.Width(), 0);
  EXPECT_TRUE(image.Frames(0)->Bitmap()->Empty());
}

TEST(GifReader, InterlacedRowsArriveInFourPasses) {
  // Pixel i of the data is the i-th row stored; its value says which.
  const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  std::vector<std::uint32_t> greys;
  for (int i = 0; i < 16; ++i)
    greys.push_back(static_cast<std::uint32_t>(i * 0x101010));
  TGIFImage image;
  Load(image,
       Gif({GifHeader(1, 10, greys, 4), GifImage(1, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 0x40), {0x3B}}));
  ASSERT_TRUE(image.Frames(0)->Interlaced);
  const QImage& pixels = image.Frames(0)->Bitmap()->Image();
  for (int stored = 0; stored < 10; ++stored)
    EXPECT_EQ(pixels.pixel(0, order[stored]), Opaque(greys[stored])) << "row " << order[stored];
}

TEST(GifReader, CommentsBeforeTheTrailerBecomeThePicturesComment) {
  TGIFImage image;
  Load(image, Gif({GifHeader(2, 2, Four, 2),
                   CommentExtension({"before"}),
                   GifImage(2, 2, {0, 1, 2, 3}),
                   CommentExtension({"one", "two"}),
                   CommentExtension({"three"}),
                   {0x3B}}));
  // Comments after the last image go to the picture in order, with a "\r\n\r\n" entry between one
  // extension's lines and the next one's.
  EXPECT_EQ(image.Data()->Comment, (std::vector<std::string>{"one", "two", "\r\n\r\n", "three"}));
  // The comment before the image stays with the frame.
  ASSERT_EQ(image.Frames(0)->Extensions.size(), 1u);
  EXPECT_EQ(*image.Frames(0)->Extensions[0]->Data, std::vector<std::string>{"before"});
}

TEST(GifReader, ZeroBytesBetweenBlocksAreSkipped) {
  TGIFImage image;
  Load(image, Gif({GifHeader(2, 2, Four, 2),
                   {0, 0},
                   GraphicControl(0, 4, 0),
                   {0},
                   GifImage(2, 2, {0, 1, 2, 3}),
                   {0, 0, 0},
                   GifImage(2, 2, {3, 2, 1, 0}),
                   {0, 0x3B}}));
  // Zero bytes before blocks and before the trailer are passed over; the delay of 4 still reaches
  // the first frame, as 40 ms.
  EXPECT_EQ(image.Count(), 2);
  EXPECT_EQ(image.Frames(0)->AnimateInterval, 40);
}

TEST(GifReader, CutLastSubBlockMarksTheFrameCorrupted) {
  // The whole picture is in the first sub-block; the second is cut short.
  const TBytes frameBytes = GifImage(2, 2, {0, 1, 2, 3});
  TBytes cut = Gif({GifHeader(2, 2, Four, 2), frameBytes});
  cut.pop_back(); // the terminator
  // In place of the terminator comes a sub-block that announces 9 bytes but holds only 2.
  cut.insert(cut.end(), {9, 1, 2});
  {
    TGIFImage image;
    Load(image, cut);
    ASSERT_EQ(image.Count(), 1);
    TGIFFrame* frame = image.Frames(0);
    EXPECT_TRUE(frame->Corrupted);
    // The minimum code size and the complete sub-block, not the cut one.
    const std::int64_t descriptorAndTerminator = 10 + 1;
    EXPECT_EQ(frame->Image()->ImageData.Size(),
              static_cast<std::int64_t>(frameBytes.size()) - descriptorAndTerminator);
    // The pixels still decode from the complete first sub-block.
    EXPECT_EQ(frame->Bitmap()->Image().pixel(1, 1), Opaque(White));
  }
  ToleranceOff off;
  // Without tolerance the cut sub-block is a read error.
  EXPECT_EQ(LoadMessage(cut), "Stream read error");
}

TEST(GifReader, RefusesWhatIsNoGif) {
  TBytes shortScreen = GifHeader(2, 2);
  shortScreen.resize(9);
  TBytes shortTable = GifHeader(2, 2, Four, 2);
  shortTable.pop_back();
  TBytes shortControl = Gif({GifHeader(2, 2, Four, 2), {0x21, 0xF9, 4, 0}});
  TBytes shortDescriptor = Gif({GifHeader(2, 2, Four, 2), {0x2C, 0, 0, 0}});
  struct Case {
    const char* Name;
    TBytes Bytes;
    std::string Message;
  } cases[] = {
      {"screen cut short", shortScreen, "Stream read error"},
      {"global table cut short", shortTable, "Stream read error"},
      {"graphic control cut short", shortControl, "Stream read error"},
      {"image descriptor cut short", shortDescriptor, "Stream read error"},
      {"unknown extension", Small({0x21, 0x7A, 0}), "Unrecognized extension block: 7a"},
      {"stray separator", Gif({GifHeader(2, 2, Four, 2), {0x40, 0x3B}}), "Stream read error"},
      {"stray separator after a comment",
       Gif({GifHeader(2, 2, Four, 2), CommentExtension({"x"}), {0x40, 0x3B}}), "Stream read error"},
      {"data ends before the end code",
       Gif({GifHeader(2, 2, Four, 2), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 1, 4, 0}}), "Stream read error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LoadMessage(c.Bytes), c.Message);
  }
}

TEST(GifReader, AnnouncedSizeBeyondTheStreamIsRefusedBeforeReading) {
  const TBytes bytes = Small({});
  TMemoryStream stream;
  // The first four bytes announce the data's length, here far past what the stream holds, so
  // ReadData refuses before reading the picture.
  const std::uint32_t length = 0xFFFFFFF0u;
  stream.WriteBuffer(&length, 4);
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  TGIFImage image;
  EXPECT_EQ(MessageOf<EReadError>([&] { image.ReadData(stream); }), "Stream read error");
}

TEST(GifReader, CorruptCodesAreRepairedOrRefused) {
  const TBytes badCodeSize =
      Gif({GifHeader(2, 2, Four, 2), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 12, 2, 0, 0, 0}, {0x3B}});
  // Codes 4 (clear), 7, 6, 7 of 3 bits and 6, 5 (end) of 4 bits make the
  // entries 6 and 7 each other's prefix, so that the string of 6 never ends.
  const TBytes cycle =
      Gif({GifHeader(4, 4, Four, 2), {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 3, 0xBC, 0x6F, 0x05, 0}, {0x3B}});
  // With tolerance on, both pictures load and their frames are marked Corrupted; with it off each
  // raises its own message.
  for (const TBytes& bytes : {badCodeSize, cycle}) {
    TGIFImage image;
    Load(image, bytes);
    EXPECT_TRUE(image.Frames(0)->Corrupted);
  }
  ToleranceOff off;
  EXPECT_EQ(LoadMessage(badCodeSize), "GIF code size not in range 2 to 9");
  EXPECT_EQ(LoadMessage(cycle), "GIF encoded data is corrupt");
}

TEST(GifReader, FrameOverTheLimitIsRefusedWhenDecoded) {
  const TBytes huge = Gif({GifHeader(65535, 65535, Four, 2), GifImage(0, 0, {0, 1, 2, 3}), {0x3B}});
  TGIFImage image;
  // Loaded without decoding, so the frame exists and the size check waits until Width() makes it
  // decode.
  Load(image, huge, false);
  ASSERT_EQ(image.Count(), 1);
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { image.Width(); }),
            "GIF frame of 65535 x 65535 pixels is too large");
  // A frame of exactly the limit is decoded.
  std::vector<std::uint32_t> many(256, Red);
  // The largest height whose 8-bit rows fit the limit: a row of 65535 pixels pads to 65536 bytes,
  // so the height is MaxPixelBufferBytes / 65536.
  const int height = static_cast<int>(MaxPixelBufferBytes / DibRowSize(65535, 8));
  Load(image, Gif({GifHeader(65535, height, many, 8), GifImage(0, 0, {0, 1, 2, 3}, 8), {0x3B}}));
  EXPECT_EQ(image.Height(), height);
}

TEST(GifReader, ProgressRunsFromStartToEnd) {
  TGIFImage image;
  std::vector<std::pair<TProgressStage, int>> reports;
  image.OnProgress = [&](TProgressStage stage, int percent, const std::string&) {
    reports.emplace_back(stage, percent);
  };
  Load(image, Small({}));
  // At least a start, one running report and an end; the running percentages between them must
  // never go down.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), std::pair(psStarting, 0));
  EXPECT_EQ(reports.back(), std::pair(psEnding, 100));
  for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
    EXPECT_EQ(reports[i].first, psRunning);
    EXPECT_GE(reports[i].second, reports[i - 1].second);
  }
}

// Qt's reader, as an independent check of the pixels of pictures that fill
// their screen.
TEST(GifReader, PixelsAgreeWithQtsReader) {
  std::vector<std::uint32_t> many;
  for (int i = 0; i < 256; ++i)
    many.push_back(static_cast<std::uint32_t>(i * 0x010203));
  std::vector<int> ramp, two, sixteen;
  // 37 x 13 = 481 pixels: a ramp through all 256 indices, runs of three alternating between 0 and
  // 1, and a 16-value pattern.
  for (int i = 0; i < 37 * 13; ++i) {
    ramp.push_back(i % 256);
    two.push_back((i / 3) % 2);
    sixteen.push_back((i * 7) % 16);
  }
  struct Case {
    const char* Name;
    TBytes Bytes;
  } cases[] = {
      {"8 bits", Gif({GifHeader(37, 13, many, 8), GifImage(37, 13, ramp, 8), {0x3B}})},
      {"1 bit", Gif({GifHeader(37, 13, {Red, Blue}, 1), GifImage(37, 13, two, 2), {0x3B}})},
      {"4 bits interlaced, local table",
       Gif({GifHeader(37, 13),
            GifImage(37, 13, sixteen, 4, 0x40, std::vector<std::uint32_t>(many.begin() + 40, many.end()), 4),
            {0x3B}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage image;
    Load(image, c.Bytes);
    // Both images go to Format_RGB32 so the comparison is not thrown off by different formats.
    const QImage ours = image.Frames(0)->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
    QByteArray bytes(reinterpret_cast<const char*>(c.Bytes.data()), static_cast<qsizetype>(c.Bytes.size()));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    const QImage theirs = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(theirs.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(ours, theirs);
  }
}
