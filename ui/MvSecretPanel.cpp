/*
 * Plays a panel's lines as a scrolling picture. While Active, a timer with an interval of 30
 * ticks, and each tick moves the text one pixel and redraws it into an offscreen image. The
 * panel's paint then copies that image inside its bevels and glyph. RebuildOffscreen snapshots the
 * lines, font, colours and layout into a TFrame under FFrameLock, so ticks read only the frame and
 * never the panel's properties. The accessors, setters, Tick and Paint all take that same lock.
 * Drawing a frame never touches the widget directly: it posts a repaint to the main thread, and
 * the stop at the end of a pass goes through the timer's Synchronize. Visible child controls are
 * hidden while the panel plays and shown again when it stops.
 */
#include "ui/MvSecretPanel.h"

#include "framework/gui/Colors.h"
#include "framework/gui/DrawText.h"
#include "framework/gui/Guarded.h"
#include "framework/win/MainThread.h"
#include "ui/MvDrawUtils.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// A rectangle by its edges, right and bottom outside it, as the layout
// arithmetic reads best.
struct TEdges {
  int Left, Top, Right, Bottom;
  QRect ToRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
};

TEdges EdgesOf(const QRect& Rect) {
  return {Rect.left(), Rect.top(), Rect.left() + Rect.width(), Rect.top() + Rect.height()};
}

// Moves every edge By pixels inward. A By larger than half the size leaves an empty rectangle,
// which IsEmpty reports.
TEdges Shrunk(TEdges Rect, int By) {
  return {Rect.Left + By, Rect.Top + By, Rect.Right - By, Rect.Bottom - By};
}

// Nothing but spaces and control characters.
bool IsBlank(const std::string& Line) {
  // An empty string counts as blank too.
  return std::all_of(Line.begin(), Line.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The panel's frame lines, Width pixels deep, drawn inward from Rect's edge;
// Rect becomes what is inside them.
void DrawFrame3D(QPainter& Painter, TEdges& Rect, const QColor& TopLeft, const QColor& BottomRight,
                 int Width) {
  // Each pass draws a one-pixel ring: top and left in TopLeft, then bottom and right in
  // BottomRight, which overwrite the two corners they share. Width 2 draws two rings and moves
  // each edge in by 2.
  for (int i = 0; i < Width; ++i) {
    Painter.fillRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, 1, TopLeft);
    Painter.fillRect(Rect.Left, Rect.Top, 1, Rect.Bottom - Rect.Top, TopLeft);
    Painter.fillRect(Rect.Left, Rect.Bottom - 1, Rect.Right - Rect.Left, 1, BottomRight);
    Painter.fillRect(Rect.Right - 1, Rect.Top, 1, Rect.Bottom - Rect.Top, BottomRight);
    Rect = Shrunk(Rect, 1);
  }
}

void DrawBevel(QPainter& Painter, TEdges& Rect, TPanelBevel Bevel, int Width, const QPalette& Palette) {
  if (Bevel == bvNone) return;
  const QColor shadow = ColorToRGB(clBtnShadow, Palette), highlight = ColorToRGB(clBtnHighlight, Palette);
  // Lowered puts the shadow colour top-left and the highlight bottom-right; raised does the
  // opposite.
  if (Bevel == bvLowered)
    DrawFrame3D(Painter, Rect, shadow, highlight, Width);
  else
    DrawFrame3D(Painter, Rect, highlight, shadow, Width);
}

// Each line as it is written, tabs expanded.
constexpr unsigned LineFlags = DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS;

} // namespace

// Everything a tick reads or writes, guarded by the panel's frame lock.
struct TSecretPanel::TFrame {
  int ScrollPos = 0;   // pixels scrolled in this pass
  int ScrollLimit = 0; // pixels of one pass
  int LineHeight = 1;
  int FirstLine = 0; // the first line that is not blank; the line count when none is
  // When set, a finished pass starts again from 0 instead of stopping the panel.
  bool Cycled = false;
  QRect TextRect;  // where the lines scroll, in the panel
  QRect PaintArea; // inside the panel's frame
  // The glyph's top-left corner, in panel coordinates.
  QPoint GlyphOrigin;
  QImage Offscreen; // TextRect's size; null while the panel is not playing
  // The panel's settings as the last rebuild found them.
  std::vector<std::string> Lines;
  QFont Font;
  QColor Color, FontColor, Highlight;
  TAlignment Alignment = taCenter;
  TPanelBevel TextStyle = bvNone;
  TScrollDirection ScrollDirection = sdVertical;
};

