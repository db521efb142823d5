#pragma once
// Shared drawing and window routines of the UI library: bitmaps drawn with a
// see-through colour, the background under a see-through control, embossed
// "disabled" glyphs, text shortened with "...", and a few window routines.
//
// Drawing goes through a QPainter (a TCanvas gives its Painter()).

#include "framework/gui/Colors.h"

#include <QEvent>
#include <QImage>
#include <QRect>

#include <memory>
#include <string>

class QFontMetrics;
class QPainter;
class QWidget;
class TBitmap;
class TImageList;

// Color as an RGB value marked palette-relative (0x02 in the high byte), system
// colours resolved in the application's palette. Palettes are no concern of
// ours, so the mark only says where the value came from.
TColor PaletteColor(TColor Color);

// The source rectangle of Source stretched into the destination rectangle,
// leaving out every pixel of TransparentColor: there the destination shows
// through. Stretching picks pixels, it never blends them.
void TransparentStretchBlt(QPainter& Dest, const QRect& DestRect, const QImage& Source,
                           const QRect& SourceRect, QRgb TransparentColor);

// Bitmap drawn at (DstX, DstY) in DstW x DstH, from the source rectangle
// (SrcX, SrcY, SrcW, SrcH). A destination width or height below 1 is the
// bitmap's; a source width or height below 1 takes the whole bitmap.
// TransparentColor: clNone draws every pixel; clDefault takes the colour of the
// bottom-left pixel; a monochrome bitmap is see-through where it is white,
// whatever the colour.
void StretchBitmapTransparent(QPainter& Dest, const TBitmap& Bitmap, TColor TransparentColor, int DstX,
                              int DstY, int DstW, int DstH, int SrcX, int SrcY, int SrcW, int SrcH);
void StretchBitmapRectTransparent(QPainter& Dest, int X, int Y, int W, int H, const QRect& Source,
                                  const TBitmap& Bitmap, TColor TransparentColor);
// The whole bitmap at its own size.
void DrawBitmapTransparent(QPainter& Dest, int X, int Y, const TBitmap& Bitmap, TColor TransparentColor);

// Paints into Dest, in Control's coordinates, what lies under Control: its
// parent's background and the graphic controls (GraphicControl.h) below it
// in z-order that overlap it. Windows, that is every other widget, are left
// out, and so are the controls above it. Nothing without a control or a
// parent.
void CopyParentImage(QWidget* Control, QPainter& Dest);

// The embossed look of a disabled glyph, as a new bitmap of Source's size: the
// Background colour, and every pixel of Source in the Outline colour painted
// in the Shadow colour, over the same pixels painted one pixel right and down
// in the Highlight colour when DrawHighlight is set. In a monochrome source
// the black pixels are the outline, whatever Outline says.
std::unique_ptr<TBitmap> CreateDisabledBitmapEx(const TBitmap& Source, TColor Outline, TColor Background,
                                                TColor Highlight, TColor Shadow, bool DrawHighlight);
// With the button face as background, its highlight and shadow.
std::unique_ptr<TBitmap> CreateDisabledBitmap(const TBitmap& Source, TColor Outline);

// Image Index of Images drawn at (X, Y) as a flat silhouette: every pixel
// that is not see-through in the Grey colour, over the same silhouette one
// pixel right and down in the Highlight colour when DrawHighlight is set.
void ImageListDrawDisabled(const TImageList& Images, QPainter& Dest, int X, int Y, int Index,
                           TColor Highlight, TColor Grey, bool DrawHighlight);

// The dotted frame that marks the focus: every other pixel along the edges of
// Rect in Ink. Drawn the same in every style and however the focus came,
// where a style's own focus frame may show only after a key moved the focus.
void DrawFocusRect(QPainter& Canvas, const QRect& Rect, const QColor& Ink);

// Text (UTF-8) as it is when it is at most MaxWidth wide in Metrics' font;
// otherwise its longest start, two characters shorter at least, that fits
// with "..." after it; "..." when none does.
std::string ShortenString(const std::string& Text, const QFontMetrics& Metrics, int MaxWidth);

// Drops one pending event of that kind for Widget: the first that reaches it
// before the events posted so far have all been delivered. Later ones reach
// it. Quitting is not an event of a widget, so it is never dropped.
void KillMessage(QWidget* Widget, QEvent::Type Kind);

// True while one of the application's windows is the active one.
bool IsForegroundTask();

void DefaultBeep();

// For an operation the library does not offer: the screen cursor goes back to
// the default, the box "Function not yet implemented" is shown, and the
// operation ends with the silent abort (EAbort).
[[noreturn]] void NotImplemented();
