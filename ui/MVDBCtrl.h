#pragma once
// TDBDateEdit: the date edit bound to a date or date-time field of its data
// source's current record.
//
// It shows the field's date and is read-only until the dataset edits: a key
// that changes the text (a digit, Backspace, Delete, a paste or a cut, and a
// digit an input method commits) first asks the data source to start editing,
// which it does only when AutoEdit allows it and the dataset can be modified;
// nothing else (a drop) changes the text before then, nor does opening and
// closing the drop-down make the edit writable. Other printable characters
// beep and are dropped; Esc shows the field again. A date chosen in the drop-down
// or the dialog, 'T' and the numeric pad's plus and minus start editing the
// same way, and are refused when it cannot start.
//
// The field gets the date shown when the record is written or the focus
// leaves the edit, keeping the time of day it held; a cleared text clears the
// field. A text that is no date is refused with a conversion error instead of
// clearing the field; on leaving, the text is then selected and the focus
// comes back to the edit. Leaving an edit whose dataset does not edit shows
// the field again.
//
// With DefaultToday, a record whose field is empty gets the current date and
// time as soon as editing starts.

#include "framework/data/FieldDataLink.h"
#include "ui/ToolEdit.h"

#include <string>

class TDBDateEdit : public TCustomDateEdit {
public:
  explicit TDBDateEdit(QWidget* Parent);

  TFieldDataLink& DataLink() { return FDataLink; }
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* Value) { FDataLink.SetDataSource(Value); }
  const std::string& DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const std::string& Value) { FDataLink.SetFieldName(Value); }
  TField* Field() const { return FDataLink.Field(); }
  // The link's flag: the edit never changes the field. (The edit's own
  // read-only state follows the dataset's editing.)
  bool ReadOnly() const override { return FDataLink.ReadOnly(); }
  void SetReadOnly(bool Value) { FDataLink.SetReadOnly(Value); }

  void ApplyDate(TDateTime Value) override;
  void RefreshMask() override;
  void ExitControl() override;

  // The text the edit shows in a picture of itself painted for a grid: the
  // field's date, or for a null field the layout with blanks.
  std::string PaintCopyText() const;

protected:
  bool EditCanModify() override;
  void TakeValue(const Variant& Value) override;
  void Change() override;
  void KeyDown(int& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void PasteFromClipboard() override;
  void CutToClipboard() override;

private:
  void DataChanged();
  void EditingChanged();
  void UpdateField();
  void DateChosenHandler(TDateTime& Date, bool& Action);
  // Shows the field's value again and selects it.
  void Reset();
  // Date into the field, with the time of day the field holds now.
  void WriteDate(TDateTime Date);

  TFieldDataLink FDataLink;
};

// The date layout Format (as "DD/MM/YYYY") with its date, month and year
// places blank and "/" written as the date separator: what an empty date
// field shows.
std::string BlankDateText(const std::string& Format);
