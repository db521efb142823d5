/*
 * Turns a bitmap into an in-memory DIB file at a pixel-format code, where codes 1, 2, 3 and 6 mean
 * 1, 4, 8 and 24 bits per pixel. Files at 1, 4 and 24 bits are WriteDib's output of the bitmap's
 * QImage, converted when needed. The 8-bit file is built by Reduced, which runs one of six
 * reduction methods over the bitmap's 24-bit rows; each method fills a 256-entry palette and the
 * index rows held in TRows. Every entry point taking a bitmap, except GetBitmapPixelFormat, first
 * rejects a null or empty one through Valid.
 */
#include "ui/MvGraph.h"

#include "framework/gui/DibFile.h"
#include "ui/MvDrawUtils.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>

// Used by ReduceColorsStream, and by the GIF writer's palette file whenever a frame is not
// grayscale.
TReductionMethod DefaultReductionMethod = rmHistogram;

namespace {

[[noreturn]] void NotValid() {
  throw EInvalidGraphic("Bitmap image is not valid");
}

const TBitmap& Valid(const TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty()) NotValid();
  return *bitmap;
}

// Any code other than 1, 2, 3 or 6 gives 0. DIBFromBitmap then throws, GetDIB never matches it,
// and InitializeBitmapInfoHeader falls back to the bitmap's own format.
int BitsOfFormat(int format) {
  switch (format) {
  case 1: return 1;
  case 2: return 4;
  case 3: return 8;
  case 6: return 24;
  default: return 0;
  }
}

// The sixteen colours a 4-bit picture takes when it has no palette of its own.
const QVector<QRgb>& StandardColors16() {
  static const QVector<QRgb> colours = {
      qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0), qRgb(0, 0, 128),   qRgb(128, 0, 128),
      qRgb(0, 128, 128), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0),
      qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  return colours;
}

// The bitmap's pixels as WriteDib takes them at the pixel format.
QImage ImageAtFormat(const TBitmap& bitmap, int format) {
  const QImage& image = bitmap.Image();
  const int own = bitmap.PixelFormat();
  switch (format) {
  // Each case returns the image untouched when the bitmap already has that format; otherwise it
  // converts with threshold dithering.
  case 1: return own == 1 ? image : image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  case 2:
    // The 4-bit case yields an 8-bit image indexed into the sixteen standard colours, so every
    // index fits the 4 bits WriteDib is asked to write.
    return own == 2 ? image : image.convertToFormat(QImage::Format_Indexed8, StandardColors16(), Qt::ThresholdDither);
  case 3: return own == 3 ? image : image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  // Format 6 and unknown codes pass the image through unconverted.
  default: return image;
  }
}

// --- the reduction methods, from 24-bit rows to 8-bit rows -------------------------

struct TRows {
  const std::uint8_t* Source; // bottom-up rows of blue, green, red
  std::uint8_t* Target;       // bottom-up rows of palette indexes
  int Width;
  int Height;
  // Byte strides between rows from DibRowSize; Pixel and Index add y times these, so y counts rows
  // in stored order.
  std::int64_t SourceRow;
  std::int64_t TargetRow;
  const std::uint8_t* Pixel(int x, int y) const { return Source + y * SourceRow + 3 * x; }
  std::uint8_t& Index(int x, int y) const { return Target[y * TargetRow + x]; }
};

using TPalette = std::array<std::uint8_t, 256 * 4>;

// Entries are 4 bytes each in blue, green, red, reserved order, the layout Reduced copies straight
// after the info header.
void SetEntry(TPalette& palette, int index, int red, int green, int blue, int reserved = 0) {
  palette[4 * index] = static_cast<std::uint8_t>(blue);
  palette[4 * index + 1] = static_cast<std::uint8_t>(green);
  palette[4 * index + 2] = static_cast<std::uint8_t>(red);
  palette[4 * index + 3] = static_cast<std::uint8_t>(reserved);
}

