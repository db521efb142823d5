#pragma once
// The LZW decoder of GIF frame data: codes of 3 to 12 bits packed
// least-significant bit first into sub-blocks of at most 255 bytes, a clear
// code that resets the table and an end code. The pixels go into the rows of a
// device-independent bitmap (bottom-up, each row padded to 32 bits).

#include "framework/base/Streams.h"
#include "ui/GifProgress.h"

#include <cstdint>

// Process-wide: repair corrupt frame data as far as it goes (on) or refuse it.
extern bool TolerateCorruptGIF;

struct TGifPixels {
  std::uint8_t* Bits; // zero-filled, RowSize * Height bytes
  int Width;
  int Height;
  int BitCount;         // 1, 4 or 8
  std::int64_t RowSize; // bytes of one row
  bool Interlaced;
};

// The image row after `Row`. Interlaced images are stored in four passes:
// every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
// A result at or beyond Height ends the image.
int NextGifRow(int Row, int& Pass, int Height, bool Interlaced);

// Decodes from Data's position (the minimum-code-size byte) into Pixels.
// Returns True when the data was corrupt and repaired (TolerateCorruptGIF);
// otherwise corrupt data raises EInvalidGraphicOperation, as does data that
// ends before the end code ("Stream read error").
bool DecodeGifPixels(TStream& Data, const TGifPixels& Pixels, int BitsPerPixel, const TGifProgress& Progress);
