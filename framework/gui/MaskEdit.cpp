/*
 * Translates the framework's edit mask into Qt's input mask, and sends every key, clipboard
 * operation and context-menu action through the control's own hooks before QLineEdit acts on it.
 * SetEditMask splits the mask, translates its body and keeps a table that says, for each shown
 * position, whether the mask fills it; Text reads displayText back through that table.
 * keyPressEvent passes a key to KeyDown, then to KeyPress, then to EditKey. EditKey routes
 * select-all, paste and cut to the virtual operations, and asks EditCanModify before any other
 * text-changing key reaches QLineEdit. The context menu copies QLineEdit's own menu but routes its
 * actions the same way.
 */
#include "framework/gui/MaskEdit.h"

#include "framework/base/Application.h"
#include "framework/base/FormatSettings.h"
#include "framework/gui/Guarded.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include <memory>

namespace {

// The edit mask cut into its fields; the body keeps its escapes.
struct TMaskFields {
  QString Body;
  bool SaveLiterals = true;
  QChar Blank = u'_';
};

// Example: "!99/99/9999;1; " gives the body "!99/99/9999", the flag "1" (literals kept) and the
// blank ' '.
TMaskFields SplitMask(const QString& mask) {
  TMaskFields fields;
  int end = 0;
  // An escape skips two characters, so an escaped ";" stays in the body instead of ending it.
  while (end < mask.size() && mask[end] != u';')
    end += mask[end] == u'\\' ? 2 : 1;
  fields.Body = mask.left(end);
  if (end >= mask.size()) return fields;
  const QStringList rest = mask.mid(end + 1).split(u';');
  // Only a flag that starts with "0" turns SaveLiterals off.
  if (!rest[0].isEmpty()) fields.SaveLiterals = rest[0][0] != u'0';
  // The blank comes from the last field, and only when there are at least two; "99;0" and "99;0;"
  // both keep '_'.
  if (rest.size() > 1 && !rest.back().isEmpty()) fields.Blank = rest.back()[0];
  return fields;
}

// Characters Qt reads as mask characters, which must be escaped to stand as
// themselves.
bool IsQtMaskChar(QChar c) {
  return QStringView(u"AaNnXx90Dd#HhBb><!\\[]{};").contains(c);
}

// The framework's mask characters and what Qt calls them.
QChar QtMaskCharOf(QChar c) {
  // 0 and 9 swap places: the framework's required digit 0 is Qt's 9, and its optional 9 is Qt's 0.
  // A null result tells TranslateBody that the character is not a mask character.
  switch (c.unicode()) {
  case u'L':
    return u'A';
  case u'l':
    return u'a';
  case u'A':
    return u'N';
  case u'a':
    return u'n';
  case u'C':
    return u'X';
  case u'c':
    return u'x';
  case u'0':
    return u'9';
  case u'9':
    return u'0';
  case u'#':
    return u'#';
  default:
    return QChar();
  }
}

// The body in Qt's notation, and for every position it shows whether the
// mask itself fills it.
struct TQtMask {
  QString Body;
  std::vector<bool> Literal;
};

// Example: "!99/99" with '/' as the date separator gives the Qt body "00/00" and Literal false,
// false, true, false, false; "!" takes no position. Case switches take none either, so they push
// nothing to Literal.
TQtMask TranslateBody(const QString& body) {
  const auto settings = GetFormatSettings();
  TQtMask qt;
  // Escapes a character that Qt would read as a mask character and marks its position as filled by
  // the mask.
  auto literal = [&](QChar c) {
    if (IsQtMaskChar(c)) qt.Body += u'\\';
    qt.Body += c;
    qt.Literal.push_back(true);
  };
  for (int i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    if (c == u'\\') {
      // A backslash at the very end has nothing to escape and is dropped.
      if (++i < body.size()) literal(body[i]);
    } else if (c == u'!') {
      // Qt keeps each optional character in its place; its own "!" means
      // something else.
    } else if (c == u'<' && i + 1 < body.size() && body[i + 1] == u'>') {
      // Qt's "!" turns case conversion off, which is what "<>" means here.
      qt.Body += u'!';
      ++i;
    } else if (c == u'<' || c == u'>') {
      qt.Body += c;
    } else if (const QChar mapped = QtMaskCharOf(c); !mapped.isNull()) {
      qt.Body += mapped;
      qt.Literal.push_back(false);
    } else if (c == u'/') {
      // The separator is read from the format settings each time the mask is set.
      literal(QChar::fromLatin1(settings->DateSeparator));
    } else if (c == u':') {
      literal(QChar::fromLatin1(settings->TimeSeparator));
    } else if (c == u'_') {
      literal(u' ');
    } else {
      literal(c);
    }
  }
  return qt;
}

// Focus that enters the edit: not a mouse press, nor the focus coming back
// from a menu or with the window.
bool EntersByKeyOrProgram(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

} // namespace

TCustomMaskEdit::TCustomMaskEdit(QWidget* Parent) : QLineEdit(Parent) {
  // Every textChanged signal reaches Change through Guarded, including changes made by setText.
  QObject::connect(this, &QLineEdit::textChanged, this, [this] { Guarded([this] { Change(); }); });
}

void TCustomMaskEdit::SetEditMask(const std::string& Value) {
  FEditMask = Value;
  const TMaskFields fields = SplitMask(QString::fromStdString(Value));
  const TQtMask qt = TranslateBody(fields.Body);
  FLiteral = qt.Literal;
  FSaveLiterals = fields.SaveLiterals;
  FBlank = fields.Blank.unicode();
  // A body that yields no positions clears Qt's input mask, and Text then falls back to text();
  // otherwise the blank follows the body after ";".
  setInputMask(FLiteral.empty() ? QString() : qt.Body + u';' + fields.Blank);
}

// Example: the mask "99/99;0;_" showing "12/__" skips the literal '/' and turns the two blanks
// into spaces, giving "12  ".
std::string TCustomMaskEdit::Text() const {
  if (inputMask().isEmpty()) return text().toStdString();
  const QString shown = displayText();
  QString result;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    // Positions beyond the table count as typed.
    const bool literal = i < static_cast<qsizetype>(FLiteral.size()) && FLiteral[i];
    if (literal && !FSaveLiterals) continue;
    result += !literal && shown[i].unicode() == FBlank ? QChar(u' ') : shown[i];
  }
  return result.toStdString();
}

