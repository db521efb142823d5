#pragma once
// Animated cursor files built by hand for tests and fuzz seeds: RIFF chunks
// (padded to an even length), lists, and the "anih" header.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

inline TBytes U32s(std::initializer_list<std::uint32_t> values) {
  TBytes out;
  for (std::uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

// A chunk whose size field says `size` (by default the data's length).
inline TBytes Chunk(const char* id, const TBytes& data, std::int64_t size = -1) {
  TBytes out(id, id + 4);
  const TBytes length = U32s({static_cast<std::uint32_t>(size < 0 ? static_cast<std::int64_t>(data.size()) : size)});
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
  return out;
}

inline TBytes Joined(const char* type, std::initializer_list<TBytes> chunks) {
  TBytes out(type, type + 4);
  for (const TBytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

inline TBytes List(const char* type, std::initializer_list<TBytes> chunks) {
  return Chunk("LIST", Joined(type, chunks));
}

inline TBytes Riff(std::initializer_list<TBytes> chunks) {
  return Chunk("RIFF", Joined("ACON", chunks));
}

inline TBytes Anih(std::uint32_t frames, std::uint32_t steps, std::uint32_t rate, std::uint32_t flags = 1) {
  return Chunk("anih", U32s({36, frames, steps, 0, 0, 0, 0, rate, flags}));
}

inline TBytes Text(const std::string& text) {
  return TBytes(text.begin(), text.end());
}
