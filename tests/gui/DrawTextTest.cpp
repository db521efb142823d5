/*
 * Tests the text drawing and measuring helpers in two ways: by painting onto a white in-memory
 * image, and by measuring with the default font's metrics. TTextImage draws black text through
 * DrawTextDT. Its Ink method finds the bounding box of every non-white pixel, so placement,
 * clipping and underlining are judged from the pixels drawn. Metrics supplies the line height, and
 * Measured returns the rectangle MeasureTextDT leaves behind. The cases cover line counts, the
 * widest line, empty text, ampersand mnemonics, alignment, clipping and the calculate-only flag.
 */
#include "framework/gui/DrawText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

// Black text on a white image of 200 x 60.
struct TTextImage {
  // Format_RGB32 has no alpha channel, so each pixel reads back as an opaque colour and can be
  // compared directly with qRgb(255, 255, 255).
  QImage Image{200, 60, QImage::Format_RGB32};
  // Ink counts as drawn any pixel that is not exactly white, so the whole image has to start
  // white.
  TTextImage() { Image.fill(Qt::white); }

  int Draw(QRect Rect, const std::string& Text, unsigned Flags) {
    // The painter is destroyed when Draw returns, which ends painting before any later Ink call
    // reads the image.
    QPainter painter(&Image);
    painter.setPen(Qt::black);
    return DrawTextDT(painter, Rect, Text, Flags);
  }

  // The smallest rectangle holding every pixel that is not white; empty when
  // nothing was drawn.
  QRect Ink() const {
    QRect ink;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x)
        if (Image.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
    return ink;
  }
};

QFontMetrics Metrics() {
  // A 1 x 1 image serves as the paint device, so the metrics use a painter's default font at the
  // same resolution as the 200 x 60 images the text is drawn on.
  QImage device(1, 1, QImage::Format_RGB32);
  return QFontMetrics(QPainter(&device).font(), &device);
}

QRect Measured(const std::string& Text, unsigned Flags, QRect Rect = QRect(10, 5, 300, 0)) {
  // MeasureTextDT adjusts Rect in place. Its return value is dropped here and only the rectangle
  // is handed back. The default rectangle has zero height, so the height comes from the text
  // alone.
  MeasureTextDT(Metrics(), Rect, Text, Flags);
  return Rect;
}

} // namespace

TEST(DrawText, MeasuringKeepsTheTopLeftCornerAndCountsLines) {
  // A text of n lines must measure at least n * line and less than (n + 1) * line.
  const int line = Metrics().height();
  const struct {
    const char* Text;
    unsigned Flags;
    int Width;
    int Lines;
  } cases[] = {
      {"Autenticação", DT_LEFT, 300, 1},
      {"Autenticação", DT_RIGHT, 300, 1},
      {"Autenticação", DT_CENTER | DT_VCENTER | DT_SINGLELINE, 300, 1},
      {"um\ndois", DT_LEFT, 300, 2},
      {"um\ndois", DT_SINGLELINE, 300, 1},
      {"um dois três", DT_WORDBREAK, 300, 1},
      // Each word on a line of its own when the width holds only one.
      {"um dois três", DT_WORDBREAK, 1, 3},
      {"um dois três", DT_LEFT, 1, 1},
  };
  // Each case starts from a zero-height rectangle at (10, 5). Measuring may change its width and
  // height but never its top-left corner.
  for (const auto& c : cases) {
    QRect rect(10, 5, c.Width, 0);
    const int height = MeasureTextDT(Metrics(), rect, c.Text, c.Flags | DT_CALCRECT);
    EXPECT_EQ(rect.topLeft(), QPoint(10, 5)) << c.Text << " flags " << c.Flags;
    // For example, "um\ndois" with DT_LEFT has 2 lines, so its height must lie in [2 * line, 3 *
    // line). With DT_SINGLELINE the newline does not break, and the range is [line, 2 * line).
    EXPECT_GE(height, c.Lines * line) << c.Text << " flags " << c.Flags;
    EXPECT_LT(height, (c.Lines + 1) * line) << c.Text << " flags " << c.Flags;
    // The returned height and the rectangle's new height must agree.
    EXPECT_EQ(rect.height(), height) << c.Text << " flags " << c.Flags;
  }
}

TEST(DrawText, MeasuringGivesTheWidthOfTheWidestLine) {
  // Narrower than the rectangle, and wider when a word does not fit.
  const int wide = Measured("abcabc", DT_LEFT).width();
  EXPECT_GT(wide, Measured("abc", DT_LEFT).width());
  EXPECT_LT(wide, 300);
  // With two lines the width is that of the wider line, whichever line comes first and whatever
  // the alignment.
  EXPECT_EQ(Measured("abc\nabcabc", DT_LEFT).width(), wide);
  EXPECT_EQ(Measured("abcabc\nabc", DT_RIGHT).width(), wide);
  // A 5-pixel box with word breaking cannot split the single word, so the width grows to the
  // word's full width instead of staying at 5.
  EXPECT_EQ(Measured("abcabc", DT_WORDBREAK, QRect(0, 0, 5, 0)).width(), wide);
}

