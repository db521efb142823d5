#pragma once
// Fields: the typed view of one column of a dataset's current record.
//
// A field holds no value of its own. Reading one asks its dataset for the bytes of
// the column in the buffer the dataset's state selects (GetData -> the dataset's
// GetFieldData); writing hands bytes back (SetData -> SetFieldData), and the dataset
// decides whether the state allows it. The bytes a field exchanges, by type:
//
//   ftString, ftFixedChar, ftGuid   Size + 1   UTF-8, zero-terminated; Size is in bytes
//   ftSmallint / ftWord / ftBoolean  2          signed / unsigned 16-bit / 0 false, else true
//   ftInteger                        4          signed 32-bit
//   ftLargeint                       8          signed 64-bit
//   ftFloat, ftCurrency              8          double
//   ftDate, ftTime, ftDateTime       8          milliseconds since 0001-01-01 00:00 (double,
//                                               DateTimeToMSecs), the record store's form
//   blobs, objects, nested datasets  0          reached through streams or child fields
//
// Field numbers: a data field has the number of its column (from 1); calculated and
// lookup fields have numbers below 1 and keep their values in the calculated area of
// each record buffer, at Offset: one has-value byte followed by DataSize bytes.
//
// A field is a component. Fields made from the field definitions when a dataset
// opens (default fields) belong to the dataset and go when it closes; fields made
// by the application (persistent fields) belong to their owner and are attached to
// a dataset with SetDataSet.

#include "framework/base/Component.h"
#include "framework/base/Variant.h"
#include "framework/data/FieldTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TField;
class TObjectField;

using TFieldNotifyEvent = std::function<void(TField* Sender)>;
// DisplayText is true for showing the value, false for editing it.
using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;

// An ordered list of fields that does not own them: a dataset's fields, an object
// field's children.
class TFields {
public:
  int Count() const { return static_cast<int>(FList.size()); }
  // Raises EListError for an index outside 0..Count-1.
  TField* Fields(int Index) const;
  TField* operator[](int Index) const { return Fields(Index); }
  // By FieldName, ignoring case; null when none.
  TField* FindField(const std::string& FieldName) const;
  // As FindField, but raises EDatabaseError "Field '%s' not found".
  TField* FieldByName(const std::string& FieldName) const;
  TField* FieldByNumber(int FieldNo) const;
  int IndexOf(const TField* Field) const;

  void Add(TField* Field);
  void Remove(TField* Field);
  void Clear() { FList.clear(); }

  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

private:
  std::vector<TField*> FList;
};

