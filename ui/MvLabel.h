#pragma once
// The shadowed label: a caption drawn twice, first a shadow copy moved by
// ShadowSize pixels towards ShadowPos in ShadowColor, then the text itself.
//
// The label sizes itself to its text (AutoSize; a right-justified label keeps
// its right edge), moves the focus to its FocusControl on its accelerator key
// (the letter after "&"), frames its text with a dotted focus rectangle in the
// text's colour while that control has the focus, however it came and whatever
// the style (ShowFocus), and tells when the mouse enters and leaves
// it. A leave while the left button is held is told only when the button is
// released, so a press that ends outside still ends as a leave.
//
// Disabled, it looks engraved: grey text over a highlight-coloured shadow one
// pixel to the lower right at least.
//
// Its background colour is the Window colour of its palette, the parent's
// unless the label is given its own; its text colour is the WindowText colour.
// Font and palette follow the parent's as Qt widgets do.

#include "framework/base/Component.h"
#include "framework/gui/Colors.h"
#include "framework/gui/GraphicControl.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <string_view>

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };

// Draws Text twice in Rect, the shadow first (DrawTextDT's flags). With
// DT_CALCRECT nothing is drawn and Rect becomes what the text and its shadow
// cover. Returns the text's height, with the shadow's offset when there is one.
int PaintShadowText(QPainter& Canvas, std::string_view Text, QRect& Rect, unsigned Flags, int Size,
                    const QColor& ShadowColor, TShadowPosition Position);

class TMvCustomLabel : public TGraphicControl {
public:
  explicit TMvCustomLabel(QWidget* Parent, const std::string& Caption = "");
  ~TMvCustomLabel() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);

  // The control the accelerator focuses and whose focus the mark shows; it is
  // forgotten when it is destroyed.
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor Value);
  std::uint8_t ShadowSize() const { return FShadowSize; }
  void SetShadowSize(std::uint8_t Value);
  TShadowPosition ShadowPos() const { return FShadowPos; }
  void SetShadowPos(TShadowPosition Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value);
  // See-through: the label leaves its background unpainted.
  bool Transparent() const { return !testAttribute(Qt::WA_OpaquePaintEvent); }
  void SetTransparent(bool Value);

  bool HasFocusMark() const { return FHasFocusMark; }
  bool MouseInside() const { return FMouseInside; }
  bool LeftButtonDown() const { return FLeftButtonDown; }

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

protected:
  virtual QColor TextColor() const;
  virtual std::string LabelText() const;

  void Paint(QPainter& Canvas) override;
  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

  // Room kept free of text at either side, for descendants.
  int FLeftMargin = 0;
  int FRightMargin = 0;

private:
  void PaintLabelText(QPainter& Canvas, QRect& Rect, unsigned Flags);
  QRect TextArea() const;
  void FitToText();
  void TrackMouse();
  void SetMouseInside(bool Value);
  void FocusChanged(QWidget* Now);
  void UpdateAccelerator();

  std::string FCaption;
  QPointer<QWidget> FFocusControl;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  TTextLayout FLayout = tlTop;
  TColor FShadowColor = clBtnHighlight;
  std::uint8_t FShadowSize = 1;
  TShadowPosition FShadowPos = spLeftTop;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  bool FShowFocus = false;
  bool FHasFocusMark = false;
  bool FMouseInside = false;
  bool FLeftButtonDown = false;
  int FAcceleratorId = 0; // the shortcut grabbed for the accelerator, 0 for none
};

// The label as forms use it; every property is public already.
class TMvLabel final : public TMvCustomLabel {
public:
  using TMvCustomLabel::TMvCustomLabel;
};
