/*
 * Draws button glyphs and captions. A glyph bitmap holds up to five state slices side by side, and
 * missing ones are derived: an embossed disabled image and a grey inactive one. Each state image
 * is built on first use and stored in a TGlyphList shared through a process-wide TGlyphCache, one
 * list per glyph size; all are released when the bitmap, slice count or palette changes. LayOut
 * places glyph and text along the layout's axis, with -1 margin or spacing meaning computed. Draw
 * paints them and an optional drop-down triangle, and DrawButtonFrame paints the bevels around a
 * face.
 */
#include "ui/MvButtonGlyph.h"

#include "framework/base/SysUtils.h"
#include "framework/gui/DrawText.h"
#include "ui/MvDrawUtils.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace {

// A state's slice is the slice numbered by its TButtonState value; a bitmap of more than this many
// square slices counts as one glyph (BitmapChanged).
constexpr int MaxGlyphs = 5;
// Drops alpha, so colour comparisons look at red, green and blue only.
constexpr QRgb RgbMask = 0x00FFFFFFu;

std::unique_ptr<TGlyphCache>& CacheInstance() {
  // Created by the first glyph's constructor and reset by the destructor of a glyph that finds it
  // empty, so GlyphCache() may return null.
  static std::unique_ptr<TGlyphCache> cache;
  return cache;
}

TGlyphCache& EnsureCache() {
  std::unique_ptr<TGlyphCache>& cache = CacheInstance();
  if (!cache) cache = std::make_unique<TGlyphCache>();
  return *cache;
}

// Brightness by the eye's weights of red, green and blue, 0 to 255.
int Brightness(QRgb Pixel) {
  // The weights sum to 256, so the shift keeps 0 to 255: white gives 256 × 255 >> 8 = 255.
  return (77 * qRed(Pixel) + 150 * qGreen(Pixel) + 29 * qBlue(Pixel)) >> 8;
}

bool HasBlack(const QImage& Image) {
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if ((Image.pixel(x, y) & RgbMask) == 0) return true;
  return false;
}

// The shape of a glyph without black, for the disabled image that embosses
// black: its dark pixels, those (the see-through colour left out) no brighter
// than the mean of them all, black on white. So a glyph drawn in colours (a
// letter on a coloured square, a style's grey arrow) still shows when its
// button is disabled.
QImage DarkPixels(const QImage& Image, QRgb Transparent) {
  QImage result(Image.size(), QImage::Format_RGB32);
  result.fill(Qt::white);
  long long total = 0;
  long long count = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (const QRgb pixel = Image.pixel(x, y) & RgbMask; pixel != Transparent) {
        total += Brightness(pixel);
        ++count;
      }
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (const QRgb pixel = Image.pixel(x, y) & RgbMask;
          pixel != Transparent && Brightness(pixel) * count <= total)
        result.setPixel(x, y, qRgb(0, 0, 0));
  return result;
}

TColor ColorOfRgb(QRgb Rgb) {
  // Red in the low byte, blue in the third.
  return TColor(qRed(Rgb)) | TColor(qGreen(Rgb)) << 8 | TColor(qBlue(Rgb)) << 16;
}

// Each line no wider than Width, ending in "..." where it had to be cut.
std::string ShortenLines(const std::string& Caption, const QFontMetrics& Metrics, int Width) {
  std::string result;
  std::size_t start = 0;
  // The <= keeps one pass for an empty caption or a trailing newline; start past the end stops the
  // loop.
  while (start <= Caption.size()) {
    std::size_t end = Caption.find('\n', start);
    if (end == std::string::npos) end = Caption.size();
    std::string line = Caption.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result += ShortenString(line, Metrics, Width) + "\n";
    start = end + 1;
  }
  // Drops the newline appended after the last line.
  return TrimRight(result);
}

