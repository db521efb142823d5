/*
 * Decodes one GIF frame's LZW codes into a bottom-up bitmap. TCodeReader takes variable-width
 * codes from the length-prefixed sub-blocks. DecodeGifPixels expands each code through the prefix
 * and suffix tables onto a stack, then pops the stack in order into TPixelWriter. TPixelWriter
 * packs pixels at 1, 4 or 8 bits and follows NextGifRow through the interlaced passes. Corrupt
 * data either raises or, with TolerateCorruptGIF, is clamped or cut short and reported through the
 * return value.
 */
#include "ui/GifDecoder.h"

#include "framework/base/GraphicErrors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

bool TolerateCorruptGIF = true;

namespace {

constexpr int MaxCodes = 4096; // 12-bit codes
constexpr int MaxCodeSize = 12;
// Marks compressed data exhausted: no code of 12 bits reaches it.
constexpr int NoMoreData = 0xFFFF;

// Codes from the sub-blocks, least-significant bit first. The buffer holds the
// (at most 3) bytes of a code that straddles two sub-blocks and one sub-block.
class TCodeReader {
public:
  explicit TCodeReader(TStream& Data) : FData(Data), FSize(Data.Size()) {}

  int Read(int CodeSize, int CodeMask) {
    // Refills until the code fits. The memmove keeps the unread bytes of a code that started in
    // the previous sub-block ahead of the next sub-block's data.
    while (FCurrentBit + CodeSize > FLastBit) {
      if (AtEnd()) return NoMoreData;
      const int firstByte = FCurrentBit >> 3;
      const int kept = (FLastBit >> 3) - firstByte;
      std::memmove(FBuffer.data(), FBuffer.data() + firstByte, static_cast<std::size_t>(kept));
      FCurrentBit -= firstByte * 8;
      FLastBit = kept * 8;
      std::uint8_t count = 0;
      FData.ReadBuffer(&count, 1);
      // The frame reader keeps only whole sub-blocks; a short one still reads
      // no further than the data.
      const auto got = FData.Read(FBuffer.data() + kept, count);
      FLastBit += static_cast<int>(got) * 8;
    }
    const std::uint8_t* at = FBuffer.data() + (FCurrentBit >> 3);
    // A code of up to 12 bits at a bit offset of up to 7 spans at most 19 bits, which is three
    // bytes. Codes of 8 bits or fewer need only two bytes.
    std::uint32_t bits = at[0] | at[1] << 8;
    if (CodeSize > 8) bits |= static_cast<std::uint32_t>(at[2]) << 16;
    const int code = static_cast<int>((bits >> (FCurrentBit & 7)) & static_cast<std::uint32_t>(CodeMask));
    FCurrentBit += CodeSize;
    return code;
  }

  int Percent() { return FSize > 0 ? static_cast<int>(FData.Position() * 100 / FSize) : 0; }

private:
  bool AtEnd() { return FData.Position() >= FSize; }

  TStream& FData;
  std::int64_t FSize;
  std::array<std::uint8_t, 260> FBuffer{};
  int FCurrentBit = 0;
  int FLastBit = 0;
};

// Pixels in image order into the bottom-up rows; those after the last row are
// dropped.
class TPixelWriter {
public:
  explicit TPixelWriter(const TGifPixels& Pixels) : FPixels(Pixels) {}

  // A frame without columns has no place for any pixel.
  bool Done() const { return FRow >= FPixels.Height || FPixels.Width == 0; }

  void Put(int Value) {
    if (Done()) return;
    // Image row 0 is the bitmap's last row, because the bitmap is stored bottom-up.
    std::uint8_t* row = FPixels.Bits + (FPixels.Height - 1 - FRow) * FPixels.RowSize;
    const auto v = static_cast<std::uint8_t>(Value);
    switch (FPixels.BitCount) {
    case 1: {
      std::uint8_t& b = row[FColumn >> 3];
      const int shift = 7 - (FColumn & 7);
      // A byte's first pixel overwrites the whole byte, and later pixels OR into it. This works
      // because each row is filled left to right.
      b = shift == 7 ? static_cast<std::uint8_t>((v & 1) << 7)
                     : static_cast<std::uint8_t>(b | (v & 1) << shift);
      break;
    }
    case 4: {
      std::uint8_t& b = row[FColumn >> 1];
      b = (FColumn & 1) == 0 ? static_cast<std::uint8_t>((v & 0x0F) << 4)
                             : static_cast<std::uint8_t>(b | (v & 0x0F));
      break;
    }
    default:
      row[FColumn] = v;
    }
    if (++FColumn < FPixels.Width) return;
    FColumn = 0;
    FRow = NextGifRow(FRow, FPass, FPixels.Height, FPixels.Interlaced);
  }

private:
  const TGifPixels& FPixels;
  int FRow = 0;
  int FColumn = 0;
  int FPass = 0;
};

[[noreturn]] void Corrupt() {
  throw EInvalidGraphicOperation("GIF encoded data is corrupt");
}

} // namespace

