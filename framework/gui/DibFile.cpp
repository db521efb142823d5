/*
 * Reads and writes uncompressed bitmap files, converting between raw bytes and QImage. ReadDib
 * checks each header offset and size against the buffer before it creates the image. It then
 * copies each file row into the matching scan line, unpacking 4-bit pixels to one byte each.
 * WriteDib converts the image to the format its bit count needs and lays out headers, colour table
 * and padded rows in one zero-filled buffer. Both use DibRowSize for the padded row length and the
 * file's bottom-up row order.
 */
#include "framework/gui/DibFile.h"

#include "framework/base/GraphicErrors.h"

#include <QtEndian>

#include <cstring>

namespace {

// Every rejected input throws this one exception, so a caller cannot tell which check failed.
[[noreturn]] void NotValid() {
  throw EInvalidGraphic("Bitmap image is not valid");
}

// Header fields are little-endian whatever the host byte order, and these helpers read and write
// them at unaligned offsets.
std::uint32_t U32(const std::uint8_t* p) { return qFromLittleEndian<std::uint32_t>(p); }
std::int32_t I32(const std::uint8_t* p) { return qFromLittleEndian<std::int32_t>(p); }
std::uint16_t U16(const std::uint8_t* p) { return qFromLittleEndian<std::uint16_t>(p); }

void Put32(std::uint8_t* p, std::uint32_t value) { qToLittleEndian(value, p); }
void Put16(std::uint8_t* p, std::uint16_t value) { qToLittleEndian(value, p); }

// Only 1, 4, 8, 24 and 32 bits per pixel are accepted; any other count throws. 4-bit pixels are
// widened to one byte each, so they share the 8-bit format.
QImage::Format FormatFor(int bits) {
  switch (bits) {
  case 1: return QImage::Format_Mono;
  case 4:
  case 8: return QImage::Format_Indexed8;
  case 24: return QImage::Format_BGR888;
  case 32: return QImage::Format_RGB32;
  default: NotValid();
  }
}

} // namespace

// Rounds the row's bits up to whole 32-bit words: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32
// = 2 words, 8 bytes; 3 pixels at 24 bits give (72 + 31) / 32 = 3 words, 12 bytes.
std::int64_t DibRowSize(std::int64_t Width, int Bits) {
  return (Width * Bits + 31) / 32 * 4;
}

TDibImage ReadDib(const std::uint8_t* Data, std::size_t Size) {
  const auto size = static_cast<std::int64_t>(Size);
  // The signature and both fixed-size headers must fit before any field is read.
  if (size < DibFileHeaderSize + DibInfoHeaderSize || Data[0] != 'B' || Data[1] != 'M') NotValid();
  const std::uint8_t* info = Data + DibFileHeaderSize;
  const std::int64_t infoSize = U32(info);
  const std::int64_t width = I32(info + 4);
  const std::int64_t height = I32(info + 8);
  const int bits = U16(info + 14);
  const std::uint32_t compression = U32(info + 16);
  std::int64_t colours = U32(info + 32);
  // The colour table starts after the header's own declared size, so a longer information header
  // is skipped over, but it must still lie inside the data.
  if (infoSize < DibInfoHeaderSize || infoSize > size - DibFileHeaderSize) NotValid();
  // A negative height marks top-down rows. INT32_MIN is refused because its magnitude does not fit
  // the int that QImage is given.
  if (width < 1 || height == 0 || height == INT32_MIN || compression != 0) NotValid();
  const QImage::Format format = FormatFor(bits);
  // A count of 0, or one above 2^bits, means the full table: 8 bits with 0 give 256 entries, 1024
  // bytes.
  if (bits > 8) colours = 0;
  else if (colours == 0 || colours > (1 << bits)) colours = 1 << bits;

  const std::int64_t tableStart = DibFileHeaderSize + infoSize;
  if (colours * 4 > size - tableStart) NotValid();
  const std::int64_t rows = height < 0 ? -height : height;
  const std::int64_t rowSize = DibRowSize(width, bits);
  const std::int64_t pixels = U32(Data + 10);
  // The row check divides instead of multiplying rows by rowSize, so a huge height cannot
  // overflow; 100 bytes after the pixel offset with 12-byte rows allow at most 8 rows.
  if (pixels < tableStart + colours * 4 || pixels > size || rowSize > (size - pixels) / rows) NotValid();

  TDibImage result;
  result.Bits = bits;
  QImage image(static_cast<int>(width), static_cast<int>(rows), format);
  // A null image means Qt could not allocate it, which is reported as an invalid file.
  if (image.isNull()) NotValid();
  if (bits <= 8) {
    // Pixels may name entries past a short table; those are black.
    QVector<QRgb> table(1 << bits, qRgb(0, 0, 0));
    for (std::int64_t i = 0; i < colours; ++i) {
      const std::uint8_t* entry = Data + tableStart + 4 * i;
      table[static_cast<int>(i)] = qRgb(entry[2], entry[1], entry[0]);
    }
    if (bits == 4) table.resize(16);
    image.setColorTable(table);
  }
  for (std::int64_t row = 0; row < rows; ++row) {
    const std::uint8_t* source = Data + pixels + row * rowSize;
    // With a positive height the file's first row is the image's bottom line, so row 0 goes to
    // scan line rows - 1.
    uchar* line = image.scanLine(static_cast<int>(height < 0 ? row : rows - 1 - row));
    if (bits == 4) {
      // The high nibble holds the left pixel: byte 0x3A gives index 3 at x = 0 and 10 at x = 1.
      for (std::int64_t x = 0; x < width; ++x)
        line[x] = (x % 2 == 0) ? source[x / 2] >> 4 : source[x / 2] & 0x0F;
    } else {
      // Only the bytes holding pixels are copied, not the file's padding: 10 pixels at 1 bit take
      // 2 bytes.
      std::memcpy(line, source, static_cast<std::size_t>((width * bits + 7) / 8));
    }
  }
  result.Image = image;
  return result;
}

