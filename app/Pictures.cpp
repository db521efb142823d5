#include "app/Pictures.h"

#include "framework/gui/Graphics.h"
#include "framework/gui/JpegImage.h"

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

QIcon LetterGlyph(const QColor& Color, const char* Letter) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // A crisp black outline: a disabled button embosses a glyph from its black
  // pixels, so a glyph without any would vanish when its button is disabled.
  painter.setBrush(Color);
  painter.setPen(Qt::black);
  painter.drawRoundedRect(QRect(0, 0, 15, 15), 3, 3);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(11);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Letter);
  return QIcon(pixmap);
}