TSecretPanel::TSecretPanel(QWidget* Parent)
    : TPanel(Parent), FFrame(std::make_unique<TFrame>()), FTimer(std::make_unique<TMvTimer>(nullptr)) {
  // The frame is the panel's own painting.
  setFrameShape(QFrame::NoFrame);
  // While playing, line edits and glyph changes rebuild the picture; while stopped, they only
  // repaint or do nothing.
  FLines.OnChange = [this](TPersistent*) { LinesChanged(); };
  FGlyph.OnChange = [this](TPersistent*) { LooksChanged(); };
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this](TPersistent*) { Tick(); });
  FTimer->SetInterval(30);
  // The timer starts disabled and with synchronised events; only SetAsyncDrawing turns
  // synchronisation off.
  FTimer->SetSyncEvent(false);
}

TSecretPanel::~TSecretPanel() {
  // FDestroying keeps SetActive from touching children or repainting during teardown, while it
  // still stops the timer and fires OnStopPlay if the panel was playing.
  FDestroying = true;
  SetActive(false);
  FTimer.reset();
  // Resetting FAlive expires the weak pointers held by repaints already posted. Clearing the
  // change handlers keeps later changes to FLines or FGlyph from calling back into the panel.
  FAlive.reset();
  FLines.OnChange = nullptr;
  FGlyph.OnChange = nullptr;
}

void TSecretPanel::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  // Starting runs in order: reset the scroll, build the picture, enable the timer, fire
  // OnStartPlay. A throw from any step undoes FActive and the timer before it is rethrown, so a
  // failed start leaves the panel stopped with its children untouched.
  if (Value) {
    try {
      {
        std::lock_guard<std::mutex> guard(FFrameLock);
        FFrame->ScrollPos = 0;
      }
      RebuildOffscreen();
      FTimer->SetEnabled(true);
      StartedPlaying();
    } catch (...) {
      FActive = false;
      FTimer->SetEnabled(false);
      throw;
    }
  } else {
    {
      // Waits for a frame being drawn before the image goes.
      std::lock_guard<std::mutex> guard(FFrameLock);
      FTimer->SetEnabled(false);
      FFrame->ScrollPos = 0;
      // With the image dropped, any later DrawFrame returns at once.
      FFrame->Offscreen = QImage();
    }
    // OnStopPlay fires after the lock is released, so the handler can use the accessors, which
    // take the same lock.
    StoppedPlaying();
  }
  if (FDestroying) return;
  ShowOrHideChildren();
  // The list is cleared only after the recorded children have been shown again.
  if (!FActive) FHiddenControls.clear();
  update();
}

void TSecretPanel::ShowOrHideChildren() {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (FActive) {
      // A child that was already hidden is not recorded, so stopping leaves it hidden.
      if (!child->isVisibleTo(this)) continue;
      FHiddenControls.emplace_back(child);
      child->hide();
    } else if (std::find(FHiddenControls.begin(), FHiddenControls.end(), child) != FHiddenControls.end()) {
      child->show();
      child->update();
    }
  }
}

std::vector<QWidget*> TSecretPanel::HiddenControls() const {
  std::vector<QWidget*> controls;
  // Entries for controls destroyed in the meantime read null and are left out.
  for (const QPointer<QWidget>& control : FHiddenControls)
    if (control) controls.push_back(control);
  return controls;
}

void TSecretPanel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  {
    std::lock_guard<std::mutex> guard(FFrameLock);
    // The value is copied into the frame too, so the next tick draws with it without a rebuild.
    FFrame->Alignment = Value;
  }
  if (FActive) update();
}

