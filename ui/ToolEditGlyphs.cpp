/*
 * Builds button glyph images: a monochrome row of three two-pixel-square dots for an ellipsis
 * button, sized to the button, and a square down arrow drawn by the widget's style on the button
 * colour, as big as a scroll bar is wide.
 */
#include "ui/ToolEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

QImage MakeEllipsisGlyph(int ButtonWidth) {
  const int width = std::max(1, ButtonWidth - 6);
  QImage image(width, 4, QImage::Format_Mono);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  image.fill(0);
  // For ButtonWidth 20: width 14, gap 3, start 1, so the dots cover x 1–2, 6–7 and 11–12.
  const int gap = std::clamp((width - 6) / 2, 1, 3);
  const int start = (width - 6 - 2 * gap) / 2;
  for (const int left : {start, start + gap + 2, start + 2 * gap + 4})
    for (int x = std::max(left, 0); x < std::min(left + 2, width); ++x)
      for (int y = 1; y < 3; ++y)
        image.setPixel(x, y, 1);
  return image;
}

// The face around the arrow, the bottom-left pixel included, is the glyph's
// see-through colour.
QImage MakeDropDownGlyph(const QWidget& Widget) {
  const int size = Widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &Widget);
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Widget.palette().color(QPalette::Button));
  QPainter painter(&image);
  QStyleOption option;
  option.initFrom(&Widget);
  option.rect = image.rect().adjusted(size / 4, size / 4, -size / 4, -size / 4);
  Widget.style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, &Widget);
  return image;
}
