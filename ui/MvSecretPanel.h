#pragma once
// TSecretPanel: a panel that, while Active, hides its child controls and
// scrolls its Lines through its client area, bottom to top (or right to left),
// with an optional Glyph beside them: the credits of a login window.
//
// Each tick of the panel's own TMvTimer draws one frame into the Offscreen
// image, which the panel's painting copies to the screen. With AsyncDrawing
// (the default) the ticks run on the timer's worker. Qt paints widgets on the
// main thread only, so a tick draws into the image alone and posts the repaint
// of the text area to the main thread. What a frame is drawn from (the lines,
// font and colours, layout and scroll position, the image itself) is kept
// under the frame lock; the main thread copies the panel's settings in under
// that lock whenever the panel starts playing or its looks change. On the
// worker OnPaintClient runs too, so set it before the panel plays. The end of
// a pass that is not Cycled switches Active off on the main thread.
//
// Tests call Tick by hand with an Interval of 0, so that no timer ticks.

#include "framework/base/StringList.h"
#include "framework/gui/Graphics.h"
#include "framework/gui/StdControls.h"
#include "ui/MvTimer.h"

#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
enum TScrollDirection { sdVertical, sdHorizontal };
enum TGlyphLayout { glGlyphLeft, glGlyphRight, glGlyphTop, glGlyphBottom };

// Paints the background of Rect on Canvas.
using TPanelDrawEvent = std::function<void(TPersistent* Sender, TCanvas& Canvas, const QRect& Rect)>;

class TSecretPanel : public TPanel {
public:
  explicit TSecretPanel(QWidget* Parent);
  // Stops playing and joins the timer's worker before anything else goes.
  ~TSecretPanel() override;

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  // A change while playing starts the pass again.
  TStringList& Lines() { return FLines; }
  void SetLines(const TStrings& Value) { FLines.Assign(&Value); }
  // Start again once the last line has passed, instead of stopping.
  bool Cycled() const;
  void SetCycled(bool Value);
  TBitmap& Glyph() { return FGlyph; }
  void SetGlyph(const TBitmap& Value) { FGlyph.Assign(&Value); }
  TGlyphLayout GlyphLayout() const { return FGlyphLayout; }
  void SetGlyphLayout(TGlyphLayout Value);
  TScrollDirection ScrollDirection() const { return FScrollDirection; }
  void SetScrollDirection(TScrollDirection Value);
  // Lowered and raised text has a highlight copy one pixel off; any style
  // but bvNone makes lines one pixel taller.
  TPanelBevel TextStyle() const { return FTextStyle; }
  void SetTextStyle(TPanelBevel Value);
  // Milliseconds between frames.
  std::uint32_t Interval() const { return FTimer->Interval(); }
  void SetInterval(std::uint32_t Value) { FTimer->SetInterval(Value); }
  // Frames drawn on the timer's worker; off, on the main thread.
  bool AsyncDrawing() const { return FAsyncDrawing; }
  void SetAsyncDrawing(bool Value);

  // The frame: BevelOuter, a border of BorderWidth in the panel's colour,
  // BevelInner.
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);

  // The state of the pass and the layout, read under the frame lock.
  int ScrollPos() const;
  int ScrollLimit() const;
  int LineHeight() const;
  int FirstLine() const;
  QRect TextRect() const;
  QRect PaintArea() const;
  QPoint GlyphOrigin() const;
  // The child controls the panel hid when it started playing.
  std::vector<QWidget*> HiddenControls() const;

  TMvTimer& Timer() { return *FTimer; }

  // Draws the background of each frame and of the panel; the base calls
  // OnPaintClient, or fills Rect with the canvas's brush.
  virtual void FillClient(TCanvas& Canvas, const QRect& Rect);
  // One step of the pass; the timer calls it.
  virtual void Tick();

  TPanelDrawEvent OnPaintClient;
  TNotifyEvent OnStartPlay;
  TNotifyEvent OnStopPlay;

protected:
  virtual void StartedPlaying();
  virtual void StoppedPlaying();

  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  struct TFrame;

  // The frame's width inside the panel's edge.
  int FrameDepth() const;
  // Copies the settings into the frame state and makes the image anew.
  void RebuildOffscreen();
  void LayOutPanel(TFrame& Frame) const;
  // The frame lock is held.
  void DrawFrame();
  // The frame, the background and, while playing, the glyph and the image.
  void Paint();
  // Settings that change the frame's looks: drawn again while playing.
  void LooksChanged();
  void LinesChanged();
  void ShowOrHideChildren();

  bool FActive = false;
  bool FDestroying = false;
  TAlignment FAlignment = taCenter;
  TStringList FLines;
  TBitmap FGlyph;
  TGlyphLayout FGlyphLayout = glGlyphLeft;
  TScrollDirection FScrollDirection = sdVertical;
  TPanelBevel FTextStyle = bvNone;
  bool FAsyncDrawing = true;
  TPanelBevel FBevelOuter = bvLowered;
  TPanelBevel FBevelInner = bvNone;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  std::vector<QPointer<QWidget>> FHiddenControls;

  mutable std::mutex FFrameLock;
  std::unique_ptr<TFrame> FFrame; // guarded by FFrameLock
  // Tells the repaints posted by the worker whether the panel still exists;
  // main thread only.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  std::unique_ptr<TMvTimer> FTimer;
};
