/*
 * Tests the GIF writer by saving TGIFImage objects to bytes and reading them back, both with
 * TGIFImage's own reader and with Qt's GIF reader. Other tests search the saved bytes for the
 * block a field should produce. Images come from bytes assembled with the GifFiles helpers or from
 * bitmaps added as frames. Many are random indexed pictures from Noise with a fixed seed, so each
 * run sees the same pixels. The cases cover rewriting unchanged input byte for byte,
 * field-to-block mapping, encoding depth and colour tables, code sizes across many picture sizes,
 * input cut short, failures that leave the target stream as it was, and progress reports.
 */
#include "framework/gui/DibFile.h"
#include "tests/support/GifFiles.h"
#include "tests/support/MessageOf.h"
#include "ui/MvGIF.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// Red, green, blue and white: four entries fill a 2-bit table, and index 3 is white.
const std::vector<std::uint32_t> Four = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

TBytes Text(const std::string& text) {
  return TBytes(text.begin(), text.end());
}

// Copies the stream's whole contents, whatever its position.
TBytes BytesOf(TMemoryStream& stream) {
  return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

TBytes Saved(const TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return BytesOf(stream);
}

void Load(TGIFImage& image, const TBytes& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  image.LoadFromStream(stream);
}

// True when part occurs in bytes as one contiguous run.
bool Contains(const TBytes& bytes, const TBytes& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// A logical screen whose colour resolution is its table's bit count, as our
// writer gives it.
TBytes Screen(int width, int height, const std::vector<std::uint32_t>& colors, int bits,
              const char* version = "GIF89a") {
  TBytes bytes = GifHeader(width, height, colors, bits, version);
  // Byte 10 is the logical screen's packed field; bits 4 to 6 hold the colour resolution minus
  // one, so 2 bits set 0x10.
  bytes[10] = static_cast<std::uint8_t>(bytes[10] | (bits - 1) << 4);
  return bytes;
}

TBytes Small(const TBytes& before = {}, const char* version = "GIF89a") {
  // A 2x2 GIF of one frame using all four colours, with optional blocks placed between the screen
  // and the frame.
  return Gif({Screen(2, 2, Four, 2, version), before, GifImage(2, 2, {0, 1, 2, 3}), {0x3B}});
}

QImage Rgb(const QImage& image) {
  return image.convertToFormat(QImage::Format_RGB32);
}

QImage FramePixels(const TGIFImage& image, int index) {
  return Rgb(image.Frames(index)->Bitmap()->Image());
}

// The first frame as Qt's GIF reader sees it.
QImage QtPixels(const TBytes& bytes) {
  // QBuffer reads from data in place, so data must outlive the reader, as it does within this
  // function.
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer, "gif");
  return Rgb(reader.read());
}

// An indexed picture of random pixels over a palette of 2^bits random colours.
QImage Noise(int width, int height, int bits, std::mt19937& random) {
  // Qt's Mono format serves 1 bit; every other depth uses an 8-bit index with a table of only
  // 2^bits entries.
  QImage image(width, height, bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
  QVector<QRgb> table;
  for (int i = 0; i < (1 << bits); ++i)
    table.append(qRgb(static_cast<int>(random() % 256), static_cast<int>(random() % 256), i));
  image.setColorTable(table);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, static_cast<uint>(random() % table.size()));
  return image;
}

} // namespace

TEST(GifWriter, UnchangedPictureIsWrittenBackAsRead) {
  auto file = [](const TBytes& control) {
    return Gif({Screen(2, 2, Four, 2),
                control,
                CommentExtension({"frame"}),
                GifImage(2, 2, {0, 1, 2, 3}),
                CommentExtension({"one", "two"}),
                {0x3B}});
  };
  // Flags 0x09 are disposal 2 plus the transparency bit; saving the unchanged image must reproduce
  // every byte, comments included.
  const TBytes read = file(GraphicControl(0x09, 7, 0));
  TGIFImage image;
  Load(image, read);
  EXPECT_EQ(Saved(image), read);

  // The graphic control follows the fields; the rest stays as read.
  TGIFFrame* frame = image.Frames(0);
  frame->AnimateInterval = 150;
  frame->Disposal = 1;
  frame->TransparentColor = clNone;
  // Disposal 1 in bits 2 to 4 gives 0x04, no transparent colour clears bit 0, and 150 milliseconds
  // become 15 hundredths.
  EXPECT_EQ(Saved(image), file(GraphicControl(0x04, 15, 0)));
}

