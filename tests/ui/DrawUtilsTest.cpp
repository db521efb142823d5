#include "framework/base/Dialogs.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Screen.h"
#include "framework/gui/Actions.h"
#include "framework/gui/GraphicControl.h"
#include "framework/gui/Graphics.h"
#include "framework/gui/QtScreen.h"
#include "tests/support/MessageOf.h"
#include "ui/MVConst.h"
#include "ui/MvDrawUtils.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr QRgb Red = 0xFFFF0000u;
constexpr QRgb Green = 0xFF00FF00u;
constexpr QRgb Blue = 0xFF0000FFu;
constexpr QRgb Yellow = 0xFFFFFF00u;
constexpr QRgb White = 0xFFFFFFFFu;
constexpr QRgb Black = 0xFF000000u;
// The background the tests draw on: where it shows, the picture was see-through.
constexpr QRgb Through = 0xFF808080u;

TColor ColorOf(QRgb Rgb) {
  return TColor(qBlue(Rgb)) << 16 | TColor(qGreen(Rgb)) << 8 | TColor(qRed(Rgb));
}

QImage Background(QSize Size) {
  QImage image(Size, QImage::Format_RGB32);
  image.fill(Through);
  return image;
}

// A picture as text, one letter a pixel: R red, G green, B blue, W white,
// K black, "." the background.
QImage Picture(const std::vector<std::string>& Rows) {
  QImage image(int(Rows.front().size()), int(Rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QRgb rgb = Through;
      switch (Rows[std::size_t(y)][std::size_t(x)]) {
      case 'R':
        rgb = Red;
        break;
      case 'G':
        rgb = Green;
        break;
      case 'B':
        rgb = Blue;
        break;
      case 'W':
        rgb = White;
        break;
      case 'K':
        rgb = Black;
        break;
      }
      image.setPixel(x, y, rgb);
    }
  return image;
}

// An image as text again; '?' for a colour not named.
std::vector<std::string> Letters(const QImage& Image, const std::vector<std::pair<QRgb, char>>& Names) {
  std::vector<std::string> rows;
  for (int y = 0; y < Image.height(); ++y) {
    std::string row;
    for (int x = 0; x < Image.width(); ++x) {
      char letter = '?';
      for (const auto& [rgb, name] : Names)
        if ((Image.pixel(x, y) | 0xFF000000u) == rgb) letter = name;
      row += letter;
    }
    rows.push_back(row);
  }
  return rows;
}

const std::vector<std::pair<QRgb, char>> Colours = {{Red, 'R'},   {Green, 'G'},   {Blue, 'B'},  {White, 'W'},
                                                    {Black, 'K'}, {Through, '.'}, {Yellow, 'Y'}};

} // namespace

// A 16 x 16 bitmap keyed by its bottom-left pixel (0, 15), by a colour given,
// by none, and a monochrome one, keyed by white whatever the colour given.
TEST(DrawUtils, BitmapsAreSeeThroughWhereTheirTransparentColourIs) {
  QImage keyed(16, 16, QImage::Format_RGB32);
  keyed.fill(Green);
  keyed.setPixel(5, 5, Red);
  keyed.setPixel(0, 15, Red);
  keyed.setPixel(8, 8, Blue);
  QImage mono(16, 16, QImage::Format_Mono);
  mono.setColorTable({Black, White});
  mono.fill(1);
  mono.setPixel(3, 3, 0);
  const TBitmap colour(keyed), monochrome(mono);
  ASSERT_TRUE(monochrome.Monochrome());

  struct TCase {
    const char* Name;
    const TBitmap& Bitmap;
    TColor Transparent;
    std::vector<std::pair<QPoint, QRgb>> Pixels;
  };
  const TCase cases[] = {
      {"bottom-left",
       colour,
       clDefault,
       {{{5, 5}, Through}, {{0, 15}, Through}, {{8, 8}, Blue}, {{1, 1}, Green}}},
      {"green given",
       colour,
       ColorOf(Green),
       {{{1, 1}, Through}, {{5, 5}, Red}, {{0, 15}, Red}, {{8, 8}, Blue}}},
      {"none", colour, clNone, {{{5, 5}, Red}, {{0, 15}, Red}, {{1, 1}, Green}}},
      {"monochrome, black given", monochrome, ColorOf(Black), {{{3, 3}, Black}, {{1, 1}, Through}}},
      {"monochrome, bottom-left", monochrome, clDefault, {{{3, 3}, Black}, {{0, 15}, Through}}},
      {"monochrome, none", monochrome, clNone, {{{3, 3}, Black}, {{1, 1}, White}}},
  };
  for (const TCase& c : cases) {
    QImage target = Background({16, 16});
    {
      QPainter painter(&target);
      DrawBitmapTransparent(painter, 0, 0, c.Bitmap, c.Transparent);
    }
    for (const auto& [at, rgb] : c.Pixels)
      EXPECT_EQ(QColor(target.pixel(at)), QColor(rgb)) << c.Name << " at " << at.x() << "," << at.y();
  }
}