// Counts the distinct colours in a hash table, coarsening colours until they fit. It then gives
// the most frequent ones palette slots and maps every other colour to its nearest slot. Pixels are
// indexed through the same masks and hash, so a pixel and its counted colour always meet at one
// entry.
void Histogram(const TRows& rows, TPalette& palette, int colours) {
  // hashIndex has more slots than entries can ever number, so the linear probe in slotOf always
  // reaches an empty slot and stops.
  constexpr int MaxEntries = 2049;
  constexpr int HashSlots = 5191;
  constexpr std::uint16_t EmptySlot = 0xFFFF;
  struct TEntry {
    std::uint8_t Blue, Green, Red;
    std::uint32_t Count;
    int Index;
  };
  std::vector<TEntry> entries;
  entries.reserve(MaxEntries);
  std::vector<std::uint16_t> hashIndex(HashSlots);
  unsigned redMask = 0xFF, greenMask = 0xFF, blueMask = 0xFF;

  // The slot of a colour: its entry's, or the empty one it would take.
  auto slotOf = [&](int r, int g, int b) {
    // The largest product is 510 × 510 × 510, which stays within int before the modulo.
    int slot = ((r + g) * (g + b) * (b + r)) % HashSlots;
    while (hashIndex[slot] != EmptySlot) {
      const TEntry& e = entries[hashIndex[slot]];
      if (e.Red == r && e.Green == g && e.Blue == b) break;
      slot = (slot + 1) % HashSlots;
    }
    return slot;
  };
  auto count = [&] {
    entries.clear();
    std::fill(hashIndex.begin(), hashIndex.end(), EmptySlot);
    for (int y = 0; y < rows.Height; ++y)
      for (int x = 0; x < rows.Width; ++x) {
        const std::uint8_t* p = rows.Pixel(x, y);
        const int b = p[0] & blueMask, g = p[1] & greenMask, r = p[2] & redMask;
        const int slot = slotOf(r, g, b);
        if (hashIndex[slot] == EmptySlot) {
          // A colour beyond MaxEntries aborts the pass, so the masks can be narrowed and every
          // pixel recounted.
          if (static_cast<int>(entries.size()) == MaxEntries) return false;
          hashIndex[slot] = static_cast<std::uint16_t>(entries.size());
          entries.push_back({static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 0, -1});
        }
        ++entries[hashIndex[slot]].Count;
      }
    return true;
  };
  // Each round clears one more low bit of one mask. From all three at 0xFF, blue becomes 0xFE,
  // then red, then green, and so on in turn. At worst every mask reaches 0, leaving one entry, so
  // the loop ends.
  while (!count()) {
    if (redMask < greenMask) greenMask = (greenMask * 2) & 0xFF;
    else if (redMask <= blueMask) blueMask = (blueMask * 2) & 0xFF;
    else redMask = (redMask * 2) & 0xFF;
  }

  int used = 0;
  // Takes entries in falling order of count, with ties going to the earliest entry. A chosen
  // entry's Count is zeroed so it is not picked again, and Index records its palette slot.
  while (used < colours) {
    TEntry* most = nullptr;
    for (TEntry& e : entries)
      if (e.Count > 0 && (!most || e.Count > most->Count)) most = &e;
    if (!most) break;
    most->Index = used;
    most->Count = 0;
    SetEntry(palette, used++, most->Red, most->Green, most->Blue);
  }
  // Slots left unused stay mid-grey. Indexes never point at them, because nearest searches only
  // the used slots.
  for (int i = used; i < 256; ++i) SetEntry(palette, i, 128, 128, 128);
  // Unchosen colours take the used slot with the least squared RGB distance, with ties going to
  // the lower slot.
  for (TEntry& e : entries) {
    if (e.Index >= 0) continue;
    int nearest = 0;
    long best = -1;
    for (int i = 0; i < used; ++i) {
      const long dr = palette[4 * i + 2] - e.Red, dg = palette[4 * i + 1] - e.Green, db = palette[4 * i] - e.Blue;
      const long distance = dr * dr + dg * dg + db * db;
      if (best < 0 || distance < best) {
        best = distance;
        nearest = i;
      }
    }
    e.Index = nearest;
  }
  for (int y = 0; y < rows.Height; ++y)
    for (int x = 0; x < rows.Width; ++x) {
      const std::uint8_t* p = rows.Pixel(x, y);
      rows.Index(x, y) = static_cast<std::uint8_t>(entries[hashIndex[slotOf(p[2] & redMask, p[1] & greenMask, p[0] & blueMask)]].Index);
    }
}

