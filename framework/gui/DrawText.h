#pragma once
// Text drawn and measured as the platform's DrawText does it, for the flags
// below (the values are the platform's). The painter's font and pen colour
// are the text's; the background is never filled.
//
//   DT_LEFT, DT_CENTER, DT_RIGHT  each line aligned in the rectangle
//   DT_VCENTER     centred vertically; only with DT_SINGLELINE, as there
//   DT_WORDBREAK   lines broken between words to fit the rectangle's width
//   DT_SINGLELINE  one line, line breaks included
//   DT_EXPANDTABS  tabs move to the next tab stop
//   DT_NOCLIP      text that does not fit is drawn beyond the rectangle
//   DT_CALCRECT    nothing drawn: the rectangle keeps its top-left corner
//                  and takes the text's size (wider than it was only when a
//                  word does not fit)
//   DT_NOPREFIX    "&" is an ordinary character; without it "&x" shows x
//                  underlined as a mnemonic and "&&" shows one "&"

#include "framework/gui/Controls.h"

#include <QRect>

#include <string_view>

class QFontMetrics;
class QPainter;

constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_EXPANDTABS = 0x0040;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;

// DT_LEFT, DT_RIGHT or DT_CENTER, as a control's Alignment says.
unsigned AlignmentFlag(TAlignment Alignment);

// Draws Text (UTF-8) in Rect, or with DT_CALCRECT measures it into Rect.
// Returns the height of the text; 0 for an empty text, which with
// DT_CALCRECT leaves Rect without width or height.
int DrawTextDT(QPainter& Painter, QRect& Rect, std::string_view Text, unsigned Flags);

// DT_CALCRECT without a painter, for a control that sizes itself outside its
// paint: Metrics of the font on the device the text will be drawn on.
int MeasureTextDT(const QFontMetrics& Metrics, QRect& Rect, std::string_view Text, unsigned Flags);
