// The changes nested datasets made to the record's collections, taken back by
// a cancel: the collections as the record held them before the first nested
// change since it was last read or posted.

#include "dataaccess/oracle/OraDataSet.h"

#include "dataaccess/oracle/OraNestedTable.h"
#include "dataaccess/oracle/OraObjects.h"

void TOraDataSet::TReleaseObject::operator()(TOraObject* Object) const {
  Object->Release();
}

void TOraDataSet::EditForNestedChange() {
  struct TScope {
    bool& Flag;
    ~TScope() { Flag = false; }
  } Scope{FNestedChangeEdit};
  FNestedChangeEdit = true;
  Edit();
}

void TOraDataSet::KeepNestedBase(TField* Field, TOraObject* Base) {
  std::unique_ptr<TOraObject, TReleaseObject> Held(Base);
  if (State() != dsEdit) return;
  // A later change's copy already holds the earlier changes.
  for (const TNestedBase& Kept : FNestedBases)
    if (Kept.first == Field) return;
  FNestedBases.emplace_back(Field, std::move(Held));
}

void TOraDataSet::InternalPost() {
  TCustomDADataSet::InternalPost();
  // A failed post leaves them for the cancel that may follow.
  FNestedBases.clear();
}

void TOraDataSet::DoAfterCancel() {
  std::vector<TNestedBase> Bases;
  Bases.swap(FNestedBases);
  // The record is the stored one again. Its collection is given the values in
  // place, so that whatever holds that object sees them.
  for (const auto& [Field, Base] : Bases) {
    TOraObject* Record = nullptr;
    GetFieldData(Field->FieldNo(), &Record);
    if (Record) Record->Assign(Base.get());
  }
  ForEachActiveNested([](TDataSet& Nested) {
    Nested.Cancel();
    auto* Table = dynamic_cast<TOraNestedTable*>(&Nested);
    TOraNestTable* Shown = Table ? Table->GetTable() : nullptr;
    Nested.DataEvent(deParentScroll, 0);
    // Attaching the collection it already shows would not read it again.
    if (Shown && Table->GetTable() == Shown && Nested.Active()) Nested.Refresh();
  });
  TCustomDADataSet::DoAfterCancel();
}

void TOraDataSet::CloseCursor() {
  FNestedBases.clear();
  TCustomDADataSet::CloseCursor();
}