// One-pixel frame: the top row and left column in TopLeft, the right column
// and bottom row in BottomRight, which also takes the two corners they share.
QRect Frame3D(QPainter& Canvas, const QRect& Rect, const QColor& TopLeft, const QColor& BottomRight) {
  if (Rect.width() <= 0 || Rect.height() <= 0) return Rect;
  // One short of the right column, which BottomRight paints over the full height.
  Canvas.fillRect(QRect(Rect.left(), Rect.top(), Rect.width() - 1, 1), TopLeft);
  Canvas.fillRect(QRect(Rect.left(), Rect.top(), 1, Rect.height() - 1), TopLeft);
  Canvas.fillRect(QRect(Rect.right(), Rect.top(), 1, Rect.height()), BottomRight);
  Canvas.fillRect(QRect(Rect.left(), Rect.bottom(), Rect.width(), 1), BottomRight);
  // The area inside the frame, one pixel in on each side.
  return Rect.adjusted(1, 1, -1, -1);
}

} // namespace

// --- TGlyphList -------------------------------------------------------------------

int TGlyphList::AllocateIndex() {
  // The first unused index is reused before the list grows; a deleted image stays in FImages until
  // its slot is taken, and Image hides it.
  const auto free = std::find(FUsed.begin(), FUsed.end(), false);
  const auto index = static_cast<std::size_t>(free - FUsed.begin());
  if (index >= FImages.size()) {
    FImages.emplace_back();
    FUsed.resize(FImages.size());
  }
  FUsed[index] = true;
  return static_cast<int>(index);
}

int TGlyphList::AddMasked(const QImage& Image, QRgb TransparentColor) {
  const int index = AllocateIndex();
  FImages[static_cast<std::size_t>(index)] = WithTransparentColor(Image, TransparentColor & RgbMask);
  ++FCount;
  return index;
}

void TGlyphList::Delete(int Index) {
  // Invalid or already freed indexes are ignored, so releasing twice does nothing.
  if (Index < 0 || Index >= Capacity() || !FUsed[static_cast<std::size_t>(Index)]) return;
  FUsed[static_cast<std::size_t>(Index)] = false;
  --FCount;
}

QImage TGlyphList::Image(int Index) const {
  if (Index < 0 || Index >= Capacity() || !FUsed[static_cast<std::size_t>(Index)]) return QImage();
  return FImages[static_cast<std::size_t>(Index)];
}

void TGlyphList::Draw(QPainter& Canvas, QPoint Position, int Index) const {
  const QImage image = Image(Index);
  if (!image.isNull()) Canvas.drawImage(Position, image);
}

// --- TGlyphCache ------------------------------------------------------------------

TGlyphList* TGlyphCache::GetList(int Width, int Height) {
  // Searched from the newest list back; a size not yet held gets a new list.
  for (auto list = FLists.rbegin(); list != FLists.rend(); ++list)
    if ((*list)->Width() == Width && (*list)->Height() == Height) return list->get();
  FLists.push_back(std::make_unique<TGlyphList>(Width, Height));
  return FLists.back().get();
}

void TGlyphCache::ReturnList(TGlyphList* List) {
  // Only a list holding no images is dropped, since other glyphs of the same size may still use
  // it.
  if (!List || List->Count() != 0) return;
  FLists.erase(std::remove_if(FLists.begin(), FLists.end(),
                              [List](const std::unique_ptr<TGlyphList>& held) { return held.get() == List; }),
               FLists.end());
}

TGlyphCache* GlyphCache() {
  return CacheInstance().get();
}

// --- TMvButtonGlyph ---------------------------------------------------------------

TMvButtonGlyph::TMvButtonGlyph() : FPalette(QGuiApplication::palette()) {
  // -1 marks a state whose image is not built yet.
  FIndexes.fill(-1);
  FSourceBitmap.OnChange = [this](TPersistent*) { BitmapChanged(); };
  EnsureCache();
}

