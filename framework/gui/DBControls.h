#pragma once
// Data-aware controls: each shows one field of its data source's current
// record (DataSource, DataField) through a TFieldDataLink.
//
// The text a user types stays in the control until it leaves the control or
// the dataset posts (the dataset asks its links first); then it reaches the
// field. Moving to another record shows that record and drops what was typed.
// Esc drops it too. Typing starts editing only when the data source's
// AutoEdit allows it; otherwise a bound control accepts no change unless the
// dataset is already inserting or editing.

#include "framework/base/Variant.h"
#include "framework/data/FieldDataLink.h"
#include "framework/gui/StdControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>
#include <string>
#include <vector>

class TByteLimitValidator;
class TDataSet;

// The binding every data-aware control shares.
class TFieldBinding {
public:
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* Value) { FDataLink.SetDataSource(Value); }
  const std::string& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const std::string& Value) { FDataLink.SetFieldName(Value); }
  TField* Field() const { return FDataLink.Field(); }
  bool ReadOnly() const { return FDataLink.ReadOnly(); }
  void SetReadOnly(bool Value) { FDataLink.SetReadOnly(Value); }

protected:
  // Whether the user may type now: editing, or editing started for the user.
  bool StartEditing() { return FDataLink.Edit(); }
  // Whether the control takes keys at all in the dataset's state.
  bool AcceptsInput() const;
  // The keys every data-aware editor treats alike: Esc drops the user's
  // change; a key that would change the text is swallowed unless editing is
  // under way or may start. True when the key was dealt with here.
  bool FilterKey(QKeyEvent& Event);

  TFieldDataLink FDataLink;
};

// A data-aware editor: leaving it hands what the user typed to the field.
class TFieldControl : public TControl, public TFieldBinding {
public:
  void ExitControl() override { FDataLink.UpdateRecord(); }
};

class TDBEdit : public QLineEdit, public TFieldControl {
public:
  explicit TDBEdit(QWidget* Parent);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

private:
  void ShowField();
  void UpdateInputState();

  TByteLimitValidator* FLimit; // owned by the edit
};

class TDBMemo : public QPlainTextEdit, public TFieldControl {
public:
  explicit TDBMemo(QWidget* Parent);
  bool StopsEnterNavigation() const override { return true; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

private:
  void ShowField();

  bool FShowing = false; // the text is being set from the field
};

// An editable drop-down (text and a list of Items). OnChange fires when the
// user changes the text, by typing or by choosing from the list, never when
// the record changes.
class TDBComboBox : public QComboBox, public TFieldControl {
public:
  explicit TDBComboBox(QWidget* Parent);
  void SetItems(const std::vector<std::string>& Value);
  bool StopsEnterNavigation() const override { return true; }
  void showPopup() override;

  TNotifyEvent OnChange;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

private:
  void ShowField();
  void UserChanged();

  bool FShowing = false;
};

// A list of the records of ListSource's dataset, showing ListField, each
// standing for its KeyField value. Bound to a field, a choice writes the key
// into the field (editing starts as for typing) and the list shows the
// record whose key the field holds. Unbound, a choice moves the list's
// dataset to the record chosen (Locate). KeyValue is the key shown, null when
// none.
class TDBLookupComboBox : public QComboBox, public TFieldControl {
public:
  explicit TDBLookupComboBox(QWidget* Parent);
  ~TDBLookupComboBox() override;

  TDataSource* ListSource() const;
  void SetListSource(TDataSource* Value);
  const std::string& KeyField() const { return FKeyField; }
  void SetKeyField(const std::string& Value);
  const std::string& ListField() const { return FListField; }
  void SetListField(const std::string& Value);
  Variant KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& Value);

private:
  class TListLink;

  void FillList();
  void ItemChosen(int Index);
  bool Bound() const { return !DataField().empty(); }

  std::unique_ptr<TListLink> FListLink;
  std::string FKeyField;
  std::string FListField;
  std::vector<Variant> FKeys;
  Variant FKeyValue;
  bool FFilling = false; // the list dataset is being read
};

// Radio buttons over a field: item i stands for Values[i] (or, without that
// many values, for its own caption). ItemIndex is -1 when the field matches no
// item. A choice writes the field at once (editing starts as for typing).
// OnChange fires whenever the value shown changes: by the user's choice, by
// moving to another record, by closing or opening the dataset.
class TDBRadioGroup : public TRadioGroup, public TFieldBinding {
public:
  explicit TDBRadioGroup(QWidget* Parent, const std::string& Caption = "");

  const std::vector<std::string>& Values() const { return FValues; }
  void SetValues(const std::vector<std::string>& Value);
  const std::string& Value() const { return FValue; }

  TNotifyEvent OnChange;

protected:
  void ItemClicked(int Index) override;

private:
  void SetValue(const std::string& Value);
  std::string ValueOf(int Index) const;

  std::vector<std::string> FValues;
  std::string FValue;
};
