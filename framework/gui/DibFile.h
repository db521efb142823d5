#pragma once
// Device-independent bitmap files: a 14-byte file header, a 40-byte
// information header, a colour table of 2^bits entries (blue, green, red, 0)
// for 1, 4 and 8 bits per pixel, then the rows bottom-up, each padded to a
// multiple of four bytes. These bytes are fixed by the programs that read our
// files, so Qt's own BMP handler is not used for them.
//
// In memory a 1-bit picture is a Format_Mono QImage, a 4- or 8-bit one a
// Format_Indexed8 QImage (the 4-bit one with at most 16 colours), a 24-bit one
// Format_BGR888, whose bytes are those of the file's rows.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int DibFileHeaderSize = 14;
constexpr int DibInfoHeaderSize = 40;

// Bytes of one row of `Width` pixels at `Bits` per pixel, padded to 32 bits.
std::int64_t DibRowSize(std::int64_t Width, int Bits);

struct TDibImage {
  QImage Image;
  int Bits = 0; // as the file had them: 1, 4, 8, 24 or 32
};

// EInvalidGraphic "Bitmap image is not valid" when a header, the colour table
// or the rows run past the data, or the file is of a kind we do not read
// (compressed, or another bit count); checked before any pixels are allocated.
TDibImage ReadDib(const std::uint8_t* Data, std::size_t Size);

// Bits 1, 4 and 8 take the pixel indexes of an indexed image (a 1- or 4-bit
// one its lowest bits); 24 writes the colours of any image.
std::vector<std::uint8_t> WriteDib(const QImage& Image, int Bits);