bool TSecretPanel::Cycled() const {
  std::lock_guard<std::mutex> guard(FFrameLock);
  return FFrame->Cycled;
}

void TSecretPanel::SetCycled(bool Value) {
  // Cycled lives only in the frame; Tick reads it under the same lock.
  std::lock_guard<std::mutex> guard(FFrameLock);
  FFrame->Cycled = Value;
}

void TSecretPanel::SetGlyphLayout(TGlyphLayout Value) {
  if (FGlyphLayout == Value) return;
  FGlyphLayout = Value;
  LooksChanged();
}

void TSecretPanel::SetScrollDirection(TScrollDirection Value) {
  if (FScrollDirection == Value) return;
  FScrollDirection = Value;
  // While stopped, the direction is only stored; the rebuild at start picks it up.
  if (!FActive) return;
  {
    std::lock_guard<std::mutex> guard(FFrameLock);
    FFrame->ScrollPos = 0;
  }
  LooksChanged();
}

void TSecretPanel::SetTextStyle(TPanelBevel Value) {
  if (FTextStyle == Value) return;
  FTextStyle = Value;
  LooksChanged();
}

void TSecretPanel::SetAsyncDrawing(bool Value) {
  if (FAsyncDrawing == Value) return;
  FAsyncDrawing = Value;
  // Asynchronous drawing means a timer without synchronised events.
  FTimer->SetSyncEvent(!Value);
}

void TSecretPanel::SetBevelOuter(TPanelBevel Value) {
  // The bevel and border setters have no equality check, so each call rebuilds while playing.
  FBevelOuter = Value;
  LooksChanged();
}

void TSecretPanel::SetBevelInner(TPanelBevel Value) {
  FBevelInner = Value;
  LooksChanged();
}

void TSecretPanel::SetBevelWidth(int Value) {
  FBevelWidth = Value;
  LooksChanged();
}

void TSecretPanel::SetBorderWidth(int Value) {
  FBorderWidth = Value;
  LooksChanged();
}

int TSecretPanel::ScrollPos() const {
  std::lock_guard<std::mutex> guard(FFrameLock);
  return FFrame->ScrollPos;
}

int TSecretPanel::ScrollLimit() const {
  std::lock_guard<std::mutex> guard(FFrameLock);
  return FFrame->ScrollLimit;
}

int TSecretPanel::LineHeight() const {
  std::lock_guard<std::mutex> guard(FFrameLock);
  return FFrame->LineHeight;
}

int TSecretPanel::FirstLine() const {
  std::lock_guard<std::mutex> guard(FFrameLock);
  return FFrame->FirstLine;
}

QRect TSecretPanel::TextRect() const {
  std::lock_guard<std::mutex> guard(FFrameLock);
  return FFrame->TextRect;
}

QRect TSecretPanel::PaintArea() const {
  std::lock_guard<std::mutex> guard(FFrameLock);
  return FFrame->PaintArea;
}

QPoint TSecretPanel::GlyphOrigin() const {
  std::lock_guard<std::mutex> guard(FFrameLock);
  return FFrame->GlyphOrigin;
}

// When OnPaintClient is set, it replaces the plain brush fill, both on the panel and behind the
// scrolling text.
void TSecretPanel::FillClient(TCanvas& Canvas, const QRect& Rect) {
  if (OnPaintClient)
    OnPaintClient(this, Canvas, Rect);
  else
    Canvas.FillRect(Rect);
}

void TSecretPanel::StartedPlaying() {
  if (OnStartPlay) OnStartPlay(this);
}

void TSecretPanel::StoppedPlaying() {
  if (OnStopPlay) OnStopPlay(this);
}

void TSecretPanel::LooksChanged() {
  // While stopped there is no offscreen picture, so only the panel is repainted.
  if (!FActive) {
    update();
    return;
  }
  RebuildOffscreen();
  update();
}

