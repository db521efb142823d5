#include "ui/ToolEdit.h"

#include "framework/gui/Forms.h"
#include "framework/gui/Guarded.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <string>

QPoint PopupOrigin(const QRect& Edit, const QSize& Popup, const QSize& Screen, TPopupAlign Align) {
  int x = Edit.left();
  int y = Edit.top() + Edit.height();
  if (y + Popup.height() > Screen.height()) y = Edit.top() - Popup.height();
  const int overhang = Popup.width() - Edit.width();
  if (Align == epaRight) {
    x -= overhang;
    if (x < 0) x += overhang;
  } else if (x + Popup.width() > Screen.width()) {
    x -= overhang;
  }
  // Inside the screen; a popup wider than the screen keeps its left part.
  if (x + Popup.width() > Screen.width()) x = Screen.width() - Popup.width();
  return {std::max(x, 0), y};
}

// While the popup is open, a press anywhere but on the edit (its button
// included) or the popup closes it rejecting.
class TCustomComboEdit::TOutsidePressFilter : public QObject {
public:
  explicit TOutsidePressFilter(TCustomComboEdit& Edit) : FEdit(Edit) {}

  void Watch(bool On) {
    if (On)
      QCoreApplication::instance()->installEventFilter(this);
    else
      QCoreApplication::instance()->removeEventFilter(this);
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::NonClientAreaMouseButtonPress)
      return false;
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (widget && !Inside(widget)) Guarded([this] { FEdit.ClosePopup(false); });
    return false;
  }

private:
  // The popup is a window of its own, which isAncestorOf does not look into.
  bool Inside(QWidget* Widget) const {
    if (Widget == &FEdit || FEdit.isAncestorOf(Widget)) return true;
    const QWidget* popup = FEdit.Popup();
    return popup && (Widget == popup || popup->isAncestorOf(Widget));
  }

  TCustomComboEdit& FEdit;
};

TCustomComboEdit::TCustomComboEdit(QWidget* Parent)
    : TCustomMaskEdit(Parent), FButtonHolder(new QWidget(this)),
      FButton(new TEditButton(*this, FButtonHolder)),
      FOutsidePress(std::make_unique<TOutsidePressFilter>(*this)) {
  FButtonHolder->resize(FButtonWidth, 17);
  // A window of its own to the button: presses on it are not the edit's.
  FButtonHolder->setAttribute(Qt::WA_NoMousePropagation);
  FButton->setGeometry(FButtonHolder->rect());
  FButton->OnClick = [this](TPersistent*) { ButtonClick(); };
  resize(width(), 21);
  LayOutButton();
}

TCustomComboEdit::~TCustomComboEdit() = default;

void TCustomComboEdit::SetButtonWidth(int Value) {
  if (Value == FButtonWidth) return;
  FButtonHolder->setVisible(Value > 1);
  if (Value >= ClientRect().width()) return;
  FButtonWidth = Value;
  LayOutButton();
  RebuildGlyph();
}

void TCustomComboEdit::SetGlyph(const TBitmap& Value) {
  FButton->SetGlyph(Value);
  FGlyphKind = gkCustom;
}

void TCustomComboEdit::SetNumGlyphs(int Value) {
  if (FGlyphKind == gkDropDown || FGlyphKind == gkEllipsis)
    FButton->SetNumGlyphs(1);
  else if (FGlyphKind == gkDefault)
    FButton->SetNumGlyphs(FDefaultNumGlyphs);
  else
    FButton->SetNumGlyphs(Value);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind Value) {
  if (Value == FGlyphKind) return;
  FGlyphKind = Value;
  RebuildGlyph();
  if (Value == gkDefault) {
    const int slices = std::max(1, FButton->NumGlyphs());
    SetButtonWidth(std::max(FButton->Glyph().Width() / slices + 6, FButtonWidth));
  } else if (Value == gkDropDown) {
    SetButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
  }
}

void TCustomComboEdit::RebuildGlyph() {
  switch (FGlyphKind) {
  case gkDefault:
    if (const TBitmap* glyph = DefaultGlyph())
      FButton->SetGlyph(*glyph);
    else
      FButton->SetGlyph(TBitmap());
    FButton->SetNumGlyphs(FDefaultNumGlyphs);
    break;
  case gkDropDown:
    FButton->SetGlyph(TBitmap(MakeDropDownGlyph(*this)));
    FButton->SetNumGlyphs(1);
    break;
  case gkEllipsis:
    FButton->SetGlyph(TBitmap(MakeEllipsisGlyph(FButtonWidth)));
    FButton->SetNumGlyphs(1);
    break;
  case gkCustom:
    break;
  }
}