void MedianCut(const TRows& rows, TPalette& palette) {
  struct TCell {
    std::uint8_t Rgb[3]; // 4-bit red, green, blue
    std::uint32_t Count = 0;
    int Box = 0;
  };
  // Total is the box's pixel count. Min and Extent give its range per component on the 0 to 255
  // scale.
  struct TBox {
    std::vector<int> Cells;
    std::uint64_t Total = 0;
    int Min[3] = {0, 0, 0};
    int Extent[3] = {255, 255, 255};
  };
  std::vector<TCell> cells(4096);
  for (int i = 0; i < 4096; ++i) {
    cells[i].Rgb[0] = static_cast<std::uint8_t>(i >> 8);
    cells[i].Rgb[1] = static_cast<std::uint8_t>((i >> 4) & 0x0F);
    cells[i].Rgb[2] = static_cast<std::uint8_t>(i & 0x0F);
  }
  std::vector<std::uint16_t> pixelCells(static_cast<std::size_t>(rows.Width) * rows.Height);
  for (int y = 0; y < rows.Height; ++y)
    for (int x = 0; x < rows.Width; ++x) {
      const std::uint8_t* p = rows.Pixel(x, y);
      // The upper nibbles of red, green and blue make a 12-bit cell index; for example, red 0xAB,
      // green 0xCD and blue 0xEF give cell 0xACE, whose Rgb is {10, 12, 14}.
      const int index = (p[2] & 0xF0) << 4 | (p[1] & 0xF0) | (p[0] & 0xF0) >> 4;
      pixelCells[static_cast<std::size_t>(y) * rows.Width + x] = static_cast<std::uint16_t>(index);
      ++cells[index].Count;
    }
  std::vector<TBox> boxes(1);
  for (int i = 0; i < 4096; ++i)
    if (cells[i].Count > 0) boxes[0].Cells.push_back(i);
  boxes[0].Total = static_cast<std::uint64_t>(rows.Width) * rows.Height;

  // Splits a box per round until 256 boxes exist or none has two cells left. Box numbers double as
  // palette indexes, so they always fit a byte.
  while (boxes.size() < 256) {
    int split = -1, component = 0;
    for (int b = 0; b < static_cast<int>(boxes.size()); ++b) {
      // A box of one cell cannot be split. Among the rest, the box and component with the largest
      // Extent win, with ties going to the earliest.
      if (boxes[b].Cells.size() < 2) continue;
      for (int c = 0; c < 3; ++c)
        if (split < 0 || boxes[b].Extent[c] > boxes[split].Extent[component]) {
          split = b;
          component = c;
        }
    }
    if (split < 0) break;
    std::vector<int>& list = boxes[split].Cells;
    auto key = [&](int at) { return cells[list[at]].Rgb[component]; };
    // Quicksort on the chosen component, switching to insertion sort for runs shorter than 8
    // cells.
    std::function<void(int, int)> sort = [&](int lo, int hi) {
      if (hi - lo + 1 < 8) {
        for (int k = lo + 1; k <= hi; ++k) {
          const int cell = list[k];
          const int value = cells[cell].Rgb[component];
          int j = k;
          for (; j > lo && cells[list[j - 1]].Rgb[component] >= value; --j) list[j] = list[j - 1];
          list[j] = cell;
        }
        return;
      }
      const int pivot = key(lo + (hi - lo + 1) / 2);
      int i = lo, j = hi;
      while (i <= j) {
        while (key(i) < pivot) ++i;
        while (key(j) > pivot) --j;
        if (i <= j) std::swap(list[i++], list[j--]);
      }
      sort(lo, i - 1);
      sort(i, hi);
    };
    sort(0, static_cast<int>(list.size()) - 1);

    // Keeps cells while the running sum stays within half the box's pixels, but always keeps one
    // cell and always leaves one. For counts 5, 3 and 2 (total 10), adding 3 gives 16 > 10, so the
    // box keeps {5} and the new box takes {3, 2} with Total 5.
    std::size_t taken = 1;
    std::uint64_t sum = cells[list[0]].Count;
    while (taken < list.size() - 1 && 2 * (sum + cells[list[taken]].Count) <= boxes[split].Total)
      sum += cells[list[taken++]].Count;
    TBox added;
    added.Cells.assign(list.begin() + static_cast<std::ptrdiff_t>(taken), list.end());
    list.resize(taken);
    added.Total = boxes[split].Total - sum;
    boxes[split].Total = sum;
    std::copy(std::begin(boxes[split].Min), std::end(boxes[split].Min), added.Min);
    std::copy(std::begin(boxes[split].Extent), std::end(boxes[split].Extent), added.Extent);
    // Both boxes inherit the old ranges. Along the split component, the new box starts at its
    // first cell's level times 16, and the old box ends at its last kept cell's level.
    const int oldMin = boxes[split].Min[component];
    added.Min[component] = 16 * cells[added.Cells.front()].Rgb[component];
    added.Extent[component] = boxes[split].Extent[component] + oldMin - added.Min[component];
    boxes[split].Extent[component] = 16 * cells[list.back()].Rgb[component] - oldMin;
    // Moved cells record the new box's number, which becomes the palette index their pixels get.
    for (int cell : added.Cells) cells[cell].Box = static_cast<int>(boxes.size());
    boxes.push_back(std::move(added));
  }

  for (std::size_t b = 0; b < boxes.size(); ++b) {
    const std::size_t n = boxes[b].Cells.size();
    if (n == 0) continue;
    int sums[3] = {0, 0, 0};
    for (int cell : boxes[b].Cells)
      for (int c = 0; c < 3; ++c) sums[c] += cells[cell].Rgb[c];
    int average[3];
    // Scales the mean nibble back to 0 to 255, so the result never exceeds 255. A lone cell with
    // red nibble 10 gives (160 + 15) / 1 = 175.
    for (int c = 0; c < 3; ++c) average[c] = static_cast<int>((16 * sums[c] + 15) / static_cast<int>(n));
    // Reduced zero-fills the palette, so near-black boxes keep entry 0, 0, 0.
    if (average[0] <= 16 && average[1] <= 16 && average[2] <= 16) continue; // stays black
    SetEntry(palette, static_cast<int>(b), average[0], average[1], average[2]);
  }
  for (int y = 0; y < rows.Height; ++y)
    for (int x = 0; x < rows.Width; ++x)
      rows.Index(x, y) = static_cast<std::uint8_t>(cells[pixelCells[static_cast<std::size_t>(y) * rows.Width + x]].Box);
}

