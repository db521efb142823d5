/*
 * Tests conversion of a TBitmap into a device-independent bitmap file in memory at a chosen format
 * and colour-reduction method, by reading the file's header and palette and decoding it back with
 * ReadDib. Row builds a one-row picture of given colours, optionally converted to another Qt
 * format. Convert runs BitmapToDIBStream, checks that the returned stream is rewound, and keeps
 * both the bytes and the decoded image. TResult reads fields at fixed offsets of the BMP layout:
 * after the 14-byte file header and a 40-byte info header, the bit count sits at 28, the
 * colours-used count at 46 and the colour table at 54. Later tests cover ReduceColorsStream and
 * the error paths.
 */
#include "framework/base/Screen.h"
#include "framework/gui/DibFile.h"
#include "tests/support/MessageOf.h"
#include "tests/support/Scripted.h"
#include "ui/MvGraph.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <array>

namespace {

// A one-row picture of the given colours.
std::unique_ptr<TBitmap> Row(const std::vector<QRgb>& colours, QImage::Format format = QImage::Format_RGB32) {
  // The image starts as RGB32 so setPixel takes colours directly; the conversion to format comes
  // last.
  QImage image(static_cast<int>(colours.size()), 1, QImage::Format_RGB32);
  for (int x = 0; x < image.width(); ++x) image.setPixel(x, 0, colours[x]);
  return std::make_unique<TBitmap>(image.convertToFormat(format));
}

struct TResult {
  std::vector<std::uint8_t> File;
  QImage Image; // as read back

  std::uint32_t U32(std::size_t at) const { return qFromLittleEndian<std::uint32_t>(File.data() + at); }
  int Bits() const { return File[28]; }
  // Zero here means the table has the full 2^bits entries.
  std::uint32_t ColorsUsed() const { return U32(46); }
  // Blue, green, red, reserved of one colour table entry.
  std::array<int, 4> Entry(int i) const {
    const std::uint8_t* e = File.data() + 54 + 4 * i;
    return {e[0], e[1], e[2], e[3]};
  }
  // The pixel's palette index in the decoded image, which Entry turns into a colour.
  int Index(int x) const { return Image.pixelIndex(x, 0); }
};

TResult Convert(const TBitmap& bitmap, int format, TReductionMethod method) {
  std::unique_ptr<TMemoryStream> stream = BitmapToDIBStream(bitmap, format, method);
  EXPECT_EQ(stream->Position(), 0);
  TResult result;
  result.File.assign(stream->Memory(), stream->Memory() + stream->Size());
  result.Image = ReadDib(result.File.data(), result.File.size()).Image;
  return result;
}

} // namespace

TEST(MvGraph, GrayscaleWeighsRedGreenAndBlueEvenForAnEightBitPicture) {
  const std::vector<QRgb> colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_Indexed8}) {
    const auto bitmap = Row(colours, format);
    // An RGB32 source and an 8-bit indexed one must give the same grey indices.
    const TResult result = Convert(*bitmap, 3, rmGrayscale);
    ASSERT_EQ(result.Bits(), 8);
    EXPECT_EQ(result.ColorsUsed(), 0u);
    EXPECT_EQ(result.Index(0), 76);
    EXPECT_EQ(result.Index(1), 149);
    EXPECT_EQ(result.Index(2), 28);
    EXPECT_EQ(result.Index(3), 255);
    // Entry i is grey i, so a pixel's index is its grey level.
    for (int i : {0, 77, 255}) EXPECT_EQ(result.Entry(i), (std::array<int, 4>{i, i, i, 0}));
  }
}

