#include "ui/ToolEdit.h"

#include <QPainter>

namespace {

// The text's distance from the client area's left and top sides: the edit's
// own left margin, and a pixel more inside a frame.
QPoint TextMargins(const TCustomComboEdit& Editor) {
  const int inset = Editor.hasFrame() ? 1 : 0;
  return {Editor.textMargins().left() + inset, inset};
}

} // namespace

bool PaintComboText(const TCustomComboEdit& Editor, const std::string& Text, TAlignment Alignment,
                    bool StandardPaint, QPainter& Canvas) {
  if (StandardPaint) return false;
  const QPalette& palette = Editor.palette();
  const QPalette::ColorGroup group = Editor.isEnabled() ? QPalette::Active : QPalette::Disabled;
  const QColor background = palette.color(group, QPalette::Base);
  QColor ink = palette.color(QPalette::Active, QPalette::Text);
  // Grey text, unless the edit itself is grey and the text would vanish.
  if (!Editor.isEnabled() && background != palette.color(QPalette::Disabled, QPalette::Text))
    ink = palette.color(QPalette::Disabled, QPalette::Text);

  Canvas.save();
  const QRect client(QPoint(0, 0), Editor.ClientRect().size());
  Canvas.fillRect(client, background);
  Canvas.setClipRect(client);
  Canvas.setFont(Editor.font());
  Canvas.setPen(ink);
  const QString text = QString::fromStdString(Text);
  const QFontMetrics metrics = Canvas.fontMetrics();
  const QPoint margins = TextMargins(Editor);
  int left = margins.x();
  if (!Editor.PopupVisible()) {
    const int button = Editor.ButtonWidth();
    const int width = metrics.horizontalAdvance(text) + (button > 0 ? 1 : 0);
    if (Alignment == taRightJustify)
      left = client.width() - button - width - margins.x() - 2;
    else if (Alignment == taCenter)
      left = (client.width() - button - width) / 2;
  }
  Canvas.drawText(QPoint(left, margins.y() + metrics.ascent()), text);
  Canvas.restore();
  return true;
}