TMvButtonGlyph::~TMvButtonGlyph() {
  ReleaseImages();
  FSourceBitmap.OnChange = nullptr;
  // The glyph that leaves the cache empty destroys it; the next constructor builds it again.
  if (GlyphCache() && GlyphCache()->Empty()) CacheInstance().reset();
}

void TMvButtonGlyph::SetGlyph(const TBitmap& Value) {
  ReleaseImages();
  FSourceBitmap.Assign(&Value);
}

void TMvButtonGlyph::SetNumGlyphs(int Value) {
  // Zero or negative counts are ignored and larger ones capped at five.
  if (Value <= 0) return;
  Value = std::min(Value, MaxGlyphs);
  if (Value == FNumGlyphs) return;
  ReleaseImages();
  FNumGlyphs = Value;
}

void TMvButtonGlyph::SetPalette(const QPalette& Value) {
  if (Value == FPalette) return;
  ReleaseImages();
  FPalette = Value;
}

void TMvButtonGlyph::BitmapChanged() {
  ReleaseImages();
  const int width = FSourceBitmap.Width();
  const int height = FSourceBitmap.Height();
  if (height > 0) {
    FTransparentColor = ColorOfRgb(FSourceBitmap.TransparentColor());
    // Only a width that is a whole multiple of the height sets the count: 64 × 16 gives 4 slices,
    // 96 × 16 gives 6 and so 1, and 40 × 16 keeps the count set before.
    if (width % height == 0) {
      const int slices = width / height;
      FNumGlyphs = slices > MaxGlyphs ? 1 : slices;
    }
  }
  if (OnChange) OnChange(this);
}

void TMvButtonGlyph::ReleaseImages() {
  for (int& index : FIndexes) {
    if (index != -1 && FGlyphList) FGlyphList->Delete(index);
    index = -1;
  }
  if (FGlyphList && GlyphCache()) GlyphCache()->ReturnList(FGlyphList);
  FGlyphList = nullptr;
}

QRgb TMvButtonGlyph::Rgb(TColor Color) const {
  return ColorToRGB(Color, FPalette).rgb();
}

// Slice Index over the button face; slice 0 for a slice the bitmap lacks.
QImage TMvButtonGlyph::Slice(int Index) const {
  const int width = FSourceBitmap.Width() / FNumGlyphs;
  const int height = FSourceBitmap.Height();
  // A state without its own slice falls back to slice 0.
  if (Index >= FNumGlyphs) Index = 0;
  QImage work(width, height, QImage::Format_RGB32);
  // Filled with the face first, so see-through pixels of the source come out as the button face.
  work.fill(Rgb(clBtnFace));
  {
    // Scoped so the painter ends before the image is returned.
    QPainter painter(&work);
    painter.drawImage(QPoint(0, 0), FSourceBitmap.Image(), QRect(Index * width, 0, width, height));
  }
  return work;
}

// Slice 0 in shades of grey by the eye's weights of red, green and blue; the
// see-through colour and the button face stay as they are.
QImage TMvButtonGlyph::GreySlice() const {
  QImage image = Slice(0);
  const QRgb transparent = Rgb(FTransparentColor) & RgbMask;
  const QRgb face = Rgb(clBtnFace) & RgbMask;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = line[x] & RgbMask;
      // The see-through colour and the face stay exact, so masking in AddMasked still finds them.
      if (pixel == transparent || pixel == face) continue;
      const int grey = Brightness(pixel);
      line[x] = qRgb(grey, grey, grey);
    }
  }
  return image;
}