TEST(MvGraph, MedianCutOfOneColourGivesOneBoxOfItsCell) {
  struct TCase {
    QRgb colour;
    std::array<int, 4> entry; // blue, green, red, 0
  };
  const TCase cases[] = {
      {qRgb(0x37, 0xA2, 0xF1), {255, 175, 63, 0}},
      {qRgb(0x1F, 0x05, 0x00), {15, 15, 31, 0}},
      {qRgb(0x0F, 0x0F, 0x0F), {0, 0, 0, 0}}, // every component at most 16
  };
  for (const TCase& c : cases) {
    const TResult result = Convert(*Row(std::vector<QRgb>(5, c.colour)), 3, rmMedianCut);
    // The table is declared at 256 entries though only entry 0 is used; the rest stay zero.
    EXPECT_EQ(result.ColorsUsed(), 256u);
    EXPECT_EQ(result.Entry(0), c.entry);
    for (int i = 1; i < 256; ++i) ASSERT_EQ(result.Entry(i), (std::array<int, 4>{0, 0, 0, 0})) << i;
    for (int x = 0; x < 5; ++x) EXPECT_EQ(result.Index(x), 0);
  }
}

TEST(MvGraph, MedianCutSplitsTwoColoursIntoTwoBoxes) {
  std::vector<QRgb> colours(6, qRgb(0xF0, 0x20, 0x20));
  colours.insert(colours.end(), 2, qRgb(0x20, 0x20, 0xF0));
  const TResult result = Convert(*Row(colours), 3, rmMedianCut);
  // Six reddish and two bluish pixels must land in different boxes.
  EXPECT_NE(result.Index(0), result.Index(7));
  auto entryOf = [&](int x) { return result.Entry(result.Index(x)); };
  EXPECT_EQ(entryOf(0), (std::array<int, 4>{47, 47, 255, 0}));
  EXPECT_EQ(entryOf(7), (std::array<int, 4>{255, 47, 47, 0}));
}

// The 256 most frequent colours (three pixels each) keep their exact values;
// 44 rarer ones, each next to one of them, map to it.
TEST(MvGraph, HistogramKeepsTheMostFrequentColoursAndMapsTheOthersToTheNearest) {
  std::vector<QRgb> colours;
  for (int copy = 0; copy < 3; ++copy)
    for (int i = 0; i < 256; ++i) colours.push_back(qRgb(i, 255 - i, 0));
  // Each rare colour has blue 3 and the red and green of a frequent colour with blue 0, which
  // makes that colour its nearest; i * 5 stays within 215.
  for (int i = 0; i < 44; ++i) colours.push_back(qRgb(i * 5, 255 - i * 5, 3));
  const TResult result = Convert(*Row(colours), 3, rmHistogram);
  // 300 distinct colours fill the table, so colours-used is 0.
  EXPECT_EQ(result.ColorsUsed(), 0u);
  for (std::size_t x = 0; x < colours.size(); ++x) {
    const QRgb expected = x < 3 * 256 ? colours[x] : qRgb(qRed(colours[x]), qGreen(colours[x]), 0);
    const std::array<int, 4> entry = result.Entry(result.Index(static_cast<int>(x)));
    ASSERT_EQ(qRgb(entry[2], entry[1], entry[0]), expected) << x;
  }
}