// A component's nearest level, ties to the lower one.
struct TLevels {
  std::vector<int> Values;
  std::array<std::uint8_t, 256> Nearest{};
  // Nearest[v] is the position of the value closest to v, with ties going to the lower one. With
  // 0, 85, 170, 255, v = 42 maps to 0 (42 versus 43 away) and v = 43 maps to 1.
  explicit TLevels(std::vector<int> values) : Values(std::move(values)) {
    for (int v = 0; v < 256; ++v) {
      int best = 0;
      for (int i = 1; i < static_cast<int>(Values.size()); ++i)
        if (std::abs(Values[i] - v) < std::abs(Values[best] - v)) best = i;
      Nearest[v] = static_cast<std::uint8_t>(best);
    }
  }
};

const TLevels& Levels4() { static const TLevels t({0, 85, 170, 255}); return t; }
const TLevels& Levels6() { static const TLevels t({0, 51, 102, 153, 204, 255}); return t; }
const TLevels& Levels7() { static const TLevels t({0, 43, 85, 128, 170, 213, 255}); return t; }
const TLevels& Levels8() { static const TLevels t({0, 36, 73, 109, 146, 182, 219, 255}); return t; }

// 7 red × 8 green × 4 blue levels fill entries 0 to 223 at r·32 + g·4 + b, with a top of 6·32 +
// 7·4 + 3 = 223. Entries 224 to 255 stay grey with reserved 128, which Reduced leaves out by
// setting biClrUsed to 224.
void Fixed784(const TRows& rows, TPalette& palette) {
  const TLevels &red = Levels7(), &green = Levels8(), &blue = Levels4();
  for (int i = 0; i < 256; ++i) SetEntry(palette, i, 128, 128, 128, 128);
  for (int r = 0; r < 7; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b) SetEntry(palette, r * 32 + g * 4 + b, red.Values[r], green.Values[g], blue.Values[b]);
  for (int y = 0; y < rows.Height; ++y)
    for (int x = 0; x < rows.Width; ++x) {
      const std::uint8_t* p = rows.Pixel(x, y);
      rows.Index(x, y) = static_cast<std::uint8_t>(red.Nearest[p[2]] * 32 + green.Nearest[p[1]] * 4 + blue.Nearest[p[0]]);
    }
}

