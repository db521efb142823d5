#pragma once
// The bytes of the GIF format that its reader and its writer share: the block
// separators, the flags of the packed bytes, the labels of the four extension
// kinds (TExtension::TKind, in that order) and the sizes of the fixed blocks.

#include <array>
#include <cstdint>

namespace GifFormat {

constexpr std::uint8_t ExtensionIntroducer = 0x21; // '!'
constexpr std::uint8_t ImageSeparator = 0x2C;      // ','
constexpr std::uint8_t Trailer = 0x3B;             // ';'
// In the image descriptor's packed byte.
constexpr std::uint8_t LocalTableFlag = 0x80;
constexpr std::uint8_t InterlaceFlag = 0x40;
// In the logical screen's packed byte.
constexpr std::uint8_t GlobalTableFlag = 0x80;
// In a graphic control's packed byte: the transparent index is present.
constexpr std::uint8_t TransparentFlag = 0x01;

constexpr std::array<std::uint8_t, 4> ExtensionLabels = {0xF9, 0x01, 0xFF, 0xFE};

constexpr int LogicalScreenSize = 7;
constexpr int ImageDescriptorSize = 9;

} // namespace GifFormat