// Sizes below 1 stand for the bitmap's; stretching repeats pixels and keeps
// the see-through ones see-through.
TEST(DrawUtils, StretchedBitmapsTakeTheirSizesFromTheBitmapWhenNoneIsGiven) {
  const TBitmap bitmap(Picture({"RG", "BR"}));
  const struct {
    const char* Name;
    QRect Dest;
    QRect Source;
    std::vector<std::string> Expected;
  } cases[] = {
      {"own size", {1, 1, 0, 0}, {0, 0, 0, 0}, {"....", ".RG.", ".BR.", "...."}},
      {"doubled", {0, 0, 4, 4}, {0, 0, 2, 2}, {"RRGG", "RRGG", "BBRR", "BBRR"}},
      {"one pixel doubled", {0, 0, 2, 2}, {1, 0, 1, 1}, {"GG..", "GG..", "....", "...."}},
      {"no source size", {0, 0, 4, 2}, {1, 1, 0, 5}, {"RRGG", "BBRR", "....", "...."}},
  };
  for (const auto& c : cases) {
    for (const TColor transparent : {clNone, ColorOf(Green)}) {
      QImage target = Background({4, 4});
      {
        QPainter painter(&target);
        StretchBitmapRectTransparent(painter, c.Dest.x(), c.Dest.y(), c.Dest.width(), c.Dest.height(),
                                     c.Source, bitmap, transparent);
      }
      std::vector<std::string> expected = c.Expected;
      if (transparent != clNone)
        for (std::string& row : expected)
          for (char& letter : row)
            if (letter == 'G') letter = '.';
      EXPECT_EQ(Letters(target, Colours), expected)
          << c.Name << (transparent == clNone ? "" : ", green see-through");
    }
  }
}

// The outline's pixels in the shadow colour, over the same pixels one step
// right and down in the highlight colour, on the background colour.
TEST(DrawUtils, DisabledBitmapsEmbossTheOutline) {
  const std::vector<std::string> source = {"WWWW", "WKKW", "WWRW", "WWWK"};
  const struct {
    const char* Name;
    QImage::Format Format;
    TColor Outline;
    bool Highlight;
    std::vector<std::string> Expected; // B background, Y highlight, K shadow
  } cases[] = {
      {"black outline", QImage::Format_RGB32, clBlack, true, {"BBBB", "BKKB", "BBYY", "BBBK"}},
      {"no highlight", QImage::Format_RGB32, clBlack, false, {"BBBB", "BKKB", "BBBB", "BBBK"}},
      {"red outline", QImage::Format_RGB32, ColorOf(Red), true, {"BBBB", "BBBB", "BBKB", "BBBY"}},
      // In a monochrome source the black pixels are the outline (red turns black).
      {"monochrome", QImage::Format_Mono, ColorOf(Blue), true, {"BBBB", "BKKB", "BBKY", "BBBK"}},
  };
  for (const auto& c : cases) {
    const TBitmap bitmap(Picture(source).convertToFormat(c.Format, Qt::ThresholdDither));
    const auto disabled = CreateDisabledBitmapEx(bitmap, c.Outline, ColorOf(Blue), ColorOf(Yellow),
                                                 ColorOf(Black), c.Highlight);
    EXPECT_EQ(Letters(disabled->Image(), Colours), c.Expected) << c.Name;
  }

  const auto plain = CreateDisabledBitmap(TBitmap(Picture(source)), clBlack);
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(plain->Image().pixel(1, 1), palette.color(QPalette::Dark).rgb());
  EXPECT_EQ(plain->Image().pixel(2, 2), palette.color(QPalette::Light).rgb());
  EXPECT_EQ(plain->Image().pixel(0, 0), palette.color(QPalette::Button).rgb());
}