class TField : public TComponent {
public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  TDataSet* DataSet() const { return FDataSet; }
  // Attaches the field to a dataset's field list (and detaches it from the former
  // one). Raises "Cannot perform this operation on an open dataset" when either is open.
  void SetDataSet(TDataSet* Value);
  // The object field this field is an attribute or element of; null for a column.
  TObjectField* ParentField() const { return FParentField; }

  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value) { FFieldName = Value; }
  // FieldName prefixed by the parent's full name ("ADDR.STREET", "PHONES[1]").
  std::string FullName() const;
  int FieldNo() const { return FFieldNo; }
  void SetFieldNo(int Value) { FFieldNo = Value; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  void SetSize(int Value);
  // Bytes the field exchanges with its dataset (see the table above).
  virtual int DataSize() const { return 0; }
  // Position of the value in the calculated area (calculated and lookup fields).
  int Offset() const { return FOffset; }
  void SetOffset(int Value) { FOffset = Value; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  // The database fills the column when the record is written (a key from a
  // sequence or a trigger), so Post lets the field go null although Required.
  bool AssignedByServer() const { return FAssignedByServer; }
  void SetAssignedByServer(bool Value) { FAssignedByServer = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  const std::string& Origin() const { return FOrigin; }
  void SetOrigin(const std::string& Value) { FOrigin = Value; }
  const std::string& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
  // DisplayLabel, or FieldName when no label is set.
  const std::string& DisplayName() const;
  const std::string& DefaultExpression() const { return FDefaultExpression; }
  void SetDefaultExpression(const std::string& Value) { FDefaultExpression = Value; }

  // Lookup fields take their value from LookupDataSet: the record whose
  // LookupKeyFields equal this dataset's KeyFields gives LookupResultField.
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* Value);
  const std::string& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const std::string& Value) { FKeyFields = Value; }
  const std::string& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const std::string& Value) { FLookupKeyFields = Value; }
  const std::string& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const std::string& Value) { FLookupResultField = Value; }

  // The value in the buffer the dataset's state selects.
  virtual bool IsNull() const;
  // True for the fields whose value is read and written through blob streams.
  // Every change of the dataset's state asks it of every field, so the blob
  // fields say so once, when made.
  bool IsBlob() const { return FIsBlob; }
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& Value) { SetAsVariant(Value); }
  // The value before the pending change / the value being written.
  Variant OldValue() const;
  Variant NewValue() const;
  Variant AsVariant() const { return GetAsVariant(); }
  void SetAsVariant(const Variant& Value);

  // Typed access. Reading a null field gives "", 0, 0.0, false or day 0; a value that
  // does not convert raises EConvertError.
  std::string AsString() const { return GetAsString(); }
  void SetAsString(const std::string& Value) { SetAsStringValue(Value); }
  std::int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(std::int32_t Value) { SetAsIntegerValue(Value); }
  std::int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(std::int64_t Value) { SetAsLargeIntValue(Value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double Value) { SetAsFloatValue(Value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool Value) { SetAsBooleanValue(Value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime Value) { SetAsDateTimeValue(Value); }

  // The text shown (DisplayText) or edited (Text); OnGetText replaces it.
  std::string DisplayText() const { return GetTextOf(true); }
  std::string Text() const { return GetTextOf(false); }
  void SetText(const std::string& Value);

  // Sets the field null.
  virtual void Clear();

  // Raw access through the dataset: GetData copies DataSize bytes into Buffer (Buffer
  // may be null to test for a value) and returns false when the field is null;
  // SetData writes them, or null when Buffer is null.
  bool GetData(void* Buffer) const;
  void SetData(const void* Buffer);

  // Where the field's value lies in its dataset's active record, for a dataset
  // that lets its fields read it there (TDataSet::RecordInPlace): Size bytes at
  // Offset, and at NullAt a flag that is 1 when the field is null. Size 0 means
  // the field reads through the dataset's GetFieldData. A dataset sets it while
  // its fields are bound; binding and unbinding clear it.
  struct TValuePlace {
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint32_t NullAt = 0;
    // The record holds a TDateTime, which GetData gives in milliseconds
    // (DateTimeToMSecs), the data form of the date and time fields.
    bool HoldsDateTime = false;
  };
  void SetValuePlace(const TValuePlace& Place) { FValuePlace = Place; }
  const TValuePlace& ValuePlace() const { return FValuePlace; }

  // Runs OnValidate before a value reaches the record; Buffer holds the new value.
  virtual void Validate(const void* Buffer);
  // Fires OnChange; the dataset calls it after the value changed.
  virtual void Change();
  // Asks the bound control to take the focus.
  void FocusControl();

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

protected:
  void SetDataType(TFieldType Value) { FDataType = Value; }
  void SetIsBlob() { FIsBlob = true; }
  virtual void CheckSize(int Value) const;

  // The typed accessors each field kind implements; the base raises EConvertError
  // "Cannot access field '%s' as type %s" for the ones a kind does not support.
  virtual Variant GetAsVariant() const;
  virtual void SetVariantValue(const Variant& Value);
  virtual std::string GetAsString() const;
  virtual void SetAsStringValue(const std::string& Value);
  virtual std::int32_t GetAsInteger() const;
  virtual void SetAsIntegerValue(std::int32_t Value);
  virtual std::int64_t GetAsLargeInt() const;
  virtual void SetAsLargeIntValue(std::int64_t Value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double Value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool Value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime Value);
  // The text for display (DisplayText true) or editing; by default AsString.
  virtual std::string GetText(bool DisplayText) const;

  [[noreturn]] void AccessError(const char* TypeName) const;
  // The dataset, or EDatabaseError "Field '%s' has no dataset".
  TDataSet* DataSetOrError() const {
    if (!FDataSet) NoDataSetError();
    return FDataSet;
  }

  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TObjectField;
  friend class TDataSet;

  [[noreturn]] void NoDataSetError() const;
  std::string GetTextOf(bool DisplayText) const;
  Variant ValueInState(int TempState) const;

  TDataSet* FDataSet = nullptr;
  TObjectField* FParentField = nullptr;
  std::string FFieldName;
  int FFieldNo = 0;
  TFieldType FDataType = ftUnknown;
  bool FIsBlob = false;
  int FSize = 0;
  int FOffset = 0;
  TValuePlace FValuePlace;
  TFieldKind FFieldKind = fkData;
  bool FReadOnly = false;
  bool FRequired = false;
  bool FAssignedByServer = false;
  bool FVisible = true;
  std::string FOrigin;
  std::string FDisplayLabel;
  std::string FDefaultExpression;
  TDataSet* FLookupDataSet = nullptr;
  std::string FKeyFields;
  std::string FLookupKeyFields;
  std::string FLookupResultField;
};

// Text of at most Size bytes; a longer value is cut at the last whole UTF-8
// character that fits.
class TStringField : public TField {
public:
  explicit TStringField(TComponent* AOwner);

  int DataSize() const override { return Size() + 1; }
  // Fixed-length column (CHAR): values keep their trailing blanks.
  bool FixedChar() const { return FFixedChar; }
  void SetFixedChar(bool Value);
  // Reads the value; false when null.
  bool GetValue(std::string& Value) const;

protected:
  void CheckSize(int Value) const override;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& Value) override;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t Value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime Value) override;

private:
  bool FFixedChar = false;
};

