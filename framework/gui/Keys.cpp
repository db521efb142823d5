#include "framework/gui/Keys.h"

#include "framework/base/Application.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

int VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
  case Qt::Key_Backspace:
    return VK_BACK;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Space:
    return VK_SPACE;
  case Qt::Key_PageUp:
    return VK_PRIOR;
  case Qt::Key_PageDown:
    return VK_NEXT;
  case Qt::Key_End:
    return VK_END;
  case Qt::Key_Home:
    return VK_HOME;
  case Qt::Key_Left:
    return VK_LEFT;
  case Qt::Key_Up:
    return VK_UP;
  case Qt::Key_Right:
    return VK_RIGHT;
  case Qt::Key_Down:
    return VK_DOWN;
  case Qt::Key_Insert:
    return VK_INSERT;
  case Qt::Key_Delete:
    return VK_DELETE;
  case Qt::Key_Plus:
    return event.modifiers() & Qt::KeypadModifier ? VK_ADD : 0;
  case Qt::Key_Minus:
    return event.modifiers() & Qt::KeypadModifier ? VK_SUBTRACT : 0;
  default:
    return 0;
  }
}

TShiftState ShiftStateOf(const QInputEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  TShiftState state = 0;
  if (modifiers & Qt::ShiftModifier) state |= ssShift;
  if (modifiers & Qt::AltModifier) state |= ssAlt;
  if (modifiers & Qt::ControlModifier) state |= ssCtrl;
  return state;
}

char32_t KeyCharOf(const QKeyEvent& event) {
  // Enter and Esc type "\r" and "\x1b" on every platform, as key-press
  // handlers expect, even where the window system reports no text.
  switch (event.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return U'\r';
  case Qt::Key_Escape:
    return U'\x1b';
  case Qt::Key_Backspace:
    return U'\b';
  default:
    break;
  }
  // Ctrl with a letter types its control character (Ctrl+V "\x16"), as the
  // window system's own keyboard does, also where a platform reports the
  // letter itself.
  const Qt::KeyboardModifiers shifts = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  if (shifts == Qt::ControlModifier && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
    return static_cast<char32_t>(event.key() - Qt::Key_A + 1);
  const QList<uint> text = event.text().toUcs4();
  return text.isEmpty() ? 0 : static_cast<char32_t>(text.front());
}

bool KeyChangesText(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) return true;
  if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut) ||
      event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo))
    return true;
  const QString text = event.text();
  return !text.isEmpty() && text.at(0).isPrint() && !(event.modifiers() & Qt::ControlModifier);
}

TShortCut ShortCut(int Key, TShiftState Shift) {
  if (Key & 0xFF00) return 0; // no key of ours has a code above a byte
  TShortCut result = static_cast<TShortCut>(Key);
  if (Shift & ssShift) result |= scShift;
  if (Shift & ssCtrl) result |= scCtrl;
  if (Shift & ssAlt) result |= scAlt;
  return result;
}

std::unique_ptr<QKeyEvent> KeyEventTyping(const QKeyEvent& Event, char32_t Key) {
  const QString text = Key == 0 ? Event.text() : QString::fromUcs4(&Key, 1);
  return std::make_unique<QKeyEvent>(QEvent::KeyPress, Event.key(), Event.modifiers(), Event.nativeScanCode(),
                                     Event.nativeVirtualKey(), Event.nativeModifiers(), text,
                                     Event.isAutoRepeat(), Event.count());
}

namespace {

// A control's own key handlers. Qt runs the filter installed last first, so
// one hook carries both, to call the key-down handler before the key-press
// one whatever order they were set in.
class TKeyHook : public QObject {
public:
  explicit TKeyHook(QWidget& Widget) : QObject(&Widget) {
    setObjectName(HookName);
    Widget.installEventFilter(this);
  }

  static constexpr const char* HookName = "TKeyHook";

  // The widget's hook, made when it has none.
  static TKeyHook& Of(QWidget& Widget) {
    auto* hook = Widget.findChild<TKeyHook*>(HookName, Qt::FindDirectChildrenOnly);
    return hook ? *hook : *new TKeyHook(Widget);
  }
  // Goes when it has no handler left.
  void DropWhenUnused() {
    if (!FOnKeyDown && !FOnKeyPress) delete this;
  }

  TPersistent* FDownSender = nullptr;
  TKeyEvent FOnKeyDown;
  TPersistent* FPressSender = nullptr;
  TKeyPressEvent FOnKeyPress;

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress || FResending) return false;
    auto& key = static_cast<QKeyEvent&>(*Event);
    // A widget a handler freed, and this hook with it, gets nothing more.
    QPointer<QObject> alive(Watched);
    if (int code = VirtualKeyOf(key); code != 0 && FOnKeyDown) {
      try {
        FOnKeyDown(FDownSender, code, ShiftStateOf(key));
      } catch (...) {
        HandleException();
        return true;
      }
      if (!alive || code == 0) return true;
    }
    const char32_t typed = KeyCharOf(key);
    if (typed == 0 || !FOnKeyPress) return false;
    char32_t ch = typed;
    try {
      FOnKeyPress(FPressSender, ch);
    } catch (...) {
      HandleException();
      return true;
    }
    if (!alive) return true;
    if (ch == typed) return false;
    if (ch != 0) {
      const std::unique_ptr<QKeyEvent> copy = KeyEventTyping(key, ch);
      FResending = true;
      QCoreApplication::sendEvent(Watched, copy.get());
      if (alive) FResending = false;
    }
    return true;
  }

private:
  bool FResending = false; // the replaced key is on its way to the widget
};

} // namespace

void SetOnKeyDown(QWidget& Widget, TPersistent* Sender, TKeyEvent Handler) {
  TKeyHook& hook = TKeyHook::Of(Widget);
  hook.FDownSender = Sender;
  hook.FOnKeyDown = std::move(Handler);
  hook.DropWhenUnused();
}

void SetOnKeyPress(QWidget& Widget, TPersistent* Sender, TKeyPressEvent Handler) {
  TKeyHook& hook = TKeyHook::Of(Widget);
  hook.FPressSender = Sender;
  hook.FOnKeyPress = std::move(Handler);
  hook.DropWhenUnused();
}
