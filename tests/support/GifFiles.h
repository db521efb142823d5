#pragma once
// GIF files built by hand for tests and fuzz seeds: the header and logical
// screen, colour tables, extensions and images whose LZW data holds every
// pixel as a literal code (a clear code before the table would grow, so the
// code size never changes).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

inline void Append(TBytes& out, const TBytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

inline TBytes U16(int v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

// Colours as 0xRRGGBB; the table is padded with black to 1 << bits entries.
inline TBytes ColorTable(const std::vector<std::uint32_t>& colors, int bits) {
  TBytes out;
  for (int i = 0; i < (1 << bits); ++i) {
    const std::uint32_t c = i < static_cast<int>(colors.size()) ? colors[i] : 0;
    out.insert(out.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c)});
  }
  return out;
}

// Signature, version and logical screen; a global table when colors is not
// empty.
inline TBytes GifHeader(int width, int height, const std::vector<std::uint32_t>& colors = {}, int bits = 1,
                        const char* version = "GIF89a", int background = 0) {
  TBytes out(version, version + 6);
  Append(out, U16(width));
  Append(out, U16(height));
  out.push_back(static_cast<std::uint8_t>(colors.empty() ? 0 : 0x80 | (bits - 1)));
  out.push_back(static_cast<std::uint8_t>(background));
  out.push_back(0);
  if (!colors.empty()) Append(out, ColorTable(colors, bits));
  return out;
}

inline TBytes GraphicControl(int packed, int delay, int transparentIndex) {
  TBytes out{0x21, 0xF9, 4, static_cast<std::uint8_t>(packed)};
  Append(out, U16(delay));
  out.insert(out.end(), {static_cast<std::uint8_t>(transparentIndex), 0});
  return out;
}

// The sub-blocks of data, at most 255 bytes each, and the terminator.
inline TBytes SubBlocks(const std::string& data) {
  TBytes out;
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
  return out;
}

inline TBytes CommentExtension(const std::vector<std::string>& lines) {
  TBytes out{0x21, 0xFE};
  for (const std::string& line : lines) {
    out.push_back(static_cast<std::uint8_t>(line.size()));
    out.insert(out.end(), line.begin(), line.end());
  }
  out.push_back(0);
  return out;
}

inline TBytes LoopExtension(int count) {
  TBytes out{0x21, 0xFF, 11};
  const std::string id = "NETSCAPE2.0";
  out.insert(out.end(), id.begin(), id.end());
  out.insert(out.end(), {3, 1, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8), 0});
  return out;
}

// The minimum-code-size byte and the packed codes, without the sub-blocks.
inline std::string LzwLiterals(const std::vector<int>& pixels, int minimumCodeSize) {
  const int clear = 1 << minimumCodeSize, end = clear + 1, size = minimumCodeSize + 1;
  std::string out(1, static_cast<char>(minimumCodeSize));
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << count;
    for (count += size; count >= 8; count -= 8, bits >>= 8)
      out.push_back(static_cast<char>(bits & 0xFF));
  };
  // After a clear the first literal adds no entry, each later one adds one;
  // clear - 2 literals leave the table one entry short of a wider code.
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % static_cast<std::size_t>(clear - 2) == 0) put(clear);
    put(pixels[i]);
  }
  put(end);
  if (count > 0) out.push_back(static_cast<char>(bits & 0xFF));
  return out;
}

// An image descriptor (local table when localColors is not empty) and its
// data as sub-blocks.
inline TBytes GifImage(int width, int height, const std::vector<int>& pixels, int minimumCodeSize = 2,
                       int flags = 0, const std::vector<std::uint32_t>& localColors = {}, int localBits = 1) {
  TBytes out{0x2C, 0, 0, 0, 0};
  Append(out, U16(width));
  Append(out, U16(height));
  out.push_back(static_cast<std::uint8_t>(flags | (localColors.empty() ? 0 : 0x80 | (localBits - 1))));
  if (!localColors.empty()) Append(out, ColorTable(localColors, localBits));
  const std::string data = LzwLiterals(pixels, minimumCodeSize);
  out.push_back(static_cast<std::uint8_t>(data[0]));
  Append(out, SubBlocks(data.substr(1)));
  return out;
}

inline TBytes Gif(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts)
    Append(out, p);
  return out;
}