int TMvButtonGlyph::StateImage(TButtonState State) {
  // Without a down slice the down state shares the up state's cached image.
  if (State == bsDown && FNumGlyphs < 3) State = bsUp;
  int& index = FIndexes[static_cast<std::size_t>(State)];
  if (index != -1) return index;
  const int width = FSourceBitmap.Width() / FNumGlyphs;
  const int height = FSourceBitmap.Height();
  // -1 tells Draw there is no glyph to paint.
  if (FSourceBitmap.Empty() || width <= 0 || height <= 0) return -1;
  if (!FGlyphList) FGlyphList = EnsureCache().GetList(width, height);
  QImage image;
  QRgb transparent = Rgb(FTransparentColor);
  switch (State) {
  case bsUp:
  case bsDown:
  case bsExclusive:
    image = Slice(State);
    break;
  case bsDisabled: {
    // With two or more slices, slice 1 is the bitmap's own disabled picture.
    if (FNumGlyphs > 1) {
      image = Slice(1);
      break;
    }
    std::unique_ptr<TBitmap> shape;
    // The emboss works on black; a glyph without black embosses its dark-pixel shape instead.
    if (!HasBlack(FSourceBitmap.Image()))
      shape = std::make_unique<TBitmap>(DarkPixels(FSourceBitmap.Image(), transparent & RgbMask));
    image = CreateDisabledBitmapEx(shape ? *shape : FSourceBitmap, clBlack, ColorOfRgb(Rgb(clBtnFace)),
                                   ColorOfRgb(Rgb(clBtnHighlight)), ColorOfRgb(Rgb(clBtnShadow)), true)
                ->Image();
    // The embossed image is drawn on the face, so the face colour becomes its see-through colour.
    transparent = Rgb(clBtnFace);
    break;
  }
  case bsInactive:
    image = FNumGlyphs < MaxGlyphs ? GreySlice() : Slice(bsInactive);
    break;
  }
  index = FGlyphList->AddMasked(image, transparent);
  FSourceBitmap.Dormant();
  return index;
}