// The underlying edit follows the edit's own flag, not ReadOnly(), which a
// descendant may answer from elsewhere (a data link).
void TCustomComboEdit::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  setReadOnly(Value || !FDirectInput);
}

void TCustomComboEdit::SetDirectInput(bool Value) {
  setReadOnly(!Value || FReadOnly);
  FDirectInput = Value;
}

void TCustomComboEdit::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  static constexpr Qt::Alignment Horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  setAlignment(Horizontal[Value] | Qt::AlignVCenter);
}

int TCustomComboEdit::MinimumHeight() const {
  return TextLineHeight() + 4 + 1; // four border lines of a pixel, and one to spare
}

// The smaller of the application's and the edit's line heights.
int TCustomComboEdit::TextLineHeight() const {
  return std::min(QFontMetrics(QApplication::font()).height(), fontMetrics().height());
}

QRect TCustomComboEdit::ClientRect() const {
  int frame = 0;
  if (hasFrame()) {
    QStyleOptionFrame option;
    initStyleOption(&option);
    frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  }
  return rect().adjusted(frame, frame, -frame, -frame);
}

bool TCustomComboEdit::CanFocus() const {
  return isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus;
}

// The focus went to another control, as when losing it closes the popup:
// closing does not take it back.
bool TCustomComboEdit::FocusIsElsewhere() const {
  const QWidget* focused = QApplication::focusWidget();
  return focused && focused != this && !(FPopup && FPopup->isAncestorOf(focused));
}

// The holder fills the right end of the client area.
void TCustomComboEdit::LayOutButton() {
  const QRect client = ClientRect();
  FButtonHolder->setGeometry(client.right() + 1 - FButtonWidth, client.top(), FButtonWidth, client.height());
  FButton->setGeometry(FButtonHolder->rect());
  SetTextArea();
}

void TCustomComboEdit::SetTextArea() {
  setTextMargins(0, 0, FButtonHolder->width() + 2, 0);
}

void TCustomComboEdit::OpenPopup(bool DisableEdit) {
  if (!FPopup || ReadOnly() || PopupVisible()) return;
  QRect area(QPoint(0, 0), QSize(0, 0));
  if (const QScreen* screen = this->screen()) area = screen->geometry();
  const QRect edit(mapToGlobal(QPoint(0, 0)) - area.topLeft(), size());
  const QPoint origin = PopupOrigin(edit, FPopup->size(), area.size(), FPopupAlign) + area.topLeft();
  const std::string text = Text();
  WritePopupValue(text.empty() ? Null() : Variant(text));
  if (CanFocus()) setFocus();
  ShowPopupAt(origin);
  FPopupVisible = true;
  FOutsidePress->Watch(true);
  if (DisableEdit) setReadOnly(true);
}

void TCustomComboEdit::ClosePopup(bool Accept) {
  if (!FPopupVisible) return;
  struct TClosed {
    TCustomComboEdit& Edit;
    ~TClosed() {
      Edit.FPopupVisible = false;
      Edit.FOutsidePress->Watch(false);
    }
  } closed{*this};
  if (!FPopup) { // freed while open: only the edit's state is left to put back
    SetDirectInput(FDirectInput);
    return;
  }
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  Variant value = ReadPopupValue();
  HidePopupWindow();
  if (CanFocus() && !FocusIsElsewhere()) setFocus();
  SetDirectInput(FDirectInput); // back from the read-only state of opening
  update();
  if (Accept && ConfirmPopupValue(value) && EditCanModify()) {
    TakeValue(value);
    if (FHasFocus) SelectAll();
  }
}

void TCustomComboEdit::ButtonClick() {
  if (!ReadOnly() || FAlwaysEnableButton) ButtonPressed();
}

void TCustomComboEdit::ButtonPressed() {
  if (OnButtonClick) OnButtonClick(this);
  if (!FPopup) return;
  if (PopupVisible())
    ClosePopup(true);
  else
    OpenPopup(true);
}

void TCustomComboEdit::ShowPopupAt(QPoint Origin) {
  FPopup->move(Origin);
  FPopup->show();
  FPopup->raise();
}

void TCustomComboEdit::HidePopupWindow() {
  FPopup->hide();
}

bool TCustomComboEdit::ConfirmPopupValue(Variant&) {
  return true;
}

