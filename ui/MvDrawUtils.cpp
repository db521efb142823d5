/*
 * Implements the shared drawing and window helpers. StretchBitmapTransparent fills in default
 * sizes and picks the see-through key, then hands over to TransparentStretchBlt, which paints
 * without smoothing. CreateDisabledBitmapEx and ImageListDrawDisabled both turn an image into a
 * two-colour mask with MonochromeOf and paint it through RasterE20746, once offset in the
 * highlight colour and once in place in the darker colour. KillMessage hands its work to a
 * self-removing event filter whose one shared state is the marker event type, registered once per
 * process.
 */
#include "ui/MvDrawUtils.h"

#include "framework/base/Dialogs.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Screen.h"
#include "framework/gui/Actions.h"
#include "framework/gui/GraphicControl.h"
#include "framework/gui/Graphics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <string>

namespace {

// Clears the alpha byte, so pixels compare by colour alone.
constexpr QRgb RgbMask = 0x00FFFFFFu;
constexpr QRgb White = 0x00FFFFFFu;

QRgb RgbOf(TColor Color) {
  // Alpha is dropped so the result compares with pixels passed through RgbMask.
  return ColorToRGB(Color).rgb() & RgbMask;
}

// The platform's raster operation 0x00E20746, (destination xor brush) and
// source, xor destination, for a source of black and white pixels: where the
// source is white the brush is painted, where it is black the destination
// stays. Given as what to draw over the destination at the source's place:
// the brush there, transparency elsewhere. Which pixels of a monochrome
// source are white is its colour table's choice, as the platform takes a
// monochrome source through the text and background colours.
QImage RasterE20746(const QImage& Source, QRgb Brush) {
  QImage layer(Source.size(), QImage::Format_ARGB32);
  layer.fill(Qt::transparent);
  for (int y = 0; y < Source.height(); ++y)
    for (int x = 0; x < Source.width(); ++x)
      if ((Source.pixel(x, y) & RgbMask) == White) layer.setPixel(x, y, Brush | 0xFF000000u);
  return layer;
}

// A monochrome image, pixel index 1 where Marked says so, shown through the
// colours of index 0 and 1.
template <class Predicate>
QImage MonochromeOf(const QImage& Image, Predicate Marked, QRgb Colour0, QRgb Colour1) {
  QImage mono(Image.size(), QImage::Format_Mono);
  mono.setColorTable({Colour0 | 0xFF000000u, Colour1 | 0xFF000000u});
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      mono.setPixel(x, y, Marked(Image.pixel(x, y)) ? 1 : 0);
  return mono;
}

} // namespace

TColor PaletteColor(TColor Color) {
  const QRgb rgb = RgbOf(Color);
  // The channels are swapped into 0x02BBGGRR order: red 0x11, green 0x22, blue 0x33 give
  // 0x02332211.
  return 0x02000000u | TColor(qBlue(rgb)) << 16 | TColor(qGreen(rgb)) << 8 | TColor(qRed(rgb));
}

void TransparentStretchBlt(QPainter& Dest, const QRect& DestRect, const QImage& Source,
                           const QRect& SourceRect, QRgb TransparentColor) {
  // The key is masked because a QRgb given by the caller may carry an alpha byte.
  const QImage part = WithTransparentColor(Source.copy(SourceRect), TransparentColor & RgbMask);
  Dest.save();
  // With smoothing off, stretched pixels are copied rather than blended; save and restore hand the
  // painter back with its own hint.
  Dest.setRenderHint(QPainter::SmoothPixmapTransform, false);
  Dest.drawImage(DestRect, part);
  Dest.restore();
}