// Whole numbers. MinValue and MaxValue, when either is non-zero, bound what may be
// assigned; the column's own type always does.
class TIntegerField : public TField {
public:
  explicit TIntegerField(TComponent* AOwner);

  int DataSize() const override { return 4; }
  std::int64_t MinValue() const { return FMinValue; }
  void SetMinValue(std::int64_t Value) { FMinValue = Value; }
  std::int64_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(std::int64_t Value) { FMaxValue = Value; }
  bool GetValue(std::int64_t& Value) const;

protected:
  TIntegerField(TComponent* AOwner, TFieldType Type, std::int64_t MinRange, std::int64_t MaxRange);

  void CheckRange(std::int64_t Value) const;
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& Value) override;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t Value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;

private:
  std::int64_t FMinRange;
  std::int64_t FMaxRange;
  std::int64_t FMinValue = 0;
  std::int64_t FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
public:
  explicit TSmallintField(TComponent* AOwner);
  int DataSize() const override { return 2; }
};

class TWordField : public TIntegerField {
public:
  explicit TWordField(TComponent* AOwner);
  int DataSize() const override { return 2; }
};

class TLargeintField : public TIntegerField {
public:
  explicit TLargeintField(TComponent* AOwner);
  int DataSize() const override { return 8; }
};

// Doubles (and currency amounts). MinValue and MaxValue as for integers; Precision
// is the number of significant digits shown (15 by default).
class TFloatField : public TField {
public:
  explicit TFloatField(TComponent* AOwner);

  int DataSize() const override { return 8; }
  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value);
  bool GetValue(double& Value) const;

protected:
  TFloatField(TComponent* AOwner, TFieldType Type);

  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& Value) override;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t Value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntValue(std::int64_t Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;

private:
  double FMinValue = 0;
  double FMaxValue = 0;
  int FPrecision = 15;
};

class TCurrencyField : public TFloatField {
public:
  explicit TCurrencyField(TComponent* AOwner);
};

class TBooleanField : public TField {
public:
  explicit TBooleanField(TComponent* AOwner);

