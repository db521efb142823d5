#pragma once
// TFieldDataLink: what a data-aware control holds to show and edit one field
// of its data source's current record.
//
// The control keeps its own text while the user types: it calls Modified()
// after each change and hands the text over in OnUpdateData, which the link
// fires when the record is written (the dataset asks its links before a post)
// or when the control calls UpdateRecord() itself (on leaving it). A change of
// the record or of the field (OnDataChange) drops what the user typed.
//
// Editing is true while the dataset is inserting or editing and the control
// may change the field. Edit() asks the data source to start editing, which it
// does only with AutoEdit on; with AutoEdit off a bound control changes nothing
// until something else (an action) puts the dataset into edit or insert mode.

#include "framework/data/DataSource.h"

#include <functional>
#include <string>

class TFieldDataLink : public TDataLink {
public:
  using TLinkEvent = std::function<void()>;

  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value);
  // The field of that name while the dataset is open; null otherwise.
  TField* Field() const { return FField; }

  // Set by the control: the link never lets it change the field.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // The field exists and neither the control, the field nor the dataset forbids
  // changing it.
  bool CanModify() const;
  bool Editing() const { return FEditing; }
  // Starts editing when the data source allows it; returns Editing().
  bool Edit();
  // The control's text differs from the field.
  bool IsModified() const { return FModified; }
  void Modified() { FModified = true; }
  // Drops the control's change and shows the field again.
  void Reset();

  TLinkEvent OnDataChange;
  TLinkEvent OnEditingChange;
  TLinkEvent OnActiveChange;
  TLinkEvent OnUpdateData;

protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

private:
  void UpdateField();
  void UpdateEditing();

  std::string FFieldName;
  TField* FField = nullptr;
  bool FReadOnly = false;
  bool FEditing = false;
  bool FModified = false;
};