void StretchBitmapTransparent(QPainter& Dest, const TBitmap& Bitmap, TColor TransparentColor, int DstX,
                              int DstY, int DstW, int DstH, int SrcX, int SrcY, int SrcW, int SrcH) {
  if (Bitmap.Empty()) return;
  if (DstW < 1) DstW = Bitmap.Width();
  if (DstH < 1) DstH = Bitmap.Height();
  // Either source size below 1 resets the whole source rectangle, its origin included.
  if (SrcW < 1 || SrcH < 1) {
    SrcX = SrcY = 0;
    SrcW = Bitmap.Width();
    SrcH = Bitmap.Height();
  }
  const QRect target(DstX, DstY, DstW, DstH);
  const QRect source(SrcX, SrcY, SrcW, SrcH);
  if (TransparentColor == clNone) {
    Dest.save();
    Dest.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Dest.drawImage(target, Bitmap.Image(), source);
    Dest.restore();
    return;
  }
  // A monochrome bitmap is keyed on white, whatever TransparentColor is.
  QRgb key = White;
  if (!Bitmap.Monochrome())
    key = TransparentColor == clDefault ? BottomLeftColor(Bitmap.Image()) : RgbOf(TransparentColor);
  TransparentStretchBlt(Dest, target, Bitmap.Image(), source, key);
}

void StretchBitmapRectTransparent(QPainter& Dest, int X, int Y, int W, int H, const QRect& Source,
                                  const TBitmap& Bitmap, TColor TransparentColor) {
  StretchBitmapTransparent(Dest, Bitmap, TransparentColor, X, Y, W, H, Source.x(), Source.y(), Source.width(),
                           Source.height());
}

void DrawBitmapTransparent(QPainter& Dest, int X, int Y, const TBitmap& Bitmap, TColor TransparentColor) {
  StretchBitmapTransparent(Dest, Bitmap, TransparentColor, X, Y, Bitmap.Width(), Bitmap.Height(), 0, 0,
                           Bitmap.Width(), Bitmap.Height());
}

void CopyParentImage(QWidget* Control, QPainter& Dest) {
  if (!Control || !Control->parentWidget()) return;
  QWidget* parent = Control->parentWidget();
  const QRect bounds = Control->geometry();
  Dest.save();
  // Clips to the control's own size so nothing of the parent outside it is painted.
  Dest.setClipRect(QRect(QPoint(0, 0), bounds.size()), Qt::IntersectClip);
  // The region is in the parent's coordinates and is drawn at the origin, so the parent's pixel at
  // the control's top-left lands at (0, 0).
  parent->render(&Dest, QPoint(0, 0), QRegion(bounds), QWidget::DrawWindowBackground);
  // Children are kept bottom to top.
  for (QObject* child : parent->children()) {
    // Siblings after the control lie above it, so the walk ends here.
    if (child == Control) break;
    auto* sibling = dynamic_cast<TGraphicControl*>(child);
    if (!sibling || sibling->isHidden() || !sibling->geometry().intersects(bounds)) continue;
    // The sibling's position less the control's origin places it in the control's coordinates.
    sibling->render(&Dest, sibling->pos() - bounds.topLeft(), QRegion(), QWidget::RenderFlags());
  }
  Dest.restore();
}

std::unique_ptr<TBitmap> CreateDisabledBitmapEx(const TBitmap& Source, TColor Outline, TColor Background,
                                                TColor Highlight, TColor Shadow, bool DrawHighlight) {
  const QImage& image = Source.Image();
  QImage result(image.size(), QImage::Format_RGB32);
  result.fill(ColorToRGB(Background));
  // A monochrome source takes black as its outline. Matching pixels become index 1, shown white,
  // which is where RasterE20746 paints.
  const QRgb outline = Source.Monochrome() ? 0 : RgbOf(Outline);
  const QImage work = MonochromeOf(
      image, [outline](QRgb pixel) { return (pixel & RgbMask) == outline; }, 0, White);
  {
    // The painter is scoped so painting has ended before result is wrapped in the new bitmap.
    QPainter painter(&result);
    // The highlight goes first, one pixel right and down, and the shadow is painted over it, so
    // the highlight shows only along the right and bottom edges.
    if (DrawHighlight) painter.drawImage(QPoint(1, 1), RasterE20746(work, RgbOf(Highlight)));
    painter.drawImage(QPoint(0, 0), RasterE20746(work, RgbOf(Shadow)));
  }
  return std::make_unique<TBitmap>(result);
}

std::unique_ptr<TBitmap> CreateDisabledBitmap(const TBitmap& Source, TColor Outline) {
  return CreateDisabledBitmapEx(Source, Outline, clBtnFace, clBtnHighlight, clBtnShadow, true);
}

