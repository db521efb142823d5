#pragma once
// Icon-file bytes built by hand for tests and fuzz seeds: one image of one
// colour, `bits` per pixel (1, 4, 8 or 24), opaque but for its top
// `clearRows` rows. Type 1 is an icon; type 2 a cursor, whose directory entry
// holds the hot spot where an icon's holds planes and bit count.

#include <QColor>

#include <cstdint>
#include <vector>

namespace iconfiles {

inline void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

} // namespace iconfiles

inline std::vector<std::uint8_t> IconFile(int width, int height, int bits, QRgb colour, int type = 1, int hotX = 0,
                                          int hotY = 0, int clearRows = 0) {
  using namespace iconfiles;
  const int colours = bits <= 8 ? 1 << bits : 0;
  const std::uint32_t rowSize = (width * bits + 31) / 32 * 4;
  const std::uint32_t maskRowSize = (width + 31) / 32 * 4;
  const std::uint32_t imageSize = 40 + 4 * colours + (rowSize + maskRowSize) * height;

  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, type);
  Put16(out, 1);
  out.push_back(static_cast<std::uint8_t>(width));
  out.push_back(static_cast<std::uint8_t>(height));
  out.push_back(static_cast<std::uint8_t>(colours < 256 ? colours : 0));
  out.push_back(0);
  Put16(out, type == 2 ? hotX : 1);
  Put16(out, type == 2 ? hotY : bits);
  Put32(out, imageSize);
  Put32(out, 6 + 16);

  Put32(out, 40);
  Put32(out, width);
  Put32(out, 2 * height);
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);
  Put32(out, (rowSize + maskRowSize) * height);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (int i = 0; i < colours; ++i) {
    const QRgb entry = i == 0 ? colour : qRgb(0, 0, 0);
    out.push_back(static_cast<std::uint8_t>(qBlue(entry)));
    out.push_back(static_cast<std::uint8_t>(qGreen(entry)));
    out.push_back(static_cast<std::uint8_t>(qRed(entry)));
    out.push_back(0);
  }
  for (int y = 0; y < height; ++y)
    for (std::uint32_t at = 0; at < rowSize; ++at) {
      const std::uint32_t pixel = at / 3;
      const int component = at % 3;
      const bool inside = bits == 24 && pixel < static_cast<std::uint32_t>(width);
      out.push_back(!inside ? 0
                    : component == 0 ? static_cast<std::uint8_t>(qBlue(colour))
                    : component == 1 ? static_cast<std::uint8_t>(qGreen(colour))
                                     : static_cast<std::uint8_t>(qRed(colour)));
    }
  // The mask is stored bottom-up too; a set bit is a see-through pixel.
  for (int y = 0; y < height; ++y) out.insert(out.end(), maskRowSize, y >= height - clearRows ? 0xFF : 0);
  return out;
}