void TSecretPanel::LinesChanged() {
  // While stopped, nothing is needed: the rebuild at start reads the lines.
  if (!FActive) return;
  {
    std::lock_guard<std::mutex> guard(FFrameLock);
    FFrame->ScrollPos = 0;
  }
  LooksChanged();
}

int TSecretPanel::FrameDepth() const {
  // For example, border 2 plus outer and inner bevels of width 1 gives 4.
  int depth = FBorderWidth;
  if (FBevelOuter != bvNone) depth += FBevelWidth;
  if (FBevelInner != bvNone) depth += FBevelWidth;
  return depth;
}

void TSecretPanel::RebuildOffscreen() {
  std::lock_guard<std::mutex> guard(FFrameLock);
  TFrame& frame = *FFrame;
  // The lines are copied so that ticks never read FLines.
  frame.Lines.clear();
  for (int i = 0; i < FLines.Count(); ++i)
    frame.Lines.push_back(FLines.Strings(i));
  const auto first = std::find_if(frame.Lines.begin(), frame.Lines.end(),
                                  [](const std::string& line) { return !IsBlank(line); });
  // If every line is blank, or there are none, this is the line count.
  frame.FirstLine = static_cast<int>(first - frame.Lines.begin());
  frame.Font = font();
  const QFontMetrics metrics(frame.Font);
  // The extra pixel leaves room for the offset copy of a raised or lowered text style. For
  // example, height 15, leading 1 and bvRaised give 17.
  frame.LineHeight = metrics.height() + std::max(0, metrics.leading()) + (FTextStyle != bvNone ? 1 : 0);
  frame.TextStyle = FTextStyle;
  frame.ScrollDirection = FScrollDirection;
  frame.Alignment = FAlignment;
  frame.Color = ColorToRGB(clBtnFace, palette());
  frame.FontColor = ColorToRGB(clWindowText, palette());
  frame.Highlight = ColorToRGB(clBtnHighlight, palette());
  // LayOutPanel reads Lines, FirstLine and LineHeight for horizontal centring, so those are set
  // before this call.
  LayOutPanel(frame);

  const int lineCount = static_cast<int>(frame.Lines.size());
  if (FScrollDirection == sdVertical) {
    // A pass starts with the first line just below the text rectangle and ends when the last line
    // has left the top. For example, height 100 and 10 lines from FirstLine at 16 pixels give 260
    // ticks.
    frame.ScrollLimit = frame.TextRect.height() + (lineCount - frame.FirstLine) * frame.LineHeight;
  } else {
    int widest = 0;
    for (int i = frame.FirstLine; i < lineCount; ++i) {
      QRect extent;
      MeasureTextDT(metrics, extent, frame.Lines[i], LineFlags | DT_CALCRECT);
      widest = std::max(widest, extent.width());
    }
    // Horizontal: the widest line enters at the right edge and leaves past the left. For example,
    // width 200 and widest 150 give 350.
    frame.ScrollLimit = widest + frame.TextRect.width();
  }
  // An empty TextRect gives a null image, which both DrawFrame and Paint skip.
  frame.Offscreen = QImage(frame.TextRect.size(), QImage::Format_RGB32);
  // The panel shows the image as it is, so it never waits blank for the next tick.
  frame.Offscreen.fill(frame.Color);
  DrawFrame();
}