TEST(GifWriter, FieldsBecomeTheirBlocks) {
  // The application extension that announces looping; each loop case checks for its presence or
  // absence.
  const TBytes loop = Gif({{0x21, 0xFF, 0x0B}, Text("NETSCAPE2.0")});
  const TBytes two =
      Gif({Screen(2, 2, Four, 2), GifImage(2, 2, {0, 1, 2, 3}), GifImage(2, 2, {3, 2, 1, 0}), {0x3B}});
  struct Case {
    const char* Name;
    TBytes Source;
    std::function<void(TGIFImage&)> Change;
    TBytes Part;
    bool Written;
  } cases[] = {
      {"one frame does not loop", Small(), [](TGIFImage& i) { i.Looping = true; }, loop, false},
      {"two frames loop, 0 times more", two,
       [](TGIFImage& i) {
         i.Looping = true;
         // With two frames, looping is written even for a repeat count of 0.
         i.RepeatCount = 0;
       },
       Gif({loop, {3, 1, 0, 0, 0}}), true},
      {"the count low byte first", two,
       [](TGIFImage& i) {
         i.Looping = true;
         // 300 is 1 x 256 + 44, so after the sub-block length 3 and id 1 the count is stored as 44
         // then 1.
         i.RepeatCount = 300;
       },
       Gif({loop, {3, 1, 44, 1, 0}}), true},
      {"no field to say, no graphic control", Small(), [](TGIFImage&) {}, {0x21, 0xF9}, false},
      {"delay in hundredths", Small(), [](TGIFImage& i) { i.Frames(0)->AnimateInterval = 150; },
       GraphicControl(0x00, 15, 0), true},
      {"transparent colour by its index", Small(),
       [](TGIFImage& i) { i.Frames(0)->TransparentColor = clWhite; }, GraphicControl(0x01, 0, 3), true},
      {"a colour not in the table", Small(), [](TGIFImage& i) { i.Frames(0)->TransparentColor = 0x123456; },
       GraphicControl(0x00, 0, 0), true},
      {"disposal", Small(), [](TGIFImage& i) { i.Frames(0)->Disposal = 2; }, GraphicControl(0x08, 0, 0),
       true},
      {"a frame comment without lines is dropped",
       Small(CommentExtension({})),
       [](TGIFImage&) {},
       {0x21, 0xFE},
       false},
      {"a long comment line cut, an empty one skipped", Small(),
       [](TGIFImage& i) {
         // The empty line writes no sub-block, and the 300-character line is cut to 255, the most
         // one length byte can state. The expected bytes end with the comment's terminator 0 and
         // the trailer 0x3B.
         i.Data()->Comment = {"", std::string(300, 'c'), "ab"};
       },
       Gif({{0x21, 0xFE, 0xFF}, Text(std::string(255, 'c')), {2, 'a', 'b', 0, 0x3B}}), true},
      {"87a stays", Small({}, "GIF87a"), [](TGIFImage&) {}, Text("GIF87a"), true},
      {"a frame's extension needs 89a", Small({}, "GIF87a"),
       [](TGIFImage& i) { i.Frames(0)->AnimateInterval = 10; }, Text("GIF89a"), true},
      {"a comment needs 89a", Small({}, "GIF87a"), [](TGIFImage& i) { i.Data()->Comment = {"x"}; },
       Text("GIF89a"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage image;
    Load(image, c.Source);
    c.Change(image);
    // Written says whether Part must appear or must be absent, so one table checks blocks that are
    // written and blocks that are left out.
    EXPECT_EQ(Contains(Saved(image), c.Part), c.Written);
  }
}

TEST(GifWriter, BitmapsAreEncodedAtTheirDepth) {
  std::mt19937 random(7);
  QImage trueColour(30, 20, QImage::Format_RGB32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      trueColour.setPixel(x, y, qRgb(x * 8, y * 12, (x * y) % 256));
  struct Case {
    const char* Name;
    QImage Picture;
    int PixelFormat; // of the bitmap
    int MinimumCodeSize;
  } cases[] = {
      {"1 bit", Noise(19, 7, 1, random), 1, 2},
      {"4 bits", Noise(19, 7, 4, random), 2, 4},
      {"8 bits", Noise(19, 7, 8, random), 3, 8},
      {"true colour, reduced", trueColour, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap bitmap(c.Picture);
    bitmap.SetPixelFormat(c.PixelFormat);
    TGIFImage image;
    image.AddFrame(&bitmap);
    const TBytes bytes = Saved(image);
    // ImageData begins with the minimum code size, which GIF never sets below 2, so the 1-bit case
    // expects 2.
    EXPECT_EQ(image.Frames(0)->Image()->ImageData.Memory()[0], c.MinimumCodeSize);
    EXPECT_FALSE(image.Frames(0)->LocalColors);

    TGIFImage read;
    Load(read, bytes);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(FramePixels(read, 0), QtPixels(bytes));
    // A reduced true-colour picture can't match its source, so only the two readers' agreement is
    // checked.
    if (c.PixelFormat != 6) {
      EXPECT_EQ(FramePixels(read, 0), Rgb(c.Picture));
    }
  }
}

TEST(GifWriter, GrayscaleFrameIsWrittenInGreys) {
  QImage colours(4, 1, QImage::Format_RGB32);
  const QRgb pure[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
  for (int x = 0; x < 4; ++x)
    colours.setPixel(x, 0, pure[x]);
  TBitmap bitmap(colours);
  TGIFImage image;
  image.AddFrame(&bitmap);
  image.Frames(0)->Grayscale = true;
  TGIFImage read;
  Load(read, Saved(image));
  const QImage greys = FramePixels(read, 0);
  // Each pure colour maps to a different grey, so red, green and blue are weighed unequally; white
  // stays 255.
  const int expected[] = {76, 149, 28, 255};
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(greys.pixel(x, 0), qRgb(expected[x], expected[x], expected[x])) << x;
}

TEST(GifWriter, FramesAfterTheFirstKeepTheirOwnColours) {
  std::mt19937 random(11);
  TBitmap first(Noise(8, 6, 4, random)), second(Noise(5, 9, 8, random));
  TGIFImage image;
  image.AddFrame(&first);
  image.AddFrame(&second);
  // The second frame, at Left 4 and 5 pixels wide, ends at x = 9, so the screen becomes 9 wide and
  // max(6, 9) = 9 high.
  image.Frames(1)->Left = 4;
  const TBytes bytes = Saved(image);
  EXPECT_FALSE(image.Frames(0)->LocalColors);
  EXPECT_TRUE(image.Frames(1)->LocalColors);
  EXPECT_EQ(image.Data()->ColorMap.Count, 256u);

  TGIFImage read;
  Load(read, bytes);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.ScreenWidth, 9);
  EXPECT_EQ(read.ScreenHeight, 9);
  EXPECT_TRUE(read.Frames(1)->LocalColors);
  EXPECT_EQ(FramePixels(read, 0), Rgb(first.Image()));
  EXPECT_EQ(FramePixels(read, 1), Rgb(second.Image()));
}

// Pictures of every size from a few pixels up to several table restarts,
// read back by our reader and by Qt's: the code size of each code, the end
// code's included, must be the one the readers expect.
TEST(GifWriter, PicturesReadBackAsWritten) {
  std::mt19937 random(3);
  std::vector<QImage> pictures;
  // Widths 1 to 120 with heights cycling through 1 to 3 end the data at many points relative to
  // the code-size changes.
  for (int width = 1; width <= 120; ++width)
    pictures.push_back(Noise(width, 1 + width % 3, 1, random));
  for (int bits : {1, 4, 8}) {
    pictures.push_back(Noise(29, 31, bits, random));
    pictures.push_back(Noise(300, 200, bits, random));
  }
  for (const QImage& picture : pictures) {
    SCOPED_TRACE(std::to_string(picture.width()) + " x " + std::to_string(picture.height()) + ", " +
                 std::to_string(picture.depth()) + " bits");
    TBitmap bitmap(picture);
    TGIFImage image;
    image.AddFrame(&bitmap);
    const TBytes bytes = Saved(image);
    TGIFImage read;
    // Loading must not throw; MessageOf gives "no exception" when the call returns normally.
    ASSERT_EQ(MessageOf<Exception>([&] { Load(read, bytes); }), "no exception");
    EXPECT_FALSE(read.Frames(0)->Corrupted);
    EXPECT_EQ(FramePixels(read, 0), Rgb(picture));
    EXPECT_EQ(QtPixels(bytes), Rgb(picture));
  }
}

// A frame read from a file that ends inside its data keeps its whole
// sub-blocks and no terminator. Written out, its data is ended, so that what
// follows it (a frame added since, the picture's comment) reads back, by our
// reader and by Qt's.
TEST(GifWriter, AFrameCutShortIsWrittenWithItsSubBlocksEnded) {
  // The whole picture is in the first sub-block.
  TBytes whole = Gif({Screen(2, 2, Four, 2), GifImage(2, 2, {0, 1, 2, 3})});
  // The file now ends just after the image data's last whole sub-block, without its zero
  // terminator or the trailer.
  whole.pop_back(); // the terminator
  TBytes cutInABlock = whole;
  // A sub-block announcing 9 bytes with only 2 present leaves the stream ending inside it.
  cutInABlock.insert(cutInABlock.end(), {9, 1, 2});
  const std::pair<const char*, TBytes> cases[] = {{"after a whole sub-block", whole},
                                                  {"inside a sub-block", cutInABlock}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TGIFImage image;
    Load(image, bytes);
    ASSERT_EQ(image.Count(), 1);
    QImage added(3, 1, QImage::Format_RGB32);
    added.fill(qRgb(10, 20, 30));
    TBitmap bitmap(added);
    image.AddFrame(&bitmap);
    // The comment is written after both frames, so it reads back only if the cut frame's data was
    // ended on writing.
    image.Data()->Comment = {"after the cut"};

    const TBytes written = Saved(image);
    TGIFImage read;
    Load(read, written);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(FramePixels(read, 0), FramePixels(image, 0));
    EXPECT_EQ(FramePixels(read, 1), Rgb(added));
    EXPECT_EQ(read.Data()->Comment, std::vector<std::string>{"after the cut"});

    QByteArray data(reinterpret_cast<const char*>(written.data()), static_cast<qsizetype>(written.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "gif");
    std::vector<QImage> frames;
    for (QImage frame; reader.read(&frame);)
      frames.push_back(Rgb(frame));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].pixel(0, 0), qRgb(10, 20, 30));
  }
}

TEST(GifWriter, AnimationReadsBackWithItsFields) {
  std::mt19937 random(5);
  const std::vector<int> rows = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<std::uint32_t> greys;
  for (int i = 0; i < 16; ++i)
    greys.push_back(static_cast<std::uint32_t>(i * 0x111111));
  // An interlaced frame as read, and a frame made from a bitmap.
  TGIFImage image;
  // Sixteen greys of i x 0x111111 form a 4-bit table; flag 0x40 in the image descriptor marks the
  // frame as interlaced.
  Load(image, Gif({Screen(1, 10, greys, 4), GifImage(1, 10, rows, 4, 0x40), {0x3B}}));
  TBitmap bitmap(Noise(1, 10, 8, random));
  image.AddFrame(&bitmap);
  image.Looping = true;
  image.RepeatCount = 3;
  image.Frames(0)->AnimateInterval = 100;
  image.Frames(1)->AnimateInterval = 250;
  const QRgb see = bitmap.Image().pixel(0, 4);
  // TColor keeps red in the low byte, then green, then blue, the reverse of QRgb's order.
  const TColor seeThrough = static_cast<TColor>(qRed(see) | qGreen(see) << 8 | qBlue(see) << 16);
  image.Frames(1)->TransparentColor = seeThrough;
  image.Frames(1)->Disposal = 2;
  image.Data()->Comment = {"made", "here"};
  TMemoryStream stream;
  // WriteData and ReadData share one stream, and reading must stop exactly at its end.
  image.WriteData(stream);

  stream.SetPosition(0);
  TGIFImage read;
  read.ReadData(stream);
  EXPECT_EQ(stream.Position(), stream.Size());
  ASSERT_EQ(read.Count(), 2);
  EXPECT_TRUE(read.Frames(0)->Interlaced);
  EXPECT_FALSE(read.Frames(1)->Interlaced);
  EXPECT_EQ(FramePixels(read, 0), FramePixels(image, 0));
  EXPECT_EQ(FramePixels(read, 1), Rgb(bitmap.Image()));
  EXPECT_TRUE(read.Looping);
  EXPECT_EQ(read.RepeatCount, 3);
  EXPECT_EQ(read.Frames(0)->AnimateInterval, 100);
  EXPECT_EQ(read.Frames(1)->AnimateInterval, 250);
  EXPECT_EQ(read.Frames(1)->Disposal, 2);
  EXPECT_EQ(read.Frames(1)->TransparentColor, seeThrough);
  EXPECT_EQ(read.Data()->Comment, (std::vector<std::string>{"made", "here"}));
}

TEST(GifWriter, FailureLeavesTheTargetAsItWas) {
  TGIFImage empty;
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { Saved(empty); }), "No GIF Data to write");

  TGIFImage image;
  Load(image, Small());
  TBitmap none;
  // A frame from an empty bitmap makes the save fail with the same message as an empty image.
  image.AddFrame(&none);
  TMemoryStream target;
  target.WriteBuffer("xyz", 3);
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { image.SaveToStream(target); }), "No GIF Data to write");
  // The target still holds only its earlier three bytes.
  EXPECT_EQ(BytesOf(target), Text("xyz"));

  TGIFImage odd;
  Load(odd, Small());
  // A table of 3 entries can't be stated in GIF's power-of-two size field, so writing stops with
  // its own message.
  odd.Data()->ColorMap.Count = 3;
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { odd.WriteData(target); }),
            "Wrong number of colors; must be a power of 2");
  EXPECT_EQ(BytesOf(target), Text("xyz"));
}

TEST(GifWriter, EncodingReportsProgress) {
  std::mt19937 random(9);
  TBitmap bitmap(Noise(10, 40, 8, random));
  TGIFImage image;
  image.AddFrame(&bitmap);
  std::vector<std::pair<TProgressStage, int>> reports;
  image.OnProgress = [&](TProgressStage stage, int percent, const std::string&) {
    reports.emplace_back(stage, percent);
  };
  Saved(image);
  // Starting and ending reports surround 40 running ones; the first running report already reads 2
  // percent and the fortieth 100.
  ASSERT_EQ(reports.size(), 42u);
  EXPECT_EQ(reports.front(), std::pair(psStarting, 0));
  EXPECT_EQ(reports[1], std::pair(psRunning, 2));
  EXPECT_EQ(reports[40], std::pair(psRunning, 100));
  EXPECT_EQ(reports.back(), std::pair(psEnding, 100));
}
