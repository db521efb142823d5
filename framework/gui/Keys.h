#pragma once
// Keys as the program's key handlers see them: key-down events carry the
// platform's virtual-key codes and a shift state, key-press events a
// character. Only the keys the program reacts to have codes of their own;
// letters and digits use their upper-case character as code.

#include <QKeyEvent>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class TPersistent;

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21; // Page Up
constexpr int VK_NEXT = 0x22;  // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_ADD = 0x6B;      // plus on the numeric pad
constexpr int VK_SUBTRACT = 0x6D; // minus on the numeric pad
constexpr int VK_F1 = 0x70; // VK_F1 + n - 1 is Fn, up to F12

enum TShiftStateFlag : unsigned { ssShift = 1u << 0, ssAlt = 1u << 1, ssCtrl = 1u << 2 };
using TShiftState = unsigned; // a set of TShiftStateFlag

// A key and its shift keys in one word, as shortcut settings store them: the
// key's code in the low byte, scShift, scCtrl and scAlt above it (Alt + Down
// is 0x8028).
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(int Key, TShiftState Shift);

// 0 for a key without a code.
int VirtualKeyOf(const QKeyEvent& event);
// Of a key or a mouse event.
TShiftState ShiftStateOf(const QInputEvent& event);
// The character the key types; 0 when it types none (a lone Shift, an arrow).
// Enter, Esc and Backspace type "\r", "\x1b" and "\b"; Ctrl with a letter its
// control character, Ctrl+A "\x01" to Ctrl+Z "\x1a".
char32_t KeyCharOf(const QKeyEvent& event);
// Whether the key would change an edit's text: typing, deleting, pasting,
// cutting, undoing; not moving, selecting or copying.
bool KeyChangesText(const QKeyEvent& event);

// A key-down handler: it sees the key's code and the shift state; setting
// the code to 0 consumes the key.
using TKeyEvent = std::function<void(TPersistent* Sender, int& Key, TShiftState Shift)>;

// A key-press handler: it sees the character typed; setting it to 0 consumes
// the key, another character reaches the control in its place.
using TKeyPressEvent = std::function<void(TPersistent* Sender, char32_t& Key)>;

// The same key event typing Key instead of its own character.
std::unique_ptr<QKeyEvent> KeyEventTyping(const QKeyEvent& Event, char32_t Key);

// A control's own OnKeyPress: every key pressed in Widget that types a
// character goes to Handler first, with Sender as the sender. An exception of
// the handler goes to the exception handler and consumes the key. The hook
// belongs to the widget; an empty handler removes it.
void SetOnKeyPress(QWidget& Widget, TPersistent* Sender, TKeyPressEvent Handler);
// A control's own OnKeyDown: every key with a code (VirtualKeyOf) pressed in
// Widget goes to Handler first, before the control's OnKeyPress; a key it
// consumes reaches neither. Exceptions as for OnKeyPress; an empty handler
// removes it.
void SetOnKeyDown(QWidget& Widget, TPersistent* Sender, TKeyEvent Handler);
