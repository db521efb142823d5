#pragma once
// The picture side of a speed button: TMvButtonGlyph owns a bitmap of up to
// five side-by-side slices, one per button state, and cuts it into per-state
// images when they are first drawn. A bitmap with fewer slices gets the
// missing ones made up: the disabled image embossed from the bitmap's black
// pixels (from its darker pixels when it has no black), the inactive one (a
// flat button the mouse is not over) grey.
//
// Images live in shared lists: TGlyphCache hands out one TGlyphList per image
// size, so every button with glyphs of one size uses the same list. A list
// never shrinks; a freed slot is taken by the next image added. The cache
// exists while at least one glyph object does, and a list lives while it
// holds an image.
//
// The glyph object also lays out glyph and caption inside a button (LayOut),
// draws them with the drop-down mark (Draw), and DrawButtonFrame draws the
// button's frame.
//
// System colours (clBtnFace and the like) are resolved in the palette the
// glyph object is given, the owner's; a new palette drops the built images.

#include "framework/base/Component.h"
#include "framework/gui/Colors.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Graphics.h"

#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QRect>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QPainter;

// A button's states, also the slices' order in a glyph bitmap. Inactive is a
// drawing state only: a flat button the mouse is not over.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive, bsInactive };
constexpr int ButtonStateCount = 5;

// Where the glyph goes, the caption taking the other side.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// The frame's look: bsWin31 the old one, bsNew and bsAutoDetect the new one.
enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };

// Same-sized images by index. Deleting an image only frees its slot, which
// the next Add takes; indexes of the other images never change.
class TGlyphList {
public:
  TGlyphList(int Width, int Height) : FWidth(Width), FHeight(Height) {}

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Occupied slots.
  int Count() const { return FCount; }
  // Slots, free ones included.
  int Capacity() const { return static_cast<int>(FImages.size()); }

  // The image with every pixel of TransparentColor see-through, in a free
  // slot (a new one when none is free); its index.
  int AddMasked(const QImage& Image, QRgb TransparentColor);
  // Frees the slot; nothing happens to a free one.
  void Delete(int Index);
  // With its see-through pixels as alpha 0; a null image for a free slot.
  QImage Image(int Index) const;
  void Draw(QPainter& Canvas, QPoint Position, int Index) const;

private:
  int AllocateIndex();

  int FWidth;
  int FHeight;
  std::vector<QImage> FImages;
  std::vector<bool> FUsed; // one per slot of FImages
  int FCount = 0;
};

// One list per image size.
class TGlyphCache {
public:
  // The list of that size; a new one when there is none.
  TGlyphList* GetList(int Width, int Height);
  // A list left without images is freed.
  void ReturnList(TGlyphList* List);
  bool Empty() const { return FLists.empty(); }

private:
  std::vector<std::unique_ptr<TGlyphList>> FLists;
};

// The process's cache; null while no glyph object exists.
TGlyphCache* GlyphCache();

// Where LayOut puts things, in the painter's coordinates.
struct TGlyphPlacement {
  QPoint GlyphPos;
  QRect TextBounds;    // empty for an empty caption
  std::string Caption; // as it is drawn: shortened unless word-wrapped
};

class TMvButtonGlyph : public TPersistent {
public:
  TMvButtonGlyph();
  ~TMvButtonGlyph() override;

  const TBitmap& Glyph() const { return FSourceBitmap; }
  // The bitmap copies Value. A bitmap whose width is 2 to 5 times its height
  // holds that many slices, otherwise one; its transparent colour becomes the
  // glyph's.
  void SetGlyph(const TBitmap& Value);
  int NumGlyphs() const { return FNumGlyphs; }
  // 0 is ignored; more than 5 means 5.
  void SetNumGlyphs(int Value);
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor Value) { FTransparentColor = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  const QPalette& Palette() const { return FPalette; }
  void SetPalette(const QPalette& Value);

  // The list the images are in; null until one is built.
  TGlyphList* GlyphList() const { return FGlyphList; }
  // The state's image in GlyphList(), built on first use; -1 without a bitmap.
  int StateImage(TButtonState State);
  // Frees the built images, to be built again when next drawn.
  void ReleaseImages();

  // Glyph and caption placed in Client, moved by Offset (1, 1 for a pressed
  // button). Margin is the room between the button's edge and the glyph,
  // Spacing between glyph and caption; -1 for either shares the free room out
  // evenly. TextFlags are DrawTextDT's, for the caption; the painter's font
  // is the caption's.
  TGlyphPlacement LayOut(QPainter& Canvas, const QRect& Client, QPoint Offset, const std::string& Caption,
                         TButtonLayout Layout, int Margin, int Spacing, bool DropDownMark,
                         unsigned TextFlags) const;
  // Glyph, caption and drop-down mark, laid out as LayOut says; the caption in
  // the painter's pen colour unless State is disabled. Returns the caption's
  // bounds.
  QRect Draw(QPainter& Canvas, const QRect& Client, QPoint Offset, const std::string& Caption,
             TButtonLayout Layout, int Margin, int Spacing, bool DropDownMark, TButtonState State,
             unsigned TextFlags);

  TNotifyEvent OnChange;

private:
  void BitmapChanged();
  QImage Slice(int Index) const;
  QImage GreySlice() const;
  QRgb Rgb(TColor Color) const;
  void DrawDropDownMark(QPainter& Canvas, QPoint Position, TButtonState State) const;

  TBitmap FSourceBitmap;
  TGlyphList* FGlyphList = nullptr;
  std::array<int, ButtonStateCount> FIndexes;
  TColor FTransparentColor = clFuchsia;
  int FNumGlyphs = 1;
  bool FWordWrap = false;
  TAlignment FAlignment = taCenter;
  QPalette FPalette;
};

// The button's frame drawn inside Client, colours from Palette; returns the
// room left inside it.
QRect DrawButtonFrame(QPainter& Canvas, const QRect& Client, bool Down, bool Flat, TButtonStyle Style,
                      const QPalette& Palette);