// Past 2049 distinct colours the counting starts again with one more bit of
// blue, red, then green dropped. The heavy colour (1, 1, 1) takes palette
// entry 0, showing which bits are left.
TEST(MvGraph, HistogramPastItsSizeDropsBitsOfBlueRedThenGreen) {
  struct TCase {
    int reds, greens, blues; // every combination below these
    std::vector<QRgb> extra;
    std::array<int, 4> entry0;
  };
  const TCase cases[] = {
      {8, 16, 16, {qRgb(200, 0, 0)}, {1, 1, 1, 0}},                  // 2049 colours
      {8, 16, 16, {qRgb(200, 0, 0), qRgb(201, 0, 0)}, {0, 1, 1, 0}}, // 2050: blue
      {16, 16, 32, {}, {0, 1, 0, 0}},                                // blue, red
      {32, 32, 32, {}, {0, 0, 0, 0}},                                // blue, red, green, blue
  };
  for (const TCase& c : cases) {
    // Two hundred pixels of (1, 1, 1) make it the most frequent colour, so it takes entry 0.
    std::vector<QRgb> colours(200, qRgb(1, 1, 1));
    // 8 x 16 x 16 = 2048 combinations include (1, 1, 1); one extra red makes 2049 distinct colours
    // and two make 2050, which already drops a bit. The larger cases give 8192 and 32768 colours.
    for (int b = 0; b < c.blues; ++b)
      for (int g = 0; g < c.greens; ++g)
        for (int r = 0; r < c.reds; ++r) colours.push_back(qRgb(r, g, b));
    colours.insert(colours.end(), c.extra.begin(), c.extra.end());
    const TResult result = Convert(*Row(colours), 3, rmHistogram);
    // Once blue's low bit goes, (1, 1, 1) reads as blue 0; once red's goes too, only green 1 is
    // left.
    EXPECT_EQ(result.Entry(0), c.entry0) << c.reds << "x" << c.greens << "x" << c.blues << "+" << c.extra.size();
  }
  // The last case's blue lost two bits: no entry keeps the second.
  std::vector<QRgb> colours;
  for (int b = 0; b < 32; ++b)
    for (int g = 0; g < 32; ++g)
      for (int r = 0; r < 32; ++r) colours.push_back(qRgb(r, g, b));
  const TResult result = Convert(*Row(colours), 3, rmHistogram);
  for (int i = 0; i < 256; ++i) {
    // Two bits of blue and one each of green and red are zero in every entry.
    EXPECT_EQ(result.Entry(i)[0] & 3, 0) << i;
    EXPECT_EQ(result.Entry(i)[1] & 1, 0) << i;
    EXPECT_EQ(result.Entry(i)[2] & 1, 0) << i;
  }
}

TEST(MvGraph, FixedCubesAndRamps) {
  const QRgb colour = qRgb(130, 140, 200);
  const auto bitmap = Row({colour, qRgb(64, 0, 0), qRgb(200, 100, 40)});
  const std::array<int, 4> grey = {128, 128, 128, 128};

  const TResult cube784 = Convert(*bitmap, 3, rmFixed784);
  EXPECT_EQ(cube784.ColorsUsed(), 224u);
  // 224 entries are 7 reds by 8 greens by 4 blues, indexed red x 32 + green x 4 + blue; (130, 140,
  // 200) falls at red 3, green 4, blue 2, entry 114.
  EXPECT_EQ(cube784.Index(0), 3 * 32 + 4 * 4 + 2);
  EXPECT_EQ(cube784.Index(1), 1 * 32); // 64 lies halfway between 43 and 85
  EXPECT_EQ(cube784.Entry(114), (std::array<int, 4>{170, 146, 128, 0}));
  EXPECT_EQ(cube784.Entry(223), (std::array<int, 4>{255, 255, 255, 0}));
  // Entries 224 to 255 are grey 128, reserved byte included.
  for (int i = 224; i < 256; ++i) EXPECT_EQ(cube784.Entry(i), grey) << i;

  const TResult cube666 = Convert(*bitmap, 3, rmFixed666);
  EXPECT_EQ(cube666.ColorsUsed(), 216u);
  // Six levels per component, 51 apart: 130 and 140 round to level 3 and 200 to 4, giving entry
  // 130 with 153, 153, 204.
  EXPECT_EQ(cube666.Index(0), (3 * 6 + 3) * 6 + 4);
  EXPECT_EQ(cube666.Entry(130), (std::array<int, 4>{204, 153, 153, 0}));
  EXPECT_EQ(cube666.Entry(215), (std::array<int, 4>{255, 255, 255, 0}));
  for (int i = 216; i < 256; ++i) EXPECT_EQ(cube666.Entry(i), grey) << i;

  const TResult ramps = Convert(*bitmap, 3, rmComponentRamps);
  EXPECT_EQ(ramps.ColorsUsed(), 0u);
  // x + y = 0, 1 and 2 keep red, green and blue, reduced to 6 bits and placed in the ramps
  // starting at 0, 64 and 128.
  EXPECT_EQ(ramps.Index(0), 130 >> 2);        // red at x + y = 0
  EXPECT_EQ(ramps.Index(1), 64);              // green of (64, 0, 0)
  EXPECT_EQ(ramps.Index(2), (40 >> 2) + 128); // blue at x + y = 2
  const std::array<std::array<int, 4>, 7> entries = {{
      {0, 0, 4, 0},   // 1: red 4
      {0, 0, 252, 0}, // 63
      {0, 0, 0, 0},   // 64: red 256 stored as 0, green 0
      {0, 4, 0, 0},   // 65
      {0, 0, 0, 0},   // 128: green 256, blue 0
      {252, 0, 0, 0}, // 191
      {0, 0, 0, 0},   // 192: blue 256
  }};
  const int at[] = {1, 63, 64, 65, 128, 191, 192};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ramps.Entry(at[i]), entries[i]) << at[i];
  // Entries past the blue ramp stay zero.
  for (int i = 193; i < 256; ++i) EXPECT_EQ(ramps.Entry(i), (std::array<int, 4>{0, 0, 0, 0})) << i;
}

