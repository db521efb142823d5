#pragma once
// The plain controls the program's windows are built from: thin Qt widgets
// with the names and the few settings the windows use.

#include "framework/gui/Controls.h"
#include "framework/gui/Graphics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <string>
#include <vector>

class QButtonGroup;
class QGridLayout;
class TAction;

class TLabel : public QLabel, public TControl {
public:
  explicit TLabel(QWidget* Parent, const std::string& Caption = "");
};

// PasswordChar, when not 0, shows every typed character as that character.
class TEdit : public QLineEdit, public TControl {
public:
  explicit TEdit(QWidget* Parent);
  char32_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char32_t Value);

private:
  char32_t FPasswordChar = 0;
};

class TCheckBox : public QCheckBox, public TControl {
public:
  explicit TCheckBox(QWidget* Parent, const std::string& Caption = "");
};

class TComboBox : public QComboBox, public TControl {
public:
  explicit TComboBox(QWidget* Parent) : QComboBox(Parent) {}
  bool StopsEnterNavigation() const override { return true; }
};

class TPanel : public QFrame, public TControl {
public:
  explicit TPanel(QWidget* Parent);
};

class TGroupBox : public QGroupBox, public TControl {
public:
  explicit TGroupBox(QWidget* Parent, const std::string& Caption = "");
};

// OnClick follows a click of the user's (or Qt's click()); its exceptions go to
// the exception handler. A disabled button is not clicked.
class TButton : public QPushButton, public TControl {
public:
  explicit TButton(QWidget* Parent, const std::string& Caption = "");
  bool Flat() const { return isFlat(); }
  void SetFlat(bool Value) { setFlat(Value); }
  // The buttons a form's dialog keys click (TForm::DialogKey): Enter the
  // default one, Esc the cancel one.
  bool Default() const { return isDefault(); }
  void SetDefault(bool Value) { setDefault(Value); }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }

  TNotifyEvent OnClick;

private:
  bool FCancel = false;
};

// A flat button of a toolbar, bound to an action: its caption under its image,
// and a hand cursor.
class TToolButton : public QToolButton, public TControl {
public:
  explicit TToolButton(QWidget* Parent, TAction* Action = nullptr);
  void SetAction(TAction* Action);
};

// Radio buttons in Columns columns, one per item. ItemIndex is -1 while none
// is checked. OnClick follows a choice of the user's.
class TRadioGroup : public QGroupBox, public TControl {
public:
  explicit TRadioGroup(QWidget* Parent, const std::string& Caption = "");

  const std::vector<std::string>& Items() const { return FItems; }
  void SetItems(const std::vector<std::string>& Value);
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  int ItemIndex() const;
  void SetItemIndex(int Value);

  TNotifyEvent OnClick;

protected:
  // The user checked item Index; the base fires OnClick.
  virtual void ItemClicked(int Index);

private:
  void ArrangeButtons();

  std::vector<std::string> FItems;
  int FColumns = 1;
  QButtonGroup* FButtons;
  QGridLayout* FLayout;
};

// A bar filled in proportion to Position between Min and Max (0 to 100 at
// first), without a text.
class TProgressBar : public QProgressBar, public TControl {
public:
  explicit TProgressBar(QWidget* Parent);
  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  void SetRange(int Min, int Max) { setRange(Min, Max); }
  // Kept between Min and Max.
  int Position() const { return value(); }
  void SetPosition(int Value);
  // Moves Position on by Delta.
  void StepBy(int Delta) { SetPosition(Position() + Delta); }
};

// Shows a picture at its own size in the top-left corner, or centred
// (Center), or stretched over the whole control (Stretch). Transparent draws
// the picture see-through where its transparent colour is.
class TImage : public QWidget, public TControl {
public:
  explicit TImage(QWidget* Parent);

  TPicture& Picture() { return FPicture; }
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  TPicture FPicture;
  bool FCenter = false;
  bool FStretch = false;
  bool FTransparent = false;
};