// 6 levels per component fill entries 0 to 215 at (r·6 + g)·6 + b, and Reduced sets biClrUsed to
// 216.
void Fixed666(const TRows& rows, TPalette& palette) {
  const TLevels& level = Levels6();
  for (int i = 0; i < 256; ++i) SetEntry(palette, i, 128, 128, 128, 128);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) SetEntry(palette, (r * 6 + g) * 6 + b, level.Values[r], level.Values[g], level.Values[b]);
  for (int y = 0; y < rows.Height; ++y)
    for (int x = 0; x < rows.Width; ++x) {
      const std::uint8_t* p = rows.Pixel(x, y);
      rows.Index(x, y) = static_cast<std::uint8_t>((level.Nearest[p[2]] * 6 + level.Nearest[p[1]]) * 6 + level.Nearest[p[0]]);
    }
}

// Each pixel keeps only one component, chosen diagonally by (x + y) % 3. It takes the top six bits
// of that component, offset by 0, 64 or 128 into the red, green or blue ramp.
void ComponentRamps(const TRows& rows, TPalette& palette) {
  palette.fill(0);
  for (int i = 0; i <= 64; ++i) {
    palette[4 * i + 2] = static_cast<std::uint8_t>(4 * i);
    palette[4 * (64 + i) + 1] = static_cast<std::uint8_t>(4 * i);
    palette[4 * (128 + i)] = static_cast<std::uint8_t>(4 * i);
  }
  for (int y = 0; y < rows.Height; ++y)
    for (int x = 0; x < rows.Width; ++x) {
      const std::uint8_t* p = rows.Pixel(x, y);
      // At x = 1, y = 0 green is chosen; green 200 gives index 50 + 64 = 114, whose green entry is
      // 4 × 50 = 200.
      const int which = (x + y) % 3;
      rows.Index(x, y) = static_cast<std::uint8_t>(which == 0 ? p[2] >> 2 : which == 1 ? (p[1] >> 2) + 64 : (p[0] >> 2) + 128);
    }
}

void Grayscale(const TRows& rows, TPalette& palette) {
  for (int i = 0; i < 256; ++i) SetEntry(palette, i, i, i, i);
  for (int y = 0; y < rows.Height; ++y)
    for (int x = 0; x < rows.Width; ++x) {
      const std::uint8_t* p = rows.Pixel(x, y);
      // The weights sum to 256, so white maps to 255 × 256 >> 8 = 255 and black maps to 0.
      rows.Index(x, y) = static_cast<std::uint8_t>((p[2] * 77 + p[1] * 150 + p[0] * 29) >> 8);
    }
}