void TCustomMaskEdit::SetText(const std::string& Value) {
  setText(QString::fromStdString(Value));
}

std::string TCustomMaskEdit::EditText() const {
  return displayText().toStdString();
}

template <class Action> void TCustomMaskEdit::ModifyBy(Action&& Operation) {
  // A read-only edit runs nothing and does not ask EditCanModify.
  if (isReadOnly() || !EditCanModify()) return;
  Operation();
}

void TCustomMaskEdit::SelectAll() {
  selectAll();
}

void TCustomMaskEdit::PasteFromClipboard() {
  ModifyBy([this] { paste(); });
}

void TCustomMaskEdit::CutToClipboard() {
  ModifyBy([this] { cut(); });
}

void TCustomMaskEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomMaskEdit::KeyDown(int& Key, TShiftState Shift) {
  if (Key != 0 && OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TCustomMaskEdit::KeyPress(char32_t& Key) {
  if (Key != 0 && OnKeyPress) OnKeyPress(this, Key);
}

void TCustomMaskEdit::keyPressEvent(QKeyEvent* Event) {
  // Accepted from the start, so a key that a handler consumes does not propagate to the parent
  // widget.
  Event->accept();
  if (int key = VirtualKeyOf(*Event); key != 0) {
    try {
      KeyDown(key, ShiftStateOf(*Event));
    } catch (...) {
      HandleException();
      return;
    }
    // KeyDown set the key to 0, so KeyPress and the edit never see it.
    if (key == 0) return;
  }
  const char32_t typed = KeyCharOf(*Event);
  char32_t ch = typed;
  if (typed != 0) {
    try {
      KeyPress(ch);
    } catch (...) {
      HandleException();
      return;
    }
    if (ch == 0) return;
  }
  // When KeyPress replaced the character (say 'a' with 'A'), a copy of the event typing the new
  // character goes to the edit. The original event then takes the copy's accepted state.
  if (ch == typed) return EditKey(*Event);
  const std::unique_ptr<QKeyEvent> copy = KeyEventTyping(*Event, ch);
  EditKey(*copy);
  Event->setAccepted(copy->isAccepted());
}

void TCustomMaskEdit::EditKey(QKeyEvent& Event) {
  auto handled = [&Event](auto&& operation) {
    Event.accept();
    Guarded(operation);
  };
  // These three go to the virtual operations even in a read-only edit; paste and cut still pass
  // through ModifyBy there.
  if (Event.matches(QKeySequence::SelectAll)) return handled([this] { SelectAll(); });
  if (Event.matches(QKeySequence::Paste)) return handled([this] { PasteFromClipboard(); });
  if (Event.matches(QKeySequence::Cut)) return handled([this] { CutToClipboard(); });
  // A read-only edit changes no text, so EditCanModify is not asked.
  if (KeyChangesText(Event) && !isReadOnly()) {
    bool allowed = false;
    // allowed starts false, so the key is dropped unless EditCanModify returns true.
    Guarded([&] { allowed = EditCanModify(); });
    if (!allowed) {
      Event.accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(&Event);
}

void TCustomMaskEdit::focusInEvent(QFocusEvent* Event) {
  // QLineEdit selects by itself on some focus reasons; the choice is ours.
  QFocusEvent plain(Event->type(), Qt::OtherFocusReason);
  QLineEdit::focusInEvent(&plain);
  // The real reason decides here, after QLineEdit has seen only OtherFocusReason.
  if (FAutoSelect && EntersByKeyOrProgram(Event->reason())) Guarded([this] { SelectAll(); });
}

void TCustomMaskEdit::contextMenuEvent(QContextMenuEvent* Event) {
  QMenu* menu = NewContextMenu();
  // popup returns at once, so the menu frees itself when it closes rather than at the end of this
  // call.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(Event->globalPos());
}

QMenu* TCustomMaskEdit::NewContextMenu() {
  auto* menu = new QMenu(this);
  const bool writable = !isReadOnly();
  // Selection counts only in Normal echo mode, so hidden text cannot be cut or copied from the
  // menu.
  const bool selected = hasSelectedText() && echoMode() == Normal;
  auto add = [&](const char* name, const char* text, QKeySequence::StandardKey key, bool enabled,
                 auto&& operation) {
    // The "QLineEdit" context lets Qt's own catalogue translate these same captions.
    QString caption = QCoreApplication::translate("QLineEdit", text);
    if (key != QKeySequence::UnknownKey)
      caption += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    // The operation is captured by value, because the menu outlives this call.
    QObject::connect(action, &QAction::triggered, this, [operation] { Guarded(operation); });
  };
  add("edit-undo", "&Undo", QKeySequence::Undo, writable && isUndoAvailable(),
      [this] { ModifyBy([this] { undo(); }); });
  add("edit-redo", "&Redo", QKeySequence::Redo, writable && isRedoAvailable(),
      [this] { ModifyBy([this] { redo(); }); });
  menu->addSeparator();
  add("edit-cut", "Cu&t", QKeySequence::Cut, writable && selected, [this] { CutToClipboard(); });
  add("edit-copy", "&Copy", QKeySequence::Copy, selected, [this] { copy(); });
  const QClipboard* clipboard = QGuiApplication::clipboard();
  add("edit-paste", "&Paste", QKeySequence::Paste, writable && clipboard && !clipboard->text().isEmpty(),
      [this] { PasteFromClipboard(); });
  add("edit-delete", "Delete", QKeySequence::UnknownKey, writable && hasSelectedText(),
      [this] { ModifyBy([this] { del(); }); });
  menu->addSeparator();
  add("select-all", "Select All", QKeySequence::SelectAll,
      !text().isEmpty() && selectedText().size() != text().size(), [this] { SelectAll(); });
  return menu;
}
