#include "framework/data/FieldDataLink.h"

#include "framework/data/DataSet.h"

void TFieldDataLink::SetFieldName(const std::string& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  UpdateField();
}

void TFieldDataLink::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  UpdateEditing();
}

bool TFieldDataLink::CanModify() const {
  return !FReadOnly && FField && !FField->ReadOnly() && DataSet()->CanModify();
}

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return FEditing;
}

void TFieldDataLink::Reset() {
  RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::EditingChanged() {
  UpdateEditing();
}

void TFieldDataLink::LayoutChanged() {
  UpdateField();
}

// Cleared after the control showed the field: showing it may go through the
// control's own change notice, which is no change of the user's.
void TFieldDataLink::RecordChanged(TField* Field) {
  if (Field && Field != FField) return;
  if (OnDataChange) OnDataChange();
  FModified = false;
}

void TFieldDataLink::UpdateData() {
  if (!FModified) return;
  if (FField && OnUpdateData) OnUpdateData();
  FModified = false;
}

// The field is looked up again whenever it may have been replaced: the
// dataset's default fields are made anew each time it opens.
void TFieldDataLink::UpdateField() {
  FField = Active() && !FFieldName.empty() ? DataSet()->FindField(FFieldName) : nullptr;
  UpdateEditing();
  RecordChanged(nullptr);
}

void TFieldDataLink::UpdateEditing() {
  const bool editing = TDataLink::Editing() && CanModify();
  if (editing == FEditing) return;
  FEditing = editing;
  FModified = false;
  if (OnEditingChange) OnEditingChange();
}