// Writes each field little-endian at its offset in the standard BITMAPINFOHEADER layout,
// independent of host byte order.
void PutHeader(std::uint8_t* at, const TBitmapInfoHeader& h) {
  qToLittleEndian(h.biSize, at);
  qToLittleEndian(h.biWidth, at + 4);
  qToLittleEndian(h.biHeight, at + 8);
  qToLittleEndian(h.biPlanes, at + 12);
  qToLittleEndian(h.biBitCount, at + 14);
  qToLittleEndian(h.biCompression, at + 16);
  qToLittleEndian(h.biSizeImage, at + 20);
  qToLittleEndian(h.biXPelsPerMeter, at + 24);
  qToLittleEndian(h.biYPelsPerMeter, at + 28);
  qToLittleEndian(h.biClrUsed, at + 32);
  qToLittleEndian(h.biClrImportant, at + 36);
}

// The stream is rewound so readers start at the file header.
std::unique_ptr<TMemoryStream> StreamOf(const std::vector<std::uint8_t>& file) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  stream->SetPosition(0);
  return stream;
}

// The 8-bit file the method makes of the bitmap's 24-bit rows.
std::vector<std::uint8_t> Reduced(const TBitmap& bitmap, TReductionMethod method) {
  // The 24-bit file supplies the source rows; its pixel offset is read from file bytes 10 to 13.
  const std::vector<std::uint8_t> source = DIBFromBitmap(&bitmap, 6);
  TBitmapInfoHeader header;
  InitializeBitmapInfoHeader(&bitmap, header, 3);
  int infoSize = 0, imageSize = 0;
  GetDIBSizes(&bitmap, 3, infoSize, imageSize);
  // The pixel offset lies after the file header, the info header and a 256-entry palette, because
  // GetDIBSizes counts 4 × 256 palette bytes at 8 bits.
  const std::int64_t pixels = DibFileHeaderSize + infoSize;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(pixels + imageSize), 0);
  TRows rows{source.data() + qFromLittleEndian<std::uint32_t>(source.data() + 10),
             file.data() + pixels,
             bitmap.Width(),
             bitmap.Height(),
             DibRowSize(bitmap.Width(), 24),
             DibRowSize(bitmap.Width(), 8)};
  TPalette palette{};
  // Histogram, ComponentRamps and Grayscale leave biClrUsed at 0 (all 256 entries), and MedianCut
  // sets 256 explicitly.
  switch (method) {
  case rmHistogram: Histogram(rows, palette, 256); break;
  case rmMedianCut: MedianCut(rows, palette); header.biClrUsed = 256; break;
  case rmFixed784: Fixed784(rows, palette); header.biClrUsed = 224; break;
  case rmFixed666: Fixed666(rows, palette); header.biClrUsed = 216; break;
  case rmComponentRamps: ComponentRamps(rows, palette); break;
  case rmGrayscale: Grayscale(rows, palette); break;
  }
  file[0] = 'B';
  file[1] = 'M';
  qToLittleEndian(static_cast<std::uint32_t>(file.size()), file.data() + 2);
  qToLittleEndian(static_cast<std::uint32_t>(pixels), file.data() + 10);
  PutHeader(file.data() + DibFileHeaderSize, header);
  // The 1024 palette bytes exactly fill the space GetDIBSizes reserved between the info header and
  // the pixels.
  std::memcpy(file.data() + DibFileHeaderSize + DibInfoHeaderSize, palette.data(), palette.size());
  return file;
}

} // namespace

int GetBitmapPixelFormat(const TBitmap& Bitmap) {
  return Bitmap.PixelFormat();
}

// Starts from a zeroed header, so compression and colour counts are 0. biSizeImage is the row size
// times the absolute height.
void InitializeBitmapInfoHeader(const TBitmap* Bitmap, TBitmapInfoHeader& Header, int PixelFormat) {
  const TBitmap& bitmap = Valid(Bitmap);
  Header = TBitmapInfoHeader();
  Header.biSize = DibInfoHeaderSize;
  Header.biWidth = bitmap.Width();
  Header.biHeight = bitmap.Height();
  const int bits = BitsOfFormat(PixelFormat);
  Header.biBitCount = static_cast<std::uint16_t>(bits ? bits : BitsOfFormat(bitmap.PixelFormat()));
  Header.biPlanes = 1;
  Header.biSizeImage = static_cast<std::uint32_t>(DibRowSize(Header.biWidth, Header.biBitCount) * std::abs(Header.biHeight));
}