void TSecretPanel::LayOutPanel(TFrame& Frame) const {
  const TEdges client = EdgesOf(rect());
  const int depth = FrameDepth();
  Frame.PaintArea = Shrunk(client, depth).ToRect();
  // Text keeps 3 pixels clear inside the frame.
  TEdges text = Shrunk(client, depth + 3);

  const int glyphWidth = FGlyph.Width(), glyphHeight = FGlyph.Height();
  // The glyph is centred across the text area but never starts before its top or left edge, even
  // when it is larger than the area.
  const int middleY = std::max(text.Top, (text.Top + text.Bottom - glyphHeight) / 2);
  const int middleX = std::max(text.Left, (text.Left + text.Right - glyphWidth) / 2);
  QPoint& origin = Frame.GlyphOrigin;
  switch (FGlyphLayout) {
  case glGlyphLeft:
    origin = QPoint(text.Left, middleY);
    if (glyphWidth > 0) {
      origin.rx() += 3;
      // For example, text.Left 5, a glyph 32 wide and depth 2 put the glyph at x 8 and start the
      // text at 8 + 32 + 2 + 3 = 45. A glyph of width zero leaves the text area whole.
      text.Left = origin.x() + glyphWidth + depth + 3;
    }
    break;
  case glGlyphRight:
    origin = QPoint(text.Right - glyphWidth, middleY);
    if (glyphWidth > 0) {
      origin.setX(std::max(text.Left, origin.x() - 3));
      text.Right = origin.x() - (depth + 3);
    }
    break;
  case glGlyphTop:
    origin = QPoint(middleX, text.Top);
    if (glyphHeight > 0) {
      origin.ry() += 3;
      // Top and bottom layouts keep depth plus 6 pixels between glyph and text, where left and
      // right layouts keep depth plus 3.
      text.Top = origin.y() + glyphHeight + depth + 6;
    }
    break;
  case glGlyphBottom:
    origin = QPoint(middleX, text.Bottom - glyphHeight);
    if (glyphHeight > 0) {
      origin.setY(std::max(text.Top, origin.y() - 3));
      text.Bottom = origin.y() - (depth + 6);
    }
    break;
  }

  if (FScrollDirection == sdHorizontal) {
    // The block of lines stands in the middle of the height.
    const auto last = std::find_if(Frame.Lines.rbegin(), Frame.Lines.rend(),
                                   [](const std::string& line) { return !IsBlank(line); });
    // Converts the reverse iterator to the index of the last non-blank line.
    const int lastLine = static_cast<int>(Frame.Lines.rend() - last) - 1;
    const int spare = (text.Bottom - text.Top) - (lastLine + 1 - Frame.FirstLine) * Frame.LineHeight;
    if (spare > 0) {
      text.Top += spare / 2;
      text.Bottom -= spare / 2;
    }
  }
  // When the frame and glyph leave no room, TextRect is a null rectangle.
  Frame.TextRect = text.IsEmpty() ? QRect() : text.ToRect();
}

void TSecretPanel::Tick() {
  {
    std::lock_guard<std::mutex> guard(FFrameLock);
    TFrame& frame = *FFrame;
    // Each tick scrolls one pixel and redraws, with the lock still held.
    if (frame.ScrollPos < frame.ScrollLimit) {
      ++frame.ScrollPos;
      DrawFrame();
      return;
    }
    if (frame.Cycled) {
      frame.ScrollPos = 0;
      DrawFrame();
      return;
    }
  }
  // The stop runs through Synchronize after the guard is released, because SetActive takes
  // FFrameLock, a std::mutex that one thread cannot lock twice.
  FTimer->Synchronize([this] { SetActive(false); });
}

