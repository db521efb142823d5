#pragma once
// Colours as controls and drawing routines take them: a 32-bit value that is
// an RGB colour (0x00BBGGRR, red in the low byte), a system colour
// (0x800000nn: a role of the widget palette, so it follows the palette), or
// one of the markers clNone and clDefault, which are no colour at all.

#include <QColor>

#include <cstdint>

class QPalette;

using TColor = std::uint32_t;

constexpr TColor clNone = 0x1FFFFFFF;    // no colour: nothing is see-through
constexpr TColor clDefault = 0x20000000; // the colour the picture itself gives

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF;

constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowFrame = 0x80000006;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clHighlight = 0x8000000D;
constexpr TColor clHighlightText = 0x8000000E;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clGrayText = 0x80000011;
constexpr TColor clBtnText = 0x80000012;
constexpr TColor clBtnHighlight = 0x80000014;

constexpr bool IsSystemColor(TColor Color) {
  return (Color & 0xFF000000u) == 0x80000000u;
}

// The colour to paint with: a system colour from Palette (black for one the
// palette has no role for), an RGB colour as it is, also when marked
// palette-relative (0x02 in the high byte); a marker gives an invalid QColor.
QColor ColorToRGB(TColor Color, const QPalette& Palette);
// With the application's palette.
QColor ColorToRGB(TColor Color);
