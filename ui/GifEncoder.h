#pragma once
// The LZW encoder of GIF frame data, the counterpart of GifDecoder: the pixels
// of a device-independent bitmap's rows as codes packed least-significant bit
// first into sub-blocks of 255 bytes, the last one shorter, then the
// terminator.

#include "framework/base/Streams.h"
#include "ui/GifDecoder.h"

// Writes the minimum-code-size byte (2 for 1-bit pixels, else the bit count),
// the sub-blocks and the terminator to Data, taking the pixels in image order
// (by the interlace rule when Pixels.Interlaced). Pixels.Bits is only read.
void EncodeGifPixels(TStream& Data, const TGifPixels& Pixels, const TGifProgress& Progress);
