/*
 * Turns the DT_ flags into Qt alignment and text flags, then draws UTF-8 text with a QPainter or
 * measures it with QFontMetrics. Both paths share the flag translation and treat an empty text as
 * having no size.
 */
#include "framework/gui/DrawText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

namespace {

int QtFlags(unsigned Flags) {
  int flags = 0;
  // DT_LEFT is zero, so left alignment is the fallback; DT_CENTER wins when centre and right are
  // both set.
  if (Flags & DT_CENTER)
    flags |= Qt::AlignHCenter;
  else if (Flags & DT_RIGHT)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  if ((Flags & DT_SINGLELINE) && (Flags & DT_VCENTER))
    flags |= Qt::AlignVCenter;
  else
    flags |= Qt::AlignTop;
  // DT_WORDBREAK is ignored together with DT_SINGLELINE, as only one of the two Qt flags is set.
  if (Flags & DT_SINGLELINE)
    flags |= Qt::TextSingleLine;
  else if (Flags & DT_WORDBREAK)
    flags |= Qt::TextWordWrap;
  if (Flags & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  if (Flags & DT_NOCLIP) flags |= Qt::TextDontClip;
  // Mnemonics are on by default, so "&" is hidden unless DT_NOPREFIX is given.
  if (!(Flags & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
  return flags;
}

QString TextOf(std::string_view Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The measured size goes to the rectangle's own corner: the platform measures
// from the top-left whatever the alignment, and callers rely on that.
int Measure(const QRect& Bounds, QRect& Rect) {
  Rect.setSize(Bounds.size());
  return Bounds.height();
}

} // namespace

unsigned AlignmentFlag(TAlignment Alignment) {
  switch (Alignment) {
  case taRightJustify:
    return DT_RIGHT;
  case taCenter:
    return DT_CENTER;
  case taLeftJustify:
    break;
  }
  return DT_LEFT;
}

int MeasureTextDT(const QFontMetrics& Metrics, QRect& Rect, std::string_view Text, unsigned Flags) {
  if (Text.empty()) {
    Rect.setSize(QSize(0, 0));
    return 0;
  }
  return Measure(Metrics.boundingRect(Rect, QtFlags(Flags), TextOf(Text)), Rect);
}

int DrawTextDT(QPainter& Painter, QRect& Rect, std::string_view Text, unsigned Flags) {
  // Measuring uses the painter's font on the painter's device, so sizes match what drawing there
  // would give.
  if (Flags & DT_CALCRECT)
    return MeasureTextDT(QFontMetrics(Painter.font(), Painter.device()), Rect, Text, Flags);
  if (Text.empty()) return 0;
  QRect drawn;
  Painter.drawText(Rect, QtFlags(Flags), TextOf(Text), &drawn);
  // The height is that of the rectangle Qt reports the text took, not of Rect.
  return drawn.height();
}