// The plain change notification follows; the text set here is no change of
// the popup's.
void TCustomComboEdit::TakeValue(const Variant& Value) {
  const std::string text = Value.AsString();
  if (Text() == text) return;
  {
    const QSignalBlocker quiet(this);
    SetText(text);
  }
  SetModified(true);
  SyncPopupVisible();
  TCustomMaskEdit::Change();
}

void TCustomComboEdit::WritePopupValue(const Variant& Value) {
  if (FPopup) FPopup->WriteValue(Value);
}

Variant TCustomComboEdit::ReadPopupValue() {
  return FPopup ? FPopup->ReadValue() : Variant(Text());
}

void TCustomComboEdit::SyncPopupVisible() {
  FPopupVisible = FPopup && FPopup->isVisible();
}

void TCustomComboEdit::SelectAll() {
  if (FDirectInput) TCustomMaskEdit::SelectAll();
}

void TCustomComboEdit::PasteFromClipboard() {
  if (FDirectInput && !ReadOnly()) TCustomMaskEdit::PasteFromClipboard();
}

void TCustomComboEdit::CutToClipboard() {
  if (FDirectInput && !ReadOnly()) TCustomMaskEdit::CutToClipboard();
}

bool TCustomComboEdit::EditCanModify() {
  return !ReadOnly();
}

void TCustomComboEdit::Change() {
  if (PopupVisible() && FPopup->isVisible())
    PopupValueChanged();
  else
    TCustomMaskEdit::Change();
}

void TCustomComboEdit::KeyDown(int& Key, TShiftState Shift) {
  TCustomMaskEdit::KeyDown(Key, Shift);
  if (Key == 0 || ShortCut(Key, Shift) != FClickKey || FButtonWidth <= 0) return;
  ButtonClick();
  Key = 0;
}

// The edit would keep Enter and Esc from the form's default and cancel
// buttons, so it hands them on when no popup takes them.
void TCustomComboEdit::KeyPress(char32_t& Key) {
  if (Key != U'\r' && Key != U'\x1b') return TCustomMaskEdit::KeyPress(Key);
  if (PopupVisible()) {
    ClosePopup(Key == U'\r');
    Key = 0;
    return;
  }
  if (TForm* form = GetParentForm(this)) form->DialogKey(Key == U'\r' ? VK_RETURN : VK_ESCAPE, 0);
  TCustomMaskEdit::KeyPress(Key);
  if (Key == U'\r') Key = 0;
}

// What an input method commits is typed: each character goes through
// KeyPress as a key's would (which may start the editing that lets the rest
// in), and what is left goes in only where a typed key could change the text.
// A read-only edit shows no composition either.
void TCustomComboEdit::inputMethodEvent(QInputMethodEvent* Event) {
  QString typed;
  try {
    for (char32_t ch : Event->commitString().toStdU32String()) {
      KeyPress(ch);
      if (ch != 0) typed += QString::fromStdU32String(std::u32string(1, ch));
    }
    if (!typed.isEmpty() && !isReadOnly() && !EditCanModify()) typed.clear();
  } catch (...) {
    HandleException();
    typed.clear();
  }
  if (isReadOnly()) {
    Event->ignore();
    return;
  }
  QInputMethodEvent kept(Event->preeditString(), Event->attributes());
  if (!typed.isEmpty()) kept.setCommitString(typed, Event->replacementStart(), Event->replacementLength());
  TCustomMaskEdit::inputMethodEvent(&kept);
  Event->setAccepted(kept.isAccepted());
}

void TCustomComboEdit::resizeEvent(QResizeEvent* Event) {
  TCustomMaskEdit::resizeEvent(Event);
  if (height() < MinimumHeight()) {
    resize(width(), MinimumHeight()); // lays the button out when it comes back
    return;
  }
  LayOutButton();
}

void TCustomComboEdit::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && FPopup) {
    if (CanFocus()) setFocus(Qt::MouseFocusReason);
    if (!hasFocus()) return;
    if (PopupVisible()) Guarded([this] { ClosePopup(false); });
  }
  TCustomMaskEdit::mousePressEvent(Event);
}

void TCustomComboEdit::focusInEvent(QFocusEvent* Event) {
  TCustomMaskEdit::focusInEvent(Event);
  FHasFocus = true;
}

// A menu of the edit's own takes the focus only for a while.
void TCustomComboEdit::focusOutEvent(QFocusEvent* Event) {
  TCustomMaskEdit::focusOutEvent(Event);
  if (Event->reason() == Qt::PopupFocusReason) return;
  FHasFocus = false;
  Guarded([this] { ClosePopup(false); });
}