// Any bit count but 1 and 24 goes through Format_Indexed8, whose conversion picks the colour table
// for a non-indexed image.
std::vector<std::uint8_t> WriteDib(const QImage& Image, int Bits) {
  QImage image;
  if (Bits == 24) image = Image.convertToFormat(QImage::Format_BGR888);
  else if (Bits == 1) image = Image.format() == QImage::Format_Mono ? Image : Image.convertToFormat(QImage::Format_Mono);
  else image = Image.format() == QImage::Format_Indexed8 ? Image : Image.convertToFormat(QImage::Format_Indexed8);
  const int colours = Bits <= 8 ? 1 << Bits : 0;
  const std::int64_t rowSize = DibRowSize(image.width(), Bits);
  // Pixels follow the headers and a full table: 8 bits give 14 + 40 + 1024 = 1078.
  const std::int64_t pixels = DibFileHeaderSize + DibInfoHeaderSize + 4 * colours;
  const std::int64_t imageSize = rowSize * image.height();
  // The buffer starts zeroed, so the compression field stays 0, table entries the image lacks stay
  // black, padding is zero and the 4-bit loop can OR nibbles in.
  std::vector<std::uint8_t> file(static_cast<std::size_t>(pixels + imageSize), 0);

  std::uint8_t* header = file.data();
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, static_cast<std::uint32_t>(file.size()));
  Put32(header + 10, static_cast<std::uint32_t>(pixels));
  std::uint8_t* info = header + DibFileHeaderSize;
  Put32(info, DibInfoHeaderSize);
  Put32(info + 4, static_cast<std::uint32_t>(image.width()));
  // The height is written positive, so the rows below are stored bottom-up: image row 0 lands in
  // the file's last row.
  Put32(info + 8, static_cast<std::uint32_t>(image.height()));
  Put16(info + 12, 1);
  Put16(info + 14, static_cast<std::uint16_t>(Bits));
  Put32(info + 20, static_cast<std::uint32_t>(imageSize));

  const QVector<QRgb> table = image.colorTable();
  for (int i = 0; i < colours && i < table.size(); ++i) {
    std::uint8_t* entry = info + DibInfoHeaderSize + 4 * i;
    entry[0] = static_cast<std::uint8_t>(qBlue(table[i]));
    entry[1] = static_cast<std::uint8_t>(qGreen(table[i]));
    entry[2] = static_cast<std::uint8_t>(qRed(table[i]));
  }
  for (int row = 0; row < image.height(); ++row) {
    std::uint8_t* target = file.data() + pixels + static_cast<std::int64_t>(image.height() - 1 - row) * rowSize;
    const uchar* line = image.constScanLine(row);
    if (Bits == 4) {
      // Each index keeps its low four bits; even pixels take the high nibble, odd ones the low.
      for (int x = 0; x < image.width(); ++x)
        target[x / 2] |= static_cast<std::uint8_t>((line[x] & 0x0F) << (x % 2 == 0 ? 4 : 0));
    } else {
      std::memcpy(target, line, static_cast<std::size_t>((static_cast<std::int64_t>(image.width()) * Bits + 7) / 8));
    }
  }
  return file;
}
