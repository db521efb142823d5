#pragma once
// Device-independent bitmap files made from a TBitmap, with a true-colour
// picture reduced to a palette by one of six methods. Pixel formats are the
// bitmap's by number: 1 = 1 bit, 2 = 4 bits, 3 = 8 bits, 6 = 24 bits.

#include "framework/base/Streams.h"
#include "framework/gui/Graphics.h"

#include <cstdint>
#include <memory>
#include <vector>

enum TReductionMethod { rmHistogram, rmMedianCut, rmFixed784, rmFixed666, rmComponentRamps, rmGrayscale };

// Nothing in the program changes it.
extern TReductionMethod DefaultReductionMethod;

struct TBitmapInfoHeader {
  std::uint32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

int GetBitmapPixelFormat(const TBitmap& Bitmap);
// A 40-byte header for the bitmap at the requested pixel format (any other
// number keeps the bitmap's own bit count). A missing or empty bitmap raises
// EInvalidGraphic "Bitmap image is not valid", as every routine here does.
void InitializeBitmapInfoHeader(const TBitmap* Bitmap, TBitmapInfoHeader& Header, int PixelFormat);
// The information header with its colour table, and the pixels, in bytes.
void GetDIBSizes(const TBitmap* Bitmap, int PixelFormat, int& InfoHeaderSize, int& ImageSize);
// The colour table and the bottom-up rows at the header's bit count (1, 4, 8
// or 24); the header's height is made positive first.
bool GetDIB(const TBitmap* Bitmap, TBitmapInfoHeader& Header, std::vector<std::uint8_t>& ColorTable,
            std::vector<std::uint8_t>& Bits);
// A whole bitmap file of the bitmap at the pixel format (1, 2, 3 or 6).
std::vector<std::uint8_t> DIBFromBitmap(const TBitmap* Bitmap, int PixelFormat);
// A bitmap file at the pixel format, positioned at 0. Format 3 is reached by
// the method; format 6 is the bitmap's 24-bit file whatever the method (the
// methods give palette indexes, which a 24-bit file cannot hold); any other
// format ends in NotImplemented.
std::unique_ptr<TMemoryStream> BitmapToDIBStream(const TBitmap& Bitmap, int PixelFormat, TReductionMethod Method);
// The smallest format that holds the colour count, by DefaultReductionMethod.
std::unique_ptr<TMemoryStream> ReduceColorsStream(const TBitmap& Bitmap, int Colors);

// The largest pixel buffer a picture read from a file or the clipboard may
// have: 128 MB, the allocation limit of Qt 6's image readers, so that we refuse
// what Qt refuses.
constexpr std::int64_t MaxPixelBufferBytes = 128LL * 1024 * 1024;
