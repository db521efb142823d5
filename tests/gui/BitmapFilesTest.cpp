/*
 * Tests TBitmap's reading and writing of BMP files byte by byte. The helpers save a bitmap into a
 * memory stream and copy out its bytes, load bytes into a bitmap, and read little-endian 32-bit
 * fields. Pattern builds small images in which neighbouring pixels differ. The tests check header
 * fields, colour tables, row padding and bottom-up row order at 1, 4, 8 and 24 bits per pixel.
 * They also check that a round trip reproduces the same bytes, that truncated or oversized files
 * are refused with the bitmap left empty, and that switching pixel formats behaves as expected.
 */
#include "framework/base/GraphicErrors.h"
#include "framework/gui/Graphics.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint32_t U32At(const std::vector<std::uint8_t>& file, std::size_t at) {
  // The byte at 'at' is the lowest. The last byte is widened to uint32 before the 24-bit shift, so
  // a top byte of 255 does not overflow a signed int.
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
}

std::vector<std::uint8_t> Saved(const TBitmap& bitmap) {
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  // This copies the Size bytes that start at Memory.
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

void Load(TBitmap& bitmap, const std::vector<std::uint8_t>& file) {
  TMemoryStream stream;
  stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  // The stream is rewound so that LoadFromStream reads from the first byte written.
  stream.SetPosition(0);
  bitmap.LoadFromStream(stream);
}

// A picture of `width` x 3 pixels whose every pixel differs from its
// neighbours, at the given pixel format; indexed ones use as many colours as
// their format holds, so the whole colour table is exercised.
std::unique_ptr<TBitmap> Pattern(int width, int format) {
  // Colour-table size per format code: 1 gives 2 colours, 2 gives 16, and any other code gives
  // 256.
  const int colours = format == 1 ? 2 : format == 2 ? 16 : 256;
  QImage image;
  // Format 6 is 24-bit, so each pixel gets a direct RGB value built from x and y.
  if (format == 6) {
    image = QImage(width, 3, QImage::Format_BGR888);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(10 + 40 * x, 20 + 70 * y, 3 * x + y));
  } else {
    // Formats 1, 2 and 3 use an indexed image; format 2 is built at 8 bits and narrowed to 4 bits
    // below.
    image = QImage(width, 3, format == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < colours; ++i) table.append(qRgb(i, 255 - i, (i * 7) % 256));
    image.setColorTable(table);
    // Each pixel's index is (x + 2y + xy) mod colours; for example, x=1, y=2 gives 7, which is 1
    // with 2 colours.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, y, static_cast<uint>((x + 2 * y + x * y) % colours));
  }
  auto bitmap = std::make_unique<TBitmap>(image);
  // Qt has no 4-bit indexed image format here, so the bitmap's pixel format is set to 2 after
  // construction.
  if (format == 2) bitmap->SetPixelFormat(2);
  return bitmap;
}

} // namespace

// Widths 1 to 5 at every bit count cover each way a row is padded to 32
// bits and each place a pixel can take in a byte.
TEST(BitmapFiles, WrittenAndReadBackAtEveryBitCountAndWidth) {
  struct TFormat {
    int format, bits, colours;
    // Each row is width times bits, rounded up to a multiple of 4 bytes; for example, 24 bits at
    // width 3 is 9 bytes, padded to 12.
    int rowSizes[5]; // widths 1..5
  };
  const TFormat formats[] = {
      {1, 1, 2, {4, 4, 4, 4, 4}},
      {2, 4, 16, {4, 4, 4, 4, 4}},
      {3, 8, 256, {4, 4, 4, 4, 8}},
      {6, 24, 0, {4, 8, 12, 12, 16}},
  };
  for (const TFormat& f : formats)
    for (int width = 1; width <= 5; ++width) {
      SCOPED_TRACE("format " + std::to_string(f.format) + ", width " + std::to_string(width));
      const auto original = Pattern(width, f.format);
      ASSERT_EQ(original->PixelFormat(), f.format);
      const std::vector<std::uint8_t> file = Saved(*original);
      // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
      // colour entry; at 8 bits that is 14+40+1024 = 1078.
      const std::uint32_t pixels = 14 + 40 + 4 * f.colours;
      const int rowSize = f.rowSizes[width - 1];
      // The file holds exactly the headers, the colour table and 3 padded rows, with nothing after
      // them.
      ASSERT_EQ(file.size(), pixels + 3 * rowSize);
      EXPECT_EQ(file[0], 'B');
      EXPECT_EQ(file[1], 'M');
      EXPECT_EQ(U32At(file, 2), file.size());
      EXPECT_EQ(U32At(file, 10), pixels);
      EXPECT_EQ(U32At(file, 14), 40u);
      EXPECT_EQ(U32At(file, 18), static_cast<std::uint32_t>(width));
      EXPECT_EQ(U32At(file, 22), 3u); // positive: bottom-up
      // The planes field is 1.
      EXPECT_EQ(file[26] | file[27] << 8, 1);
      EXPECT_EQ(file[28] | file[29] << 8, f.bits);
      // The compression field is zero, meaning uncompressed rows.
      EXPECT_EQ(U32At(file, 30), 0u);
      // The image-size field counts the 3 padded rows.
      EXPECT_EQ(U32At(file, 34), static_cast<std::uint32_t>(3 * rowSize));
      const QImage& image = original->Image();
      for (int i = 0; i < f.colours; ++i) {
        const QRgb colour = image.color(i);
        // Each table entry is stored as blue, green, red, then a zero byte.
        EXPECT_EQ(file[54 + 4 * i], qBlue(colour));
        EXPECT_EQ(file[55 + 4 * i], qGreen(colour));
        EXPECT_EQ(file[56 + 4 * i], qRed(colour));
        EXPECT_EQ(file[57 + 4 * i], 0);
      }
      // The first row stored is the picture's bottom row; its first pixel
      // leads the row.
      const int first = f.bits < 8 ? file[pixels] >> (8 - f.bits) : file[pixels];
      EXPECT_EQ(first, f.bits == 24 ? qBlue(image.pixel(0, 2)) : image.pixelIndex(0, 2));
      // Padding past the last pixel of each row is zero.
      const int used = (width * f.bits + 7) / 8;
      for (int row = 0; row < 3; ++row)
        for (int at = used; at < rowSize; ++at) EXPECT_EQ(file[pixels + row * rowSize + at], 0) << row << "," << at;

      TBitmap back;
      Load(back, file);
      EXPECT_EQ(back.PixelFormat(), f.format);
      ASSERT_EQ(back.Width(), width);
      ASSERT_EQ(back.Height(), 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) EXPECT_EQ(back.Image().pixel(x, y), image.pixel(x, y)) << x << "," << y;
      // Saving the loaded bitmap must reproduce the original file exactly.
      EXPECT_EQ(Saved(back), file);
    }
}

