#include "app/Pictures.h"

#include "framework/gui/Graphics.h"
#include "framework/gui/JpegImage.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <memory>

void LoadEmbeddedPicture(TPicture& Picture, const std::string& Name, std::unique_ptr<TGraphic> Graphic) {
  Graphic->LoadFromResource(":/pictures/" + Name);
  Picture.SetGraphic(std::move(Graphic));
}

void LoadEmbeddedPicture(TPicture& Picture, const std::string& Name) {
  LoadEmbeddedPicture(Picture, Name, std::make_unique<TJPEGImage>());
}

namespace {

// A letter in white on a rounded square of the colour, over what the device
// already holds at its corners. No black in it: a disabled button embosses a
// glyph without black from its darker pixels, the square, with the letter
// cut out of it (black would be embossed alone, and the letter lost). The
// square is drawn without smoothing, so that the corners keep the background
// exactly.
void DrawLetterGlyph(QPaintDevice& Device, const QColor& Color, const char* Letter) {
  QPainter painter(&Device);
  painter.setBrush(Color);
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRect(0, 0, 16, 16), 3, 3);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(11);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Letter);
}

} // namespace

QIcon LetterGlyph(const QColor& Color, const char* Letter) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  DrawLetterGlyph(pixmap, Color, Letter);
  return QIcon(pixmap);
}

std::unique_ptr<TBitmap> LetterBitmap(const QColor& Color, const char* Letter) {
  const QRgb fuchsia = qRgb(255, 0, 255);
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(fuchsia);
  DrawLetterGlyph(image, Color, Letter);
  auto bitmap = std::make_unique<TBitmap>(image);
  bitmap->SetTransparentColor(fuchsia);
  return bitmap;
}
