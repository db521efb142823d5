#pragma once
// JPEG files read and written through libjpeg's classic (IJG 6b) interface,
// without Qt, so that the reader can be fuzzed on its own.
//
// libjpeg reports errors through an error-exit callback that must not return.
// It leaves the library by longjmp back into the function that started the
// call, where only C objects live; the error is thrown from there as
// EInvalidGraphic, so no C++ exception ever passes through libjpeg.

#include <cstddef>
#include <cstdint>
#include <vector>

// Rows top first, three bytes (red, green, blue) per pixel, no padding.
struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;
};

// Grey and colour JPEG files decode to RGB. EInvalidGraphic names what is
// wrong with a file that is empty, cut short or not a JPEG file.
TRgbImage DecodeJpeg(const std::uint8_t* Data, std::size_t Size);
// Quality 1 to 100.
std::vector<std::uint8_t> EncodeJpeg(const TRgbImage& Image, int Quality);