// Callers hold FFrameLock, both RebuildOffscreen and Tick. Apart from the posted repaint, this
// reads and writes only the frame.
void TSecretPanel::DrawFrame() {
  TFrame& frame = *FFrame;
  if (frame.Lines.empty() || frame.TextRect.isEmpty() || frame.Offscreen.isNull()) return;
  const int width = frame.TextRect.width(), height = frame.TextRect.height();
  {
    TCanvas canvas(frame.Offscreen);
    QPainter& painter = canvas.Painter();
    painter.save();
    // The painter is moved so that the client fill works in panel coordinates: offscreen pixel 0,0
    // is TextRect's top-left, so the background lines up with the panel's around it.
    painter.translate(-frame.TextRect.topLeft());
    canvas.SetBrushColor(frame.Color);
    FillClient(canvas, frame.PaintArea);
    painter.restore();
    painter.setFont(frame.Font);

    TEdges line{0, 0, width, height};
    if (frame.ScrollDirection == sdHorizontal) {
      // Horizontal: every line gets a box as wide as the widest line, with its left edge ScrollPos
      // pixels in from the right, and alignment applies inside that box. For example, width 200,
      // widest 150 and ScrollPos 10 give 190 to 340.
      line.Left = line.Right - frame.ScrollPos;
      line.Right = line.Left + (frame.ScrollLimit - width);
    } else {
      // Vertical: the first line's top is ScrollPos pixels above the bottom, so at 0 it sits just
      // below the image.
      line.Top = line.Bottom - frame.ScrollPos;
    }
    line.Bottom = line.Top + frame.LineHeight;

    const unsigned flags = LineFlags | DT_NOCLIP | AlignmentFlag(frame.Alignment);
    const int lineCount = static_cast<int>(frame.Lines.size());
    // One line past the last, so that the last pass ends on an empty line.
    for (int i = frame.FirstLine; i <= lineCount && line.Top < height; ++i) {
      // Lines wholly above the image are skipped, and the loop stops at the first line starting
      // below it.
      if (line.Bottom > 0) {
        const std::string_view text = i < lineCount ? std::string_view(frame.Lines[i]) : std::string_view();
        if (frame.TextStyle == bvLowered || frame.TextStyle == bvRaised) {
          // The highlight copy goes one pixel down and right for lowered, up and left for raised,
          // and is drawn before the text.
          const int offset = frame.TextStyle == bvLowered ? 1 : -1;
          QRect highlight = line.ToRect().translated(offset, offset);
          painter.setPen(frame.Highlight);
          DrawTextDT(painter, highlight, text, flags);
        }
        QRect place = line.ToRect();
        painter.setPen(frame.FontColor);
        DrawTextDT(painter, place, text, flags);
      }
      line.Top += frame.LineHeight;
      line.Bottom += frame.LineHeight;
    }
  }
  // A repaint that arrives after the panel is gone does nothing.
  PostToMainThread([this, alive = std::weak_ptr<bool>(FAlive), area = frame.TextRect] {
    if (!alive.expired()) update(area);
  });
}

void TSecretPanel::paintEvent(QPaintEvent*) {
  Guarded([this] { Paint(); });
}

// The outer bevel, the border in the face colour and the inner bevel are drawn inward in turn. The
// clip then keeps the client fill inside them.
void TSecretPanel::Paint() {
  TCanvas canvas(*this);
  QPainter& painter = canvas.Painter();
  TEdges inside = EdgesOf(rect());
  DrawBevel(painter, inside, FBevelOuter, FBevelWidth, palette());
  const QColor color = ColorToRGB(clBtnFace, palette());
  DrawFrame3D(painter, inside, color, color, FBorderWidth);
  DrawBevel(painter, inside, FBevelInner, FBevelWidth, palette());
  painter.setClipRect(inside.ToRect());
  canvas.SetBrushColor(color);
  FillClient(canvas, inside.ToRect());
  // A stopped panel shows only its frame and background.
  if (!FActive) return;

  // The lock keeps a tick from redrawing the image or a rebuild from moving the origin while they
  // are copied.
  std::lock_guard<std::mutex> guard(FFrameLock);
  if (!FGlyph.Empty()) {
    const QRect glyph = FGlyph.Image().rect();
    // The glyph is drawn at its own size at GlyphOrigin, with its TransparentColor passed along.
    TransparentStretchBlt(painter, glyph.translated(FFrame->GlyphOrigin), FGlyph.Image(), glyph,
                          FGlyph.TransparentColor());
  }
  if (!FFrame->Offscreen.isNull()) painter.drawImage(FFrame->TextRect.topLeft(), FFrame->Offscreen);
}

void TSecretPanel::resizeEvent(QResizeEvent* Event) {
  TPanel::resizeEvent(Event);
  // A resize while playing lays the panel out again and rebuilds the picture at the new size.
  if (FActive) Guarded([this] { LooksChanged(); });
}

void TSecretPanel::changeEvent(QEvent* Event) {
  TPanel::changeEvent(Event);
  // Font and palette feed the frame's font, line height and colours, so a change rebuilds the
  // picture while playing.
  if (FActive && (Event->type() == QEvent::FontChange || Event->type() == QEvent::PaletteChange))
    Guarded([this] { LooksChanged(); });
}
