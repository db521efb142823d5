/*
 * Keeps the column definitions a dataset's cursor reports as an owning list, where each definition
 * may carry its own nested list for an object's attributes or an array's elements. A nested list
 * shares its parent's dataset and points back to the definition that made it. Lookups by name
 * ignore case and take the first match. Update refills the list through the dataset only while the
 * list is not marked updated.
 */
#include "framework/data/FieldDefs.h"

#include "framework/base/Lists.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"

TFieldDef::TFieldDef(TFieldDefs* Owner, const std::string& Name, TFieldType DataType, int Size, bool Required,
                     int FieldNo)
    : FOwner(Owner), FName(Name), FDataType(DataType), FSize(Size), FFieldNo(FieldNo) {
  SetRequired(Required);
}

TFieldDef::~TFieldDef() = default;

TFieldDef* TFieldDef::ParentDef() const {
  return FOwner->ParentDef();
}

void TFieldDef::SetRequired(bool Value) {
  FAttributes = Value ? (FAttributes | faRequired) : (FAttributes & ~faRequired);
}

TFieldDefs& TFieldDef::ChildDefs() {
  // Made on first use, with this definition as its parent, so HasChildDefs stays false and
  // allocates nothing for plain columns.
  if (!FChildDefs) FChildDefs.reset(new TFieldDefs(FOwner->DataSet(), this));
  return *FChildDefs;
}

bool TFieldDef::HasChildDefs() const {
  return FChildDefs && FChildDefs->Count() > 0;
}

TFieldDefs::TFieldDefs(TDataSet* DataSet) : FDataSet(DataSet) {}

TFieldDefs::TFieldDefs(TDataSet* DataSet, TFieldDef* ParentDef) : FDataSet(DataSet), FParentDef(ParentDef) {}

TFieldDefs::~TFieldDefs() = default;

TFieldDef* TFieldDefs::Items(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<std::size_t>(Index)].get();
}

TFieldDef* TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required,
                           int FieldNo) {
  // Without a number, the new definition takes the last definition's number plus one rather than
  // the count. After definitions numbered 1 and 5 the next gets 6, and an empty list starts at 1.
  if (FieldNo == 0) FieldNo = FItems.empty() ? 1 : FItems.back()->FieldNo() + 1;
  FItems.push_back(std::make_unique<TFieldDef>(this, Name, DataType, Size, Required, FieldNo));
  return FItems.back().get();
}

void TFieldDefs::Clear() {
  FItems.clear();
}

int TFieldDefs::IndexOf(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[static_cast<std::size_t>(i)]->Name(), Name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const std::string& Name) const {
  int index = IndexOf(Name);
  if (index < 0) DatabaseError(Format("Field '%s' not found", Name.c_str()), FDataSet);
  return Items(index);
}

void TFieldDefs::Update() {
  if (!FUpdated && FDataSet) FDataSet->InitFieldDefs();
}
