#pragma once
// Field definitions: what a dataset's cursor says about its columns before any
// field exists. A dataset fills them when it opens (or when asked for them while
// closed) and makes its default fields from them; object and array columns carry
// the definitions of their attributes or elements as child definitions.

#include "framework/data/FieldTypes.h"

#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TFieldDefs;

class TFieldDef {
public:
  TFieldDef(TFieldDefs* Owner, const std::string& Name, TFieldType DataType, int Size, bool Required,
            int FieldNo);
  ~TFieldDef();
  TFieldDef(const TFieldDef&) = delete;
  TFieldDef& operator=(const TFieldDef&) = delete;

  // The list this definition belongs to.
  TFieldDefs* Collection() const { return FOwner; }
  // The definition whose child this is; null at the top level.
  TFieldDef* ParentDef() const;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  bool Required() const { return (FAttributes & faRequired) != 0; }
  void SetRequired(bool Value);
  int FieldNo() const { return FFieldNo; }
  void SetFieldNo(int Value) { FFieldNo = Value; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes Value) { FAttributes = Value; }

  // The definitions of an object's attributes or an array's elements, made on first use.
  TFieldDefs& ChildDefs();
  bool HasChildDefs() const;

private:
  TFieldDefs* FOwner;
  std::string FName;
  TFieldType FDataType;
  int FSize;
  int FFieldNo;
  int FPrecision = 0;
  TFieldAttributes FAttributes = 0;
  std::unique_ptr<TFieldDefs> FChildDefs;
};

class TFieldDefs {
public:
  // The dataset's own list.
  explicit TFieldDefs(TDataSet* DataSet);
  ~TFieldDefs();
  TFieldDefs(const TFieldDefs&) = delete;
  TFieldDefs& operator=(const TFieldDefs&) = delete;

  TDataSet* DataSet() const { return FDataSet; }
  // The definition holding this list as its children; null for a dataset's list.
  TFieldDef* ParentDef() const { return FParentDef; }

  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EListError for an index outside 0..Count-1.
  TFieldDef* Items(int Index) const;
  TFieldDef* operator[](int Index) const { return Items(Index); }

  // Appends a definition; FieldNo 0 numbers it after the last one.
  TFieldDef* Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false,
                 int FieldNo = 0);
  void Clear();

  // By name, ignoring case: IndexOf gives -1 and Find raises EDatabaseError
  // "Field '%s' not found" when none.
  int IndexOf(const std::string& Name) const;
  TFieldDef* Find(const std::string& Name) const;

  // False when the definitions may no longer describe the cursor (its query text
  // changed); Update then asks the dataset for new ones.
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }
  void Update();

private:
  friend class TFieldDef;
  TFieldDefs(TDataSet* DataSet, TFieldDef* ParentDef);

  TDataSet* FDataSet;
  TFieldDef* FParentDef = nullptr;
  std::vector<std::unique_ptr<TFieldDef>> FItems;
  bool FUpdated = false;
};
