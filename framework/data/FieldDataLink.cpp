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

void TFieldDataLink::RecordChanged(TField* Field) {
  if (Field && Field != FField) return;
  FModified = false;
  if (OnDataChange) OnDataChange();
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