int NextGifRow(int Row, int& Pass, int Height, bool Interlaced) {
  if (!Interlaced) return Row + 1;
  // With Height 10, the rows come out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. The next result after that
  // is 11, which ends the image.
  static const int step[] = {8, 8, 4, 2};
  static const int start[] = {0, 4, 2, 1};
  Row += step[Pass];
  while (Row >= Height && Pass < 3) {
    ++Pass;
    Row = start[Pass];
  }
  return Row;
}

bool DecodeGifPixels(TStream& Data, const TGifPixels& Pixels, int BitsPerPixel,
                     const TGifProgress& Progress) {
  bool corrupt = false;
  WithGifProgress(Progress, [&] {
    std::uint8_t minimum = 0;
    Data.ReadBuffer(&minimum, 1);
    int codeBits = minimum;
    if (codeBits < 2 || codeBits > 9) {
      if (!TolerateCorruptGIF) throw EInvalidGraphicOperation("GIF code size not in range 2 to 9");
      codeBits = std::clamp(codeBits, 2, 9);
      corrupt = true;
    }
    // With codeBits 8, the clear code is 256, the end code is 257, the first free entry is 258,
    // and codes start at 9 bits.
    const int clearCode = 1 << codeBits;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;
    const int initialSize = codeBits + 1;
    int codeSize = initialSize;
    int limit = 1 << codeSize;
    int codeMask = limit - 1;
    int nextFree = firstFree;
    const int pixelMask = (1 << BitsPerPixel) - 1;
    bool tableFull = false;

    std::vector<std::uint16_t> prefix(MaxCodes), suffix(MaxCodes);
    // A string walk may hold MaxCodes + 1 entries before the overflow check
    // stops it, and the first character is pushed once more after it.
    std::vector<std::uint16_t> stack(MaxCodes + 2);
    int depth = 0;
    TPixelWriter out(Pixels);
    TCodeReader reader(Data);
    int oldCode = 0, firstChar = 0;

    int code = reader.Read(codeSize, codeMask);
    // Stops at the end code, when the data runs out, or once every row has been written.
    while (code != endCode && code != NoMoreData && !out.Done()) {
      if (code == clearCode) {
        codeSize = initialSize;
        limit = 1 << codeSize;
        codeMask = limit - 1;
        nextFree = firstFree;
        code = reader.Read(codeSize, codeMask);
        // The code after a clear is a single pixel, and it becomes the previous code for the next
        // table entry.
        oldCode = code;
        if (code == NoMoreData) break;
        firstChar = code & pixelMask;
        out.Put(firstChar);
        tableFull = false;
      } else {
        const int incoming = code;
        // This code is not in the table yet. Its string is the previous code's string plus that
        // string's first pixel, which is pushed first so that it comes out last.
        if (code >= nextFree) {
          code = oldCode;
          stack[depth++] = static_cast<std::uint16_t>(firstChar);
        }
        while (code > pixelMask) {
          // Bounds the prefix walk, so a table that loops back on itself cannot overrun the stack.
          if (depth > MaxCodes) {
            if (!TolerateCorruptGIF) Corrupt();
            corrupt = true;
            break;
          }
          stack[depth++] = suffix[code];
          code = prefix[code];
        }
        if (corrupt) break;
        firstChar = code & pixelMask;
        stack[depth++] = static_cast<std::uint16_t>(firstChar);
        while (depth > 0)
          out.Put(stack[--depth]);
        if (!tableFull) {
          // The new entry is the previous string extended by the first pixel of the current one.
          prefix[nextFree] = static_cast<std::uint16_t>(oldCode);
          suffix[nextFree] = static_cast<std::uint16_t>(firstChar);
          // When the table reaches the current width, codes grow by one bit. At 12 bits the table
          // stops growing until a clear code.
          if (++nextFree >= limit) {
            if (codeSize < MaxCodeSize) {
              ++codeSize;
              limit <<= 1;
              codeMask = limit - 1;
            } else {
              tableFull = true;
            }
          }
        }
        // Keeps the code as read, not the substitute used for a code that was not yet in the
        // table.
        oldCode = incoming;
      }
      code = reader.Read(codeSize, codeMask);
      ReportGifProgress(Progress, psRunning, reader.Percent());
    }
    // Running out of data before the end code raises even when corruption is tolerated.
    if (code == NoMoreData) throw EInvalidGraphicOperation("Stream read error");
  });
  return corrupt;
}