// The sizes a file states are checked against the bytes it has before any
// pixel memory is taken.
TEST(BitmapFiles, AFileShorterThanItsHeadersSayIsRefused) {
  // At width 5 and 8 bits the file is the 1078-byte offset plus 3 rows of 8 bytes, 1102 bytes in
  // all.
  const std::vector<std::uint8_t> file = Saved(*Pattern(5, 3));
  auto withRows = [&](std::uint32_t rows) {
    std::vector<std::uint8_t> changed = file;
    // This copies the new height into the field at offset 22, in the host's byte order.
    std::memcpy(changed.data() + 22, &rows, 4);
    return changed;
  };
  auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(file.begin(), file.begin() + size); };
  // Each case either cuts the file inside a header or the table, or keeps the headers but claims
  // more rows than the bytes present hold.
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"a row cut short", cut(file.size() - 1)},
      {"no rows", cut(14 + 40 + 1024)},
      {"a colour table cut short", cut(14 + 40 + 100)},
      {"an information header cut short", cut(30)},
      {"nothing", {}},
      {"one row more than present", withRows(4)},
      {"two billion rows", withRows(0x7FFFFFFF)},
  };
  for (const auto& [name, bytes] : cases) {
    TBitmap bitmap;
    // Loading must throw EInvalidGraphic with this message and leave the bitmap empty.
    EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { Load(bitmap, bytes); }), "Bitmap image is not valid") << name;
    EXPECT_TRUE(bitmap.Empty()) << name;
  }
}

TEST(BitmapFiles, PixelFormatMonochromeAndTransparentColor) {
  TBitmap bitmap;
  bitmap.SetSize(4, 2);
  // SetSize alone yields format 6, which is 24-bit.
  EXPECT_EQ(bitmap.PixelFormat(), 6);
  bitmap.Canvas().FillRect(QRect(0, 0, 2, 2), Qt::black);
  // With the left half filled black, TransparentColor reports black.
  EXPECT_EQ(bitmap.TransparentColor(), qRgb(0, 0, 0));
  bitmap.SetMonochrome(true);
  EXPECT_EQ(bitmap.PixelFormat(), 1);
  EXPECT_EQ(bitmap.Palette().size(), 2);
  // Pixel (3,1) was never filled and reads as white after the conversion to two colours.
  EXPECT_EQ(bitmap.Image().pixel(3, 1), qRgb(255, 255, 255));
  bitmap.SetMonochrome(false);
  EXPECT_EQ(bitmap.PixelFormat(), 6);
  // Leaving monochrome returns the bitmap to 24-bit with no palette.
  EXPECT_TRUE(bitmap.Palette().isEmpty());
  bitmap.SetTransparentColor(qRgb(255, 255, 255));
  EXPECT_EQ(bitmap.TransparentColor(), qRgb(255, 255, 255));
  // Format 4 is refused with EInvalidGraphicOperation.
  EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { bitmap.SetPixelFormat(4); }), "Invalid pixel format");
}