void ImageListDrawDisabled(const TImageList& Images, QPainter& Dest, int X, int Y, int Index,
                           TColor Highlight, TColor Grey, bool DrawHighlight) {
  const QIcon icon = Images.Image(Index);
  if (icon.isNull()) return;
  const QList<QSize> sizes = icon.availableSizes();
  // Takes the icon's first listed size, or 16x16 when it lists none.
  const QImage image = icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first()).toImage();
  // The silhouette is index 0, shown white; the see-through rest black.
  const QImage mask = MonochromeOf(
      image.convertToFormat(QImage::Format_ARGB32), [](QRgb pixel) { return qAlpha(pixel) < 128; }, White, 0);
  // Highlight first, then grey over it, as in CreateDisabledBitmapEx.
  if (DrawHighlight) Dest.drawImage(QPoint(X + 1, Y + 1), RasterE20746(mask, RgbOf(Highlight)));
  Dest.drawImage(QPoint(X, Y), RasterE20746(mask, RgbOf(Grey)));
}

void DrawFocusRect(QPainter& Canvas, const QRect& Rect, const QColor& Ink) {
  // A rectangle with no width or height gets no dots.
  if (Rect.isEmpty()) return;
  // Dots at even steps round the frame from its top-left corner.
  for (int x = Rect.left(); x <= Rect.right(); x += 2) {
    // A frame from x = 0 to x = 4 gets dots at 0, 2 and 4 on its top and bottom edges.
    Canvas.fillRect(x, Rect.top(), 1, 1, Ink);
    Canvas.fillRect(x, Rect.bottom(), 1, 1, Ink);
  }
  for (int y = Rect.top(); y <= Rect.bottom(); y += 2) {
    Canvas.fillRect(Rect.left(), y, 1, 1, Ink);
    Canvas.fillRect(Rect.right(), y, 1, 1, Ink);
  }
}

std::string ShortenString(const std::string& Text, const QFontMetrics& Metrics, int MaxWidth) {
  const std::u32string chars = QString::fromStdString(Text).toStdU32String();
  const int length = static_cast<int>(chars.size());
  QString result = QString::fromStdString(Text);
  // Counts in code points. For a six-character text that never fits, the tries are four characters
  // plus "...", then three, down to "..." alone, which is returned even if too wide. Empty text is
  // returned unchanged.
  for (int i = 1; i <= length;) {
    if (Metrics.horizontalAdvance(result) <= MaxWidth) break;
    ++i;
    result = QString::fromStdU32String(chars.substr(0, std::size_t(std::max(0, length - i)))) + "...";
  }
  return result.toStdString();
}

namespace {

// Drops the first event of its kind for the widget it filters, until a marker
// posted behind the events pending at its start comes back to it.
class TEventDropper : public QObject {
public:
  // With the widget as its parent, the dropper is deleted along with the widget.
  TEventDropper(QWidget* Widget, QEvent::Type Kind) : QObject(Widget), FWidget(Widget), FKind(Kind) {
    Widget->installEventFilter(this);
    // The marker is queued behind every event already posted, which bounds how long the dropper
    // waits.
    QCoreApplication::postEvent(this, new QEvent(Marker()));
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != FWidget || Event->type() != FKind) return false;
    // The first matching event ends the dropper, and returning true swallows it.
    Finish();
    return true;
  }

  bool event(QEvent* Event) override {
    // Reaching the marker means no matching event came before it, so nothing is dropped.
    if (Event->type() != Marker()) return QObject::event(Event);
    Finish();
    return true;
  }

private:
  static QEvent::Type Marker() {
    // Registered once per process and shared by every dropper.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  void Finish() {
    FWidget->removeEventFilter(this);
    // Finish runs inside event dispatch, so deletion is deferred rather than immediate.
    deleteLater();
  }

  QWidget* FWidget;
  QEvent::Type FKind;
};

} // namespace

void KillMessage(QWidget* Widget, QEvent::Type Kind) {
  // The dropper belongs to the widget and removes itself, so nothing here keeps it.
  if (Widget) new TEventDropper(Widget, Kind);
}

bool IsForegroundTask() {
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void DefaultBeep() {
  QApplication::beep();
}

void NotImplemented() {
  Screen().SetCursor(crDefault);
  MessageDlg("Function not yet implemented", mtInformation, mbOK);
  // Abort ends the operation with the silent EAbort exception, so control never returns to the
  // caller.
  Abort();
}