TGlyphPlacement TMvButtonGlyph::LayOut(QPainter& Canvas, const QRect& Client, QPoint Offset,
                                       const std::string& Caption, TButtonLayout Layout, int Margin,
                                       int Spacing, bool DropDownMark, unsigned TextFlags) const {
  const bool vertical = Layout == blGlyphTop || Layout == blGlyphBottom;
  // Sizes as points, so that the layout's axis is one coordinate of each.
  auto along = [vertical](QPoint Size) { return vertical ? Size.y() : Size.x(); };
  QPoint glyphSize;
  if (!FSourceBitmap.Empty()) glyphSize = QPoint(FSourceBitmap.Width() / FNumGlyphs, FSourceBitmap.Height());
  const QPoint clientSize(Client.width(), Client.height());

  // A computed margin or spacing counts as zero when reserving room for the caption.
  const int givenSpacing = Spacing == -1 ? 0 : Spacing;
  const int givenMargin = Margin == -1 ? 0 : Margin;
  QSize room =
      vertical ? QSize(clientSize.x(), clientSize.y() - glyphSize.y() - givenSpacing - givenMargin)
               : QSize(clientSize.x() - glyphSize.x() - givenSpacing - givenMargin - (DropDownMark ? 9 : 0),
                       clientSize.y());
  room = room.expandedTo(QSize(0, 0));

  TGlyphPlacement result;
  // Without word wrap each line is cut to the room; with it, DrawTextDT breaks the lines.
  result.Caption = FWordWrap ? Caption : ShortenLines(Caption, Canvas.fontMetrics(), room.width());
  QRect bounds(0, 0, 0, 0);
  if (!result.Caption.empty()) {
    bounds.setWidth(room.width());
    // DT_CALCRECT only measures into bounds; the result is then kept within the room.
    DrawTextDT(Canvas, bounds, result.Caption,
               DT_CALCRECT | DT_CENTER | DT_VCENTER | (FWordWrap ? DT_WORDBREAK : 0) | TextFlags);
    bounds.setSize(bounds.size().boundedTo(room));
  }
  QPoint textSize(bounds.width(), bounds.height());

  if (DropDownMark) {
    // The mark sits after a glyph that is not on the left (6 pixels), otherwise after the text
    // (9), matching where Draw puts it.
    if (glyphSize.x() > 0 && glyphSize.y() > 0 && Layout != blGlyphLeft)
      glyphSize.rx() += 6;
    else
      textSize.rx() += 9;
  }

  QPoint glyphPos;
  QPoint textPos;
  if (vertical) {
    glyphPos.setX(clientSize.x() / 2 - glyphSize.x() / 2);
    textPos.setX(clientSize.x() / 2 - textSize.x() / 2);
  } else {
    glyphPos.setY(clientSize.y() / 2 - glyphSize.y() / 2);
    textPos.setY(clientSize.y() / 2 - textSize.y() / 2);
  }

  // With only a glyph or only text there is no gap, even when spacing was -1.
  if (textSize.x() == 0 || glyphSize.x() == 0) Spacing = 0;
  if (Margin == -1) {
    if (Spacing == -1) {
      // Three equal gaps: client 100, glyph 16, text 40 give (100 − 56) / 3 = 14, glyph at 14,
      // text at 44.
      Margin = (along(clientSize) - (along(glyphSize) + along(textSize))) / 3;
      Spacing = Margin;
    } else {
      // The whole group centred: 100 / 2 − (16 + 4 + 40) / 2 = 20.
      Margin = along(clientSize) / 2 - (along(glyphSize) + Spacing + along(textSize)) / 2;
    }
  } else if (Spacing == -1) {
    // Text centred in the space after the glyph: margin 4 gives (100 − 20) / 2 − 20 = 20, text
    // from 40 to 80.
    Spacing = (along(clientSize) - (Margin + along(glyphSize))) / 2 - along(textSize) / 2;
  }

  switch (Layout) {
  case blGlyphLeft:
    glyphPos.setX(Margin);
    textPos.setX(glyphPos.x() + glyphSize.x() + Spacing);
    break;
  case blGlyphRight:
    // Right and bottom layouts measure the margin from the far edge.
    glyphPos.setX(clientSize.x() - Margin - glyphSize.x());
    textPos.setX(glyphPos.x() - Spacing - textSize.x());
    break;
  case blGlyphTop:
    glyphPos.setY(Margin);
    textPos.setY(glyphPos.y() + glyphSize.y() + Spacing);
    break;
  case blGlyphBottom:
    glyphPos.setY(clientSize.y() - Margin - glyphSize.y());
    textPos.setY(glyphPos.y() - Spacing - textSize.y());
    break;
  }

  const QPoint shift = Client.topLeft() + Offset;
  result.GlyphPos = glyphPos + shift;
  // Sized by the measured bounds, without the 9 pixels added for a mark.
  result.TextBounds = QRect(textPos + shift, bounds.size());
  return result;
}

QRect TMvButtonGlyph::Draw(QPainter& Canvas, const QRect& Client, QPoint Offset, const std::string& Caption,
                           TButtonLayout Layout, int Margin, int Spacing, bool DropDownMark,
                           TButtonState State, unsigned TextFlags) {
  const TGlyphPlacement layout =
      LayOut(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, DropDownMark, TextFlags);
  const int image = StateImage(State);
  if (image != -1) FGlyphList->Draw(Canvas, layout.GlyphPos, image);

  QRect text = layout.TextBounds;
  const unsigned flags = TextFlags | AlignmentFlag(FAlignment) | (FWordWrap ? DT_WORDBREAK : 0) | DT_VCENTER;
  // Saved so the disabled pens do not outlast this call.
  Canvas.save();
  if (State == bsDisabled) {
    // A highlight copy one pixel down and right under the shadow-coloured text makes it look
    // engraved.
    QRect engraved = text.translated(1, 1);
    Canvas.setPen(ColorToRGB(clBtnHighlight, FPalette));
    DrawTextDT(Canvas, engraved, layout.Caption, flags);
    Canvas.setPen(ColorToRGB(clBtnShadow, FPalette));
  }
  DrawTextDT(Canvas, text, layout.Caption, flags);
  Canvas.restore();

  if (DropDownMark) {
    const bool glyph = !FSourceBitmap.Empty();
    QPoint mark;
    // Right of the glyph with a 1-pixel gap at its middle height, else 3 pixels after the text.
    if (Layout != blGlyphLeft && glyph) {
      const QSize size(FSourceBitmap.Width() / FNumGlyphs, FSourceBitmap.Height());
      mark = QPoint(layout.GlyphPos.x() + size.width() + 1, layout.GlyphPos.y() + size.height() / 2);
    } else {
      const QRect& bounds = layout.TextBounds;
      // Equals left + (width − 7) / 2, centring the 7-pixel triangle in the client when there is
      // no caption.
      const int x = layout.Caption.empty() ? (Client.left() + Client.left() + Client.width() - 7) / 2
                                           : bounds.left() + bounds.width() + 3;
      mark = QPoint(x, bounds.top() + bounds.height() / 2);
    }
    DrawDropDownMark(Canvas, mark, State);
  }
  return layout.TextBounds;
}