  int DataSize() const override { return 2; }

protected:
  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& Value) override;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool Value) override;
};

// Date and time; TDateField keeps only the day, TTimeField only the time of day.
class TDateTimeField : public TField {
public:
  explicit TDateTimeField(TComponent* AOwner);

  int DataSize() const override { return 8; }
  bool GetValue(TDateTime& Value) const;

protected:
  TDateTimeField(TComponent* AOwner, TFieldType Type);

  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& Value) override;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime Value) override;
};

class TDateField : public TDateTimeField {
public:
  explicit TDateField(TComponent* AOwner);
};

class TTimeField : public TDateTimeField {
public:
  explicit TTimeField(TComponent* AOwner);
};

// Binary data of any length, read and written through the dataset's blob streams.
class TBlobField : public TField {
public:
  explicit TBlobField(TComponent* AOwner);

  bool IsNull() const override;
  void Clear() override;
  TBlobType BlobType() const { return FBlobType; }
  virtual void SetBlobType(TBlobType Value) { FBlobType = Value; }
  // Set when a blob stream wrote to the field since the record was read.
  bool Modified() const { return FModified; }
  void SetModified(bool Value);
  std::int64_t BlobSize() const;

protected:
  TBlobField(TComponent* AOwner, TFieldType Type);

  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& Value) override;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  std::string GetText(bool DisplayText) const override;

private:
  TBlobType FBlobType;
  bool FModified = false;
};

class TMemoField : public TBlobField {
public:
  explicit TMemoField(TComponent* AOwner);

protected:
  std::string GetText(bool DisplayText) const override;
};

// A column holding a structured value (an object or an array) whose parts are child
// fields. Its value is a variant array of the children's values.
class TObjectField : public TField {
public:
  ~TObjectField() override;

  TFields& Fields() { return FFields; }
  const TFields& Fields() const { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  // The name of the object type (set when the dataset opens with ObjectView).
  const std::string& ObjectType() const { return FObjectType; }
  void SetObjectType(const std::string& Value) { FObjectType = Value; }

  bool IsNull() const override;

  // A field over the column FieldNo of DataSet's records that is not in the dataset's
  // field list: for code that must hand a structured column's value on although no
  // field was made for it. The caller owns it.
  static std::unique_ptr<TObjectField> CreateTemporary(TDataSet* DataSet, TFieldType Type,
                                                       const std::string& FieldName, int FieldNo);

protected:
  TObjectField(TComponent* AOwner, TFieldType Type);

  Variant GetAsVariant() const override;
  void SetVariantValue(const Variant& Value) override;
  std::string GetAsString() const override;

private:
  friend class TField;
  friend class TDataSet;

  TFields FFields;
  std::string FObjectType;
};

class TADTField : public TObjectField {
public:
  explicit TADTField(TComponent* AOwner);
};

class TArrayField : public TObjectField {
public:
  explicit TArrayField(TComponent* AOwner);
};

// A column holding a nested table, shown as a dataset of its own.
class TDataSetField : public TObjectField {
public:
  explicit TDataSetField(TComponent* AOwner);
  ~TDataSetField() override;

  // The dataset that shows the field's value. When none is attached, the field's
  // dataset is asked to make one (TDataSet::CreateNestedDataSet), which it owns,
  // and the field attaches it; null when it makes none.
  TDataSet* NestedDataSet();
  // The dataset attached, without making one.
  TDataSet* AttachedDataSet() const { return FNestedDataSet; }
  // Called by the nested dataset when it attaches itself (TDataSet::SetDataSetField).
  void SetNestedDataSet(TDataSet* Value) { FNestedDataSet = Value; }

protected:
  TDataSetField(TComponent* AOwner, TFieldType Type);

private:
  TDataSet* FNestedDataSet = nullptr;
};

// A column holding a reference to an object in an object table.
class TReferenceField : public TDataSetField {
public:
  explicit TReferenceField(TComponent* AOwner);
};

// Makes a field of the class a dataset chooses for a field type.
using TFieldClass = std::function<TField*(TComponent* AOwner)>;