void GetDIBSizes(const TBitmap* Bitmap, int PixelFormat, int& InfoHeaderSize, int& ImageSize) {
  TBitmapInfoHeader header;
  InitializeBitmapInfoHeader(Bitmap, header, PixelFormat);
  // Indexed formats add 4 bytes per colour; a 4-bit header reserves DibInfoHeaderSize + 64 bytes.
  InfoHeaderSize = DibInfoHeaderSize + (header.biBitCount <= 8 ? 4 * (1 << header.biBitCount) : 0);
  if (header.biCompression & 3) InfoHeaderSize += 12;
  ImageSize = static_cast<int>(header.biSizeImage);
}

// Header.biBitCount selects the format, and only 1, 4, 8 and 24 are accepted; anything else
// returns false with the outputs untouched. The only header field changed is biHeight, made
// positive.
bool GetDIB(const TBitmap* Bitmap, TBitmapInfoHeader& Header, std::vector<std::uint8_t>& ColorTable,
            std::vector<std::uint8_t>& Bits) {
  const TBitmap& bitmap = Valid(Bitmap);
  Header.biHeight = std::abs(Header.biHeight);
  int format = 0;
  for (int f : {1, 2, 3, 6})
    if (BitsOfFormat(f) == Header.biBitCount) format = f;
  if (format == 0) return false;
  const std::vector<std::uint8_t> file = WriteDib(ImageAtFormat(bitmap, format), Header.biBitCount);
  const std::uint32_t pixels = qFromLittleEndian<std::uint32_t>(file.data() + 10);
  // The colour table is everything between the info header's end and the pixel offset, and Bits is
  // everything after that offset.
  ColorTable.assign(file.begin() + DibFileHeaderSize + DibInfoHeaderSize, file.begin() + pixels);
  Bits.assign(file.begin() + pixels, file.end());
  return true;
}

// Throws for a null or empty bitmap and for any code outside 1, 2, 3 and 6.
std::vector<std::uint8_t> DIBFromBitmap(const TBitmap* Bitmap, int PixelFormat) {
  const TBitmap& bitmap = Valid(Bitmap);
  const int bits = BitsOfFormat(PixelFormat);
  if (bits == 0) NotValid();
  return WriteDib(ImageAtFormat(bitmap, PixelFormat), bits);
}

std::unique_ptr<TMemoryStream> BitmapToDIBStream(const TBitmap& Bitmap, int PixelFormat, TReductionMethod Method) {
  Valid(&Bitmap);
  // A bitmap already at the format is saved as it stands unless grayscale is asked for; in that
  // case even an 8-bit bitmap is reduced again.
  if (PixelFormat == Bitmap.PixelFormat() && Method != rmGrayscale) {
    auto stream = std::make_unique<TMemoryStream>();
    Bitmap.SaveToStream(*stream);
    stream->SetPosition(0);
    return stream;
  }
  switch (PixelFormat) {
  case 1:
  case 2:
  case 6: return StreamOf(DIBFromBitmap(&Bitmap, PixelFormat));
  // Only 8 bits uses Method; the 1-, 4- and 24-bit cases ignore it.
  case 3: return StreamOf(Reduced(Bitmap, Method));
  default: NotImplemented();
  }
}

std::unique_ptr<TMemoryStream> ReduceColorsStream(const TBitmap& Bitmap, int Colors) {
  // Picks the smallest format holding the count: 100 colours gives 3 (8 bits), 17 gives 3, 16
  // gives 2, and 0 or less gives 1.
  const int format = Colors <= 2 ? 1 : Colors <= 16 ? 2 : Colors <= 256 ? 3 : 6;
  return BitmapToDIBStream(Bitmap, format, DefaultReductionMethod);
}