// A downward triangle of rows 7, 5, 3 and 1 pixels wide, its top row at
// Position's height less one; engraved when disabled.
void TMvButtonGlyph::DrawDropDownMark(QPainter& Canvas, QPoint Position, TButtonState State) const {
  auto triangle = [&Canvas](QPoint At, const QColor& Color) {
    // Each row starts one pixel further right and is two narrower: 7, 5, 3, 1.
    for (int row = 0; row < 4; ++row)
      Canvas.fillRect(QRect(At.x() + row, At.y() - 1 + row, 7 - 2 * row, 1), Color);
  };
  if (State == bsDisabled) {
    // The highlight copy goes first so the shadow triangle lies over it.
    triangle(Position + QPoint(1, 1), ColorToRGB(clBtnHighlight, FPalette));
    triangle(Position, ColorToRGB(clBtnShadow, FPalette));
    return;
  }
  triangle(Position, ColorToRGB(clBtnText, FPalette));
}

// --- DrawButtonFrame --------------------------------------------------------------

QRect DrawButtonFrame(QPainter& Canvas, const QRect& Client, bool Down, bool Flat, TButtonStyle Style,
                      const QPalette& Palette) {
  auto colour = [&Palette](TColor Color) { return ColorToRGB(Color, Palette); };
  const QColor frame = colour(clWindowFrame);
  const QColor highlight = colour(clBtnHighlight);
  const QColor shadow = colour(clBtnShadow);
  const QColor face = colour(clBtnFace);
  // The platform's new-style controls are always in use.
  const bool newLook = Style != bsWin31;
  QRect rect = Client;
  if (!Down) {
    if (newLook) {
      // Raised new look: an outer highlight and frame ring, then a face and shadow one; flat
      // buttons get one highlight and shadow ring.
      if (!Flat) rect = Frame3D(Canvas, rect, highlight, frame);
      rect = Frame3D(Canvas, rect, Flat ? highlight : face, shadow);
    } else if (!Flat) {
      rect = Frame3D(Canvas, rect, frame, frame);
      rect = Frame3D(Canvas, rect, highlight, shadow);
    } else {
      rect = Frame3D(Canvas, rect, highlight, frame);
    }
  } else if (newLook) {
    // Pressed new look reverses the bevel: frame on top and left, highlight on right and bottom.
    rect = Frame3D(Canvas, rect, frame, highlight);
    if (!Flat) rect = Frame3D(Canvas, rect, shadow, face);
  } else if (!Flat) {
    rect = Frame3D(Canvas, rect, frame, frame);
    // Pressed old look shades only the top and left, without moving the inner edge.
    Canvas.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), shadow);
    Canvas.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), shadow);
  } else {
    rect = Frame3D(Canvas, rect, frame, highlight);
  }
  // One more pixel in: a raised, non-flat new-look 100 × 30 face goes 98 × 28, 96 × 26, then 94 ×
  // 24.
  return rect.adjusted(1, 1, -1, -1);
}
