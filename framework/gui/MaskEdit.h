#pragma once
// TCustomMaskEdit: a one-line edit whose text may follow an edit mask.
//
// An edit mask has up to three fields separated by ";": the mask, a flag and
// the blank character ("!99/99/9999;1; ").
//   mask   0 a digit, 9 an optional digit, # an optional digit or sign,
//          L a letter, l an optional letter, A a letter or digit, a an optional
//          one, C any character, c an optional one; > upper case from here on,
//          < lower case, <> as typed; / the date separator, : the time
//          separator, _ a space, \x the character x itself; ! (optional
//          characters shown as leading blanks) is accepted and left out: every
//          character stays in its place. Anything else stands as itself.
//   flag   "0": Text leaves the mask's own characters out; anything else, or
//          no flag, keeps them.
//   blank  the character shown where nothing has been typed; "_" when the mask
//          gives none.
// Qt's edit does the typing under the mask (in its own notation, to which the
// mask is translated). Text and EditText are read position by position from
// what the edit shows, never from QLineEdit::text(), which drops the blanks
// and so moves every character after them.
//
// Every change the user makes (typing, deleting, pasting, cutting, undoing,
// by key or by the context menu) is first put to EditCanModify; a change it
// refuses is dropped. Select-all, paste and cut run through virtual
// operations, by key and by the context menu alike, so that a descendant may
// refuse them. Changes made by the program are not asked about.
//
// OnChange follows every change of the text, the program's included.

#include "framework/base/Component.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Keys.h"

#include <QLineEdit>

#include <string>
#include <vector>

class QMenu;

class TCustomMaskEdit : public QLineEdit, public TControl {
public:
  explicit TCustomMaskEdit(QWidget* Parent);

  const std::string& EditMask() const { return FEditMask; }
  // The text typed so far is kept where the new mask lets it stand.
  void SetEditMask(const std::string& Value);

  // With a mask: what the edit shows, the blank character as a space where
  // nothing was typed, the mask's own characters left out when the mask says
  // so. Without one: the edit's text.
  std::string Text() const;
  // Formatted by the mask; the characters fill the positions they fit.
  void SetText(const std::string& Value);
  // What the edit shows, blank characters included.
  std::string EditText() const;

  // The user changed the text since the program last set it.
  bool Modified() const { return isModified(); }
  void SetModified(bool Value) { setModified(Value); }
  // Entering the edit by a key or by the program selects the whole text; a
  // mouse press, or the focus coming back from a menu or with the window,
  // does not.
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }

  virtual void SelectAll();
  virtual void PasteFromClipboard();
  virtual void CutToClipboard();

  TNotifyEvent OnChange;
  // The control's own key events, fired by KeyDown and KeyPress below: a
  // descendant's own handling of a key comes first, and these see the key as
  // it left it (a key it consumed reaches neither). Setting the key to 0
  // consumes it; OnKeyPress may also type another character in its place.
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

protected:
  // Asked before each change the user makes; false drops it.
  virtual bool EditCanModify() { return true; }
  // The text changed; fires OnChange.
  virtual void Change();
  // A key pressed, before the edit acts on it: first its code (Keys.h), when
  // it has one, then the character it types, when it types one. Setting
  // either to 0 consumes the key; another character is typed in its place.
  // An exception goes to the exception handler and consumes the key. Here
  // they fire OnKeyDown and OnKeyPress; a descendant calls them after its own
  // handling, unless it consumed the key.
  virtual void KeyDown(int& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);

  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

private:
  // The context menu QLineEdit would show, its actions routed through the
  // operations above.
  QMenu* NewContextMenu();
  // Runs Operation when EditCanModify allows.
  template <class Action> void ModifyBy(Action&& Operation);
  // What the edit does with a key its handlers let through.
  void EditKey(QKeyEvent& Event);

  std::string FEditMask;
  std::vector<bool> FLiteral; // per shown position: the mask's own character
  bool FSaveLiterals = true;
  char32_t FBlank = U'_';
  bool FAutoSelect = true;
};
