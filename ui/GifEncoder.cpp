#include "ui/GifEncoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int MaxCodes = 4096; // 12-bit codes
constexpr int MaxCodeSize = 12;
// The table starts again before its last two codes are used, so that the
// clear code that follows still fits in 12 bits on every decoder.
constexpr int RestartCode = 4094;
// Over four times the table's size, so that most strings find their slot at
// the first probe. Not a prime (see TStringTable::Find).
constexpr int HashSlots = 17777;
constexpr int SlotFactors[] = {29, 613};
static_assert(SlotFactors[0] * SlotFactors[1] == HashSlots);
constexpr std::uint16_t EmptySlot = 0xFFFF;

// Codes least-significant bit first into a buffer that is written out as a
// sub-block each time 255 bytes are full; a code of up to 12 bits starting in
// the last of them spills into the two bytes after them.
class TBitPacker {
public:
  explicit TBitPacker(TStream& Out) : FOut(Out) {}

  void Put(int Code, int CodeSize) {
    const std::uint32_t bits = static_cast<std::uint32_t>(Code) << (FPosition & 7);
    std::uint8_t* at = FBuffer.data() + (FPosition >> 3);
    at[0] = static_cast<std::uint8_t>(at[0] | bits);
    at[1] = static_cast<std::uint8_t>(at[1] | bits >> 8);
    at[2] = static_cast<std::uint8_t>(at[2] | bits >> 16);
    FPosition += CodeSize;
    if (FPosition >= BlockBits) WriteBlock();
  }

  // The bits still held as one last sub-block, then the terminator.
  void Flush() {
    const auto count = static_cast<std::uint8_t>((FPosition + 7) / 8);
    if (count > 0) {
      FOut.WriteBuffer(&count, 1);
      FOut.WriteBuffer(FBuffer.data(), count);
    }
    const std::uint8_t terminator = 0;
    FOut.WriteBuffer(&terminator, 1);
  }

private:
  static constexpr int BlockBytes = 255;
  static constexpr int BlockBits = BlockBytes * 8;

  void WriteBlock() {
    const std::uint8_t count = BlockBytes;
    FOut.WriteBuffer(&count, 1);
    FOut.WriteBuffer(FBuffer.data(), BlockBytes);
    FBuffer[0] = FBuffer[BlockBytes];
    FBuffer[1] = FBuffer[BlockBytes + 1];
    std::fill(FBuffer.begin() + 2, FBuffer.end(), 0);
    FPosition -= BlockBits;
  }

  TStream& FOut;
  std::array<std::uint8_t, 260> FBuffer{};
  int FPosition = 0; // bits filled
};

// The pixel at column X of a row at 1, 4 or 8 bits per pixel; the leftmost
// pixel is in the high bits of its byte.
int PixelAt(const std::uint8_t* Row, int X, int BitCount) {
  switch (BitCount) {
  case 1:
    return Row[X >> 3] >> (7 - (X & 7)) & 1;
  case 4:
    return (X & 1) == 0 ? Row[X >> 1] >> 4 : Row[X >> 1] & 0x0F;
  default:
    return Row[X];
  }
}

struct TEntry {
  std::uint16_t Prefix; // the code of the string without its last pixel
  std::uint8_t Suffix;  // its last pixel
};

// The string table: each code from the first free one names a string by its
// prefix code and last pixel, found through an open-addressed hash of the
// string's pixels.
class TStringTable {
public:
  TStringTable() : FSlots(HashSlots, EmptySlot), FEntries(MaxCodes) {}

  void Clear() { std::fill(FSlots.begin(), FSlots.end(), EmptySlot); }