TEST(MvGraph, ReduceColorsStreamPicksTheFormatByColourCount) {
  const auto bitmap = Row({qRgb(10, 20, 30), qRgb(250, 250, 250), qRgb(0, 0, 0)});
  // Up to 2 colours give 1 bit, up to 16 give 4, up to 256 give 8, and more give 24.
  const std::pair<int, int> cases[] = {{2, 1}, {16, 4}, {17, 8}, {256, 8}, {257, 24}, {1 << 24, 24}};
  for (const auto& [colours, bits] : cases) {
    std::unique_ptr<TMemoryStream> stream = ReduceColorsStream(*bitmap, colours);
    ASSERT_GT(stream->Size(), 54);
    EXPECT_EQ(stream->Memory()[28], bits) << colours;
    const TDibImage back = ReadDib(stream->Memory(), static_cast<std::size_t>(stream->Size()));
    EXPECT_EQ(back.Image.width(), 3) << colours;
  }
  // The bitmap's own format is the bitmap's own file.
  TMemoryStream own;
  bitmap->SaveToStream(own);
  // Format 6 with rmHistogram returns the bitmap's own saved file unchanged.
  const std::unique_ptr<TMemoryStream> same = BitmapToDIBStream(*bitmap, 6, rmHistogram);
  EXPECT_EQ(std::vector<std::uint8_t>(same->Memory(), same->Memory() + same->Size()),
            std::vector<std::uint8_t>(own.Memory(), own.Memory() + own.Size()));
}

TEST(MvGraph, AnUnsupportedFormatIsNotImplementedAndAnEmptyBitmapNotValid) {
  const auto bitmap = Row({qRgb(1, 2, 3)});
  TScriptedMessages messages;
  messages.Answer(mrOk);
  Screen().SetCursor(crHourGlass);
  // Format 4 shows an information box, which the script answers OK, and then aborts.
  EXPECT_EQ(MessageOf<EAbort>([&] { BitmapToDIBStream(*bitmap, 4, rmHistogram); }), "Operation aborted");
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].Text, "Function not yet implemented");
  EXPECT_EQ(messages.Shown[0].Kind, mtInformation);
  EXPECT_EQ(messages.Shown[0].Buttons, mbOK);
  // The hourglass set beforehand is back to the default cursor after the abort.
  EXPECT_EQ(Screen().Cursor(), crDefault);

  const TBitmap empty;
  // Both entry points reject an empty bitmap with the same message.
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { BitmapToDIBStream(empty, 3, rmHistogram); }), "Bitmap image is not valid");
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { ReduceColorsStream(empty, 16); }), "Bitmap image is not valid");
}