TEST(DrawText, EmptyTextHasNoSize) {
  QRect rect(10, 5, 100, 20);
  // The rectangle collapses to zero size at its own corner and the result is 0.
  EXPECT_EQ(MeasureTextDT(Metrics(), rect, "", DT_CALCRECT), 0);
  EXPECT_EQ(rect, QRect(10, 5, 0, 0));
  TTextImage image;
  EXPECT_EQ(image.Draw(QRect(0, 0, 100, 20), "", DT_LEFT), 0);
  EXPECT_TRUE(image.Ink().isEmpty());
}

TEST(DrawText, AnAmpersandIsAMnemonicUnlessNoPrefix) {
  const struct {
    const char* Text;
    unsigned Flags;
    const char* SameWidthAs;
  } cases[] = {
      {"&Senha", DT_LEFT, "Senha"},
      {"Sen&ha", DT_LEFT, "Senha"},
      {"A && B", DT_LEFT, "A & B"},
  };
  // A single ampersand is consumed as the mnemonic marker and a doubled one stands for one
  // ampersand. The reference strings are measured with DT_NOPREFIX so that their own characters
  // all count.
  for (const auto& c : cases)
    EXPECT_EQ(Measured(c.Text, c.Flags).width(), Measured(c.SameWidthAs, DT_NOPREFIX).width())
        << c.Text << " flags " << c.Flags;
  // With DT_NOPREFIX the ampersand is drawn as text and adds width.
  EXPECT_GT(Measured("&Senha", DT_NOPREFIX).width(), Measured("Senha", DT_NOPREFIX).width());
  EXPECT_GT(Measured("A && B", DT_NOPREFIX).width(), Measured("A & B", DT_NOPREFIX).width());

  // The mnemonic is underlined: ink below the plain text's.
  TTextImage plain, mnemonic;
  plain.Draw(QRect(0, 0, 200, 60), "S", DT_LEFT);
  mnemonic.Draw(QRect(0, 0, 200, 60), "&S", DT_LEFT);
  // The only difference between the two images is the underline, which reaches below the bottom of
  // the plain "S".
  EXPECT_GT(mnemonic.Ink().bottom(), plain.Ink().bottom());
}

TEST(DrawText, TextIsAlignedInTheRectangle) {
  const QRect rect(20, 10, 160, 40);
  const struct {
    unsigned Flags;
    int Left;    // where the ink starts at the earliest
    int Right;   // where it ends at the latest
    bool Middle; // vertically centred rather than at the top
  } cases[] = {
      {DT_LEFT, 20, 100, false},
      {DT_RIGHT, 100, 179, false},
      {DT_CENTER, 60, 140, false},
      {DT_LEFT | DT_SINGLELINE | DT_VCENTER, 20, 100, true},
      // Centred vertically only as a single line.
      {DT_LEFT | DT_VCENTER, 20, 100, false},
  };
  // The rectangle spans x 20 to 179 and y 10 to 49, so its centre is (99, 29). The column bounds
  // are deliberately loose. For example, centred text need only start at 60 or later and end by
  // 140.
  for (const auto& c : cases) {
    TTextImage image;
    const int height = image.Draw(rect, "Quadrivio", c.Flags);
    const QRect ink = image.Ink();
    EXPECT_GE(ink.left(), c.Left) << "flags " << c.Flags;
    EXPECT_LE(ink.right(), c.Right) << "flags " << c.Flags;
    // Every alignment returns the height of one line.
    EXPECT_EQ(height, Metrics().height()) << "flags " << c.Flags;
    // Vertically centred ink must have its centre within 3 pixels of y 29. Otherwise its top must
    // lie within 4 pixels of the top edge at 10.
    if (c.Middle)
      EXPECT_NEAR(ink.center().y(), rect.center().y(), 3) << "flags " << c.Flags;
    else
      EXPECT_LT(ink.top(), rect.top() + 4) << "flags " << c.Flags;
  }
}

TEST(DrawText, TextIsClippedToTheRectangleUnlessNoClip) {
  // The rectangle is 10 pixels wide, covering x 20 to 29. Clipped ink must end by 29, while
  // unclipped ink must reach beyond 49.
  const QRect rect(20, 10, 10, 40);
  TTextImage clipped, unclipped;
  clipped.Draw(rect, "Quadrivio", DT_LEFT);
  unclipped.Draw(rect, "Quadrivio", DT_LEFT | DT_NOCLIP);
  EXPECT_LE(clipped.Ink().right(), rect.right());
  EXPECT_GT(unclipped.Ink().right(), rect.right() + 20);
}

TEST(DrawText, CalcRectDrawsNothing) {
  TTextImage image;
  QRect rect(0, 0, 200, 60);
  {
    QPainter painter(&image.Image);
    // With DT_CALCRECT, DrawTextDT returns one line's height and resizes rect but paints nothing.
    // The braces end this painter before Ink reads the image.
    EXPECT_EQ(DrawTextDT(painter, rect, "Quadrivio", DT_CALCRECT), Metrics().height());
  }
  EXPECT_TRUE(image.Ink().isEmpty());
  // The rectangle DrawTextDT computes has the same size MeasureTextDT gives for DT_LEFT.
  EXPECT_EQ(rect.size(), Measured("Quadrivio", DT_LEFT).size());
}