TEST(DrawUtils, ADisabledImageOfAListIsItsSilhouette) {
  QImage icon(4, 4, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  icon.setPixel(1, 1, Red);
  icon.setPixel(2, 1, qRgba(0, 0, 255, 200));
  TImageList images(nullptr);
  images.Add(QIcon(QPixmap::fromImage(icon)));

  const struct {
    bool Highlight;
    std::vector<std::string> Expected; // K grey (black here), Y highlight
  } cases[] = {
      {true, {"......", "......", "......", "...KK.", "....YY", "......"}},
      {false, {"......", "......", "......", "...KK.", "......", "......"}},
  };
  for (const auto& c : cases) {
    QImage target = Background({6, 6});
    {
      QPainter painter(&target);
      ImageListDrawDisabled(images, painter, 2, 2, 0, ColorOf(Yellow), ColorOf(Black), c.Highlight);
      // An index outside the list draws nothing.
      ImageListDrawDisabled(images, painter, 0, 0, 1, ColorOf(Yellow), ColorOf(Black), c.Highlight);
    }
    EXPECT_EQ(Letters(target, Colours), c.Expected) << (c.Highlight ? "with" : "without") << " highlight";
  }
}

TEST(DrawUtils, PaletteColorsAreRgbMarkedPaletteRelative) {
  EXPECT_EQ(PaletteColor(0x123456), 0x02123456u);
  EXPECT_EQ(PaletteColor(0x02123456), 0x02123456u);
  const QColor face = QApplication::palette().color(QPalette::Button);
  EXPECT_EQ(PaletteColor(clBtnFace), 0x02000000u | ColorOf(face.rgb()));
}

// Under a monospaced font every character is as wide as "."; abcdef is six
// characters wide, abcd... seven.
TEST(DrawUtils, ShortenStringDropsCharactersUntilTheTextFitsWithAnEllipsis) {
  QFont font("DejaVu Sans Mono");
  font.setPixelSize(12);
  const QFontMetrics metrics(font);
  const auto width = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
  const struct {
    const char* Text;
    int MaxWidth;
    const char* Expected;
  } cases[] = {
      {"abcdef", 1000, "abcdef"},
      {"abcdef", width("abcdef"), "abcdef"},
      // abcd... is wider than abcdef, so the first form that fits is abc... or shorter.
      {"abcdef", width("abcdef") - 1, "ab..."},
      {"abcdef", width("abcd..."), "abcdef"},
      {"abcdef", width("ab..."), "ab..."},
      {"abcdef", width("ab...") - 1, "a..."},
      {"abcdef", width("a...") - 1, "..."},
      {"abcdef", 0, "..."},
      {"", 0, ""},
      {"a", 0, "..."},
      // Characters, not bytes, are dropped.
      {"çãçãçã", width("çã..."), "çã..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortenString(c.Text, metrics, c.MaxWidth), c.Expected) << c.Text << " in " << c.MaxWidth;
}

namespace {

// A graphic control that fills itself with one colour.
class TFilled : public TGraphicControl {
public:
  TFilled(QWidget* Parent, QRect Bounds, QRgb Colour) : TGraphicControl(Parent), FColour(Colour) {
    setGeometry(Bounds);
  }

protected:
  void Paint(QPainter& Canvas) override { Canvas.fillRect(rect(), QColor(FColour)); }

private:
  QRgb FColour;
};

} // namespace

// A parent with a grey background and, bottom to top: a window (a plain
// widget), a red graphic control, a hidden blue one, the 8 x 4 control that
// copies, and a yellow graphic control; each sibling covers a pixel column of
// it.
TEST(DrawUtils, CopyParentImagePaintsTheBackgroundAndTheGraphicControlsBelow) {
  QWidget parent;
  parent.resize(40, 40);
  parent.setAutoFillBackground(true);
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(Through));
  parent.setPalette(palette);
  auto* window = new QWidget(&parent);
  window->setGeometry(5, 5, 7, 10);
  window->setAutoFillBackground(true);
  QPalette green;
  green.setColor(QPalette::Window, QColor(Green));
  window->setPalette(green);
  new TFilled(&parent, QRect(13, 5, 1, 10), Red);
  (new TFilled(&parent, QRect(14, 5, 1, 10), Blue))->hide();
  new TFilled(&parent, QRect(30, 5, 5, 5), Red); // below, but apart
  auto* control = new TFilled(&parent, QRect(10, 8, 8, 4), White);
  new TFilled(&parent, QRect(15, 0, 1, 40), Yellow);

  QImage copy(8, 4, QImage::Format_RGB32);
  copy.fill(Black);
  {
    QPainter painter(&copy);
    CopyParentImage(control, painter);
  }
  const std::vector<std::string> expected(4, "...R....");
  EXPECT_EQ(Letters(copy, Colours), expected);

  // Without a parent nothing is painted.
  TFilled orphan(nullptr, QRect(0, 0, 8, 4), White);
  copy.fill(Black);
  {
    QPainter painter(&copy);
    CopyParentImage(&orphan, painter);
    CopyParentImage(nullptr, painter);
  }
  EXPECT_EQ(Letters(copy, Colours), std::vector<std::string>(4, "KKKKKKKK"));
}

namespace {

class TPressCounter : public QWidget {
public:
  int Presses = 0;
  int Releases = 0;

protected:
  void mousePressEvent(QMouseEvent*) override { ++Presses; }
  void mouseReleaseEvent(QMouseEvent*) override { ++Releases; }
};

void Post(QWidget& Widget, QEvent::Type Kind) {
  QCoreApplication::postEvent(&Widget, new QMouseEvent(Kind, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                                       Qt::LeftButton, Qt::NoModifier));
}

} // namespace

TEST(DrawUtils, KillMessageDropsOnePendingEventOfItsKind) {
  TPressCounter widget;
  Post(widget, QEvent::MouseButtonPress);
  Post(widget, QEvent::MouseButtonRelease);
  Post(widget, QEvent::MouseButtonPress);
  KillMessage(&widget, QEvent::MouseButtonPress);
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.Presses, 1);
  EXPECT_EQ(widget.Releases, 1);

  // With none pending, a later press arrives.
  KillMessage(&widget, QEvent::MouseButtonPress);
  QCoreApplication::processEvents();
  Post(widget, QEvent::MouseButtonPress);
  QCoreApplication::processEvents();
  EXPECT_EQ(widget.Presses, 2);
}

TEST(DrawUtils, TheHandCursorsHaveTheirPictures) {
  const struct {
    int Cursor;
    QPoint HotSpot;
  } cases[] = {{crHand, {6, 0}}, {crDragHand, {8, 6}}};
  EXPECT_EQ(crHand, 14000);
  EXPECT_EQ(crDragHand, 14001);
  for (const auto& c : cases) {
    const auto picture = CursorPicture(c.Cursor);
    ASSERT_TRUE(picture.has_value()) << c.Cursor;
    const QCursor cursor = CursorOfNumber(c.Cursor);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << c.Cursor;
    EXPECT_EQ(cursor.hotSpot(), c.HotSpot) << c.Cursor;
    // The hot spot is on the hand, not beside it.
    EXPECT_EQ(qAlpha(picture->Pixels[std::size_t(c.HotSpot.y() * picture->Width + c.HotSpot.x())]), 255)
        << c.Cursor;
  }
}

// The cursor is back to the default while the box is shown.
TEST(DrawUtils, NotImplementedShowsItsBoxThenAbortsSilently) {
  class TRecorder : public TMessageService {
  public:
    TModalResult Show(const TMessageBox& Box) override {
      Shown.push_back(Box);
      CursorShown = Screen().Cursor();
      return mrOk;
    }
    std::vector<TMessageBox> Shown;
    int CursorShown = -1;
  } recorder;
  TMessageService* previous = SetMessageService(&recorder);
  Screen().SetCursor(crHourGlass);
  EXPECT_EQ(MessageOf<EAbort>([] { NotImplemented(); }), "Operation aborted");
  SetMessageService(previous);
  ASSERT_EQ(recorder.Shown.size(), 1u);
  EXPECT_EQ(recorder.Shown[0].Text, "Function not yet implemented");
  EXPECT_EQ(recorder.Shown[0].Kind, mtInformation);
  EXPECT_EQ(recorder.Shown[0].Buttons, mbOK);
  EXPECT_EQ(recorder.CursorShown, crDefault);
}