  // The slot of the string (Prefix, Suffix), or the empty slot where it goes,
  // probing from Hash.
  //
  // The running hash multiplies in a factor per pixel, so once a string has
  // met both 29 and 613 among them its hash stays 0: every run of one colour
  // longer than about 600 pixels starts at slot 0. Probing on from there one
  // slot at a time would put all of them in one chain, walked again for each
  // pixel of each longer run. Instead each string steps by an amount of its
  // own, taken from its prefix code and last pixel and prime to the slot
  // count (so that every slot is reached), and strings that start at one slot
  // go separate ways.
  int Find(std::uint32_t Hash, int Prefix, int Suffix) const {
    int slot = static_cast<int>(Hash);
    int step = 0;
    while (FSlots[slot] != EmptySlot) {
      const TEntry& entry = FEntries[FSlots[slot]];
      if (entry.Prefix == Prefix && entry.Suffix == Suffix) break;
      if (step == 0) step = Step(Prefix, Suffix);
      slot = (slot + step) % HashSlots;
    }
    return slot;
  }
  bool Holds(int Slot) const { return FSlots[Slot] != EmptySlot; }
  int CodeAt(int Slot) const { return FSlots[Slot]; }
  void Add(int Slot, int Code, int Prefix, int Suffix) {
    FSlots[Slot] = static_cast<std::uint16_t>(Code);
    FEntries[Code] = {static_cast<std::uint16_t>(Prefix), static_cast<std::uint8_t>(Suffix)};
  }

private:
  // 1 to HashSlots - 1, prime to HashSlots.
  static int Step(int Prefix, int Suffix) {
    int step = 1 + (Prefix * 256 + Suffix) % (HashSlots - 2);
    while (step % SlotFactors[0] == 0 || step % SlotFactors[1] == 0)
      ++step;
    return step;
  }

  std::vector<std::uint16_t> FSlots;
  std::vector<TEntry> FEntries; // by code
};

std::uint32_t FirstHash(int Pixel) {
  return static_cast<std::uint32_t>(Pixel + 3) * 301;
}

} // namespace

void EncodeGifPixels(TStream& Data, const TGifPixels& Pixels, const TGifProgress& Progress) {
  WithGifProgress(Progress, [&] {
    // A minimum code size of 1 is not allowed, so 1-bit pixels take 2.
    const int initialSize = std::max(Pixels.BitCount + 1, 3);
    const auto minimum = static_cast<std::uint8_t>(initialSize - 1);
    Data.WriteBuffer(&minimum, 1);
    const int clearCode = 1 << minimum;
    const int endCode = clearCode + 1;
    int lastUsed = endCode;
    int codeSize = initialSize;
    int limit = 1 << codeSize;

    TBitPacker out(Data);
    TStringTable table;
    out.Put(clearCode, codeSize);

    int length = 0; // of the pending string
    int prefix = 0; // its code
    std::uint32_t hash = 0;
    int row = 0, pass = 0;
    for (int done = 0; done < Pixels.Height; ++done) {
      const std::uint8_t* line = Pixels.Bits + (Pixels.Height - 1 - row) * Pixels.RowSize;
      for (int x = 0; x < Pixels.Width; ++x) {
        const int pixel = PixelAt(line, x, Pixels.BitCount);
        if (++length == 1) {
          prefix = pixel;
          hash = FirstHash(pixel);
          continue;
        }
        hash = hash * static_cast<std::uint32_t>(pixel + length + 4) % HashSlots;
        const int slot = table.Find(hash, prefix, pixel);
        if (table.Holds(slot)) {
          prefix = table.CodeAt(slot);
          continue;
        }
        out.Put(prefix, codeSize);
        table.Add(slot, ++lastUsed, prefix, pixel);
        prefix = pixel;
        hash = FirstHash(pixel);
        length = 1;
        if (lastUsed >= limit) {
          limit <<= 1;
          ++codeSize;
        } else if (lastUsed >= RestartCode) {
          out.Put(prefix, codeSize);
          out.Put(clearCode, codeSize);
          length = 0;
          lastUsed = endCode;
          codeSize = initialSize;
          limit = 1 << codeSize;
          table.Clear();
        }
      }
      row = NextGifRow(row, pass, Pixels.Height, Pixels.Interlaced);
      ReportGifProgress(Progress, psRunning, static_cast<int>((done + 1) * 100LL / Pixels.Height));
    }
    if (length > 0) {
      out.Put(prefix, codeSize);
      // A decoder counts this code as one that adds an entry, and reads the
      // end code one bit wider when that entry fills the current size.
      if (++lastUsed >= limit && codeSize < MaxCodeSize) ++codeSize;
    }
    out.Put(endCode, codeSize);
    out.Flush();
  });
}
