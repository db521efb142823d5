#pragma once
// The parameters of Oracle queries and statements.
//
// TOraParam is the framework's parameter with what an Oracle bind adds: a
// string size, the PL/SQL table flag and, for the types whose value lives in an
// object of the layer, that value object:
//
//   DATA TYPE              VALUE OBJECT
//   ftBlob, ftMemo         TBlob
//   ftCursor               TOraCursor
//   ftADT                  TOraObject
//   ftArray                TOraArray
//   ftReference            TOraRef
//   ftDataSet              TOraNestTable
//   ftOraBlob, ftOraClob   TOraLob
//   ftBFile                TOraFile
//
// The object is made when the parameter takes its type and let go when the
// type changes away. Value objects are reference counted: a parameter copied
// from another, or given a field's value object (SetValueObject), shares it.
// For the blob kinds (ftBlob, ftMemo, ftOraBlob, ftOraClob, ftBFile) the
// parameter's value is the object's content as text; the other object kinds
// keep the text "Object" as their framework value, so that they are not null.
//
// A PL/SQL table (Table) or a parameter of Length above 1 holds an array of
// variants with bounds 1..Length as its framework value.

#include "dataaccess/oracle/OraDataSetFields.h"
#include "framework/data/FieldTypes.h"
#include "framework/data/Params.h"

#include <cstdint>
#include <memory>
#include <string>

class TBlob;
class TOraArray;
class TOraFile;
class TOraNestTable;
class TOraObject;
class TSharedObject;
class TStream;

// The blob kinds hold their value as the value object's content.
bool IsBlobKind(TFieldType DataType);
// The blob kinds, cursors, objects, REFs, arrays and nested tables.
bool IsObjectKind(TFieldType DataType);

// A shortcut that gives a parameter a LOB type; SubDataType itself always
// reads stNone.
enum TSubFieldType { stNone, stOraBlob, stOraClob };

class TOraParam : public TParam {
public:
  TOraParam() = default;
  ~TOraParam() override;
  TOraParam(const TOraParam&) = delete;
  TOraParam& operator=(const TOraParam&) = delete;

  // A different type lets go of the value object of the old one and makes
  // the new one's.
  void SetDataType(TFieldType Value) override;

  // The blob kinds: the content as text; setting replaces it. Other types:
  // the framework's value.
  Variant Value() const override;
  void SetValue(const Variant& Value) override;
  // The blob kinds: the content is empty. Strings: the text is empty.
  bool IsNull() const override;
  // The blob kinds empty the content.
  void Clear() override;
  std::string AsString() const override;

  // Characters of a string or fixed-char parameter; 0 for other types.
  std::int32_t Size() const;
  void SetSize(std::int32_t Value) { FSize = Value; }

  // A PL/SQL table; only strings, fixed chars, integers, floats and
  // date-times may be one ("This type cannot consist in table"). Turning it
  // off keeps element 1 of an array value.
  bool Table() const { return FTable; }
  void SetTable(bool Value);
  // The array value's high bound, else 1. Above 1 the value becomes an array
  // of 1..Value, keeping the elements of an array value ("Unknown type of
  // parameter <name>" without a data type); 1 or less keeps element 1 of an
  // array value.
  int Length() const;
  void SetLength(int Value);

  TSubFieldType SubDataType() const { return stNone; }
  void SetSubDataType(TSubFieldType Value);

  // Each gives an untyped parameter the type first. Null when the parameter
  // holds no value object of that class.
  TBlob* AsBlob();          // ftBlob; the blob of every blob kind
  TOraFile* AsBFile();      // ftBFile
  TOraObject* AsObject();   // ftADT; ftADT .. ftDataSet
  TOraArray* AsArray();     // ftArray; ftArray and ftDataSet
  TOraNestTable* AsTable(); // ftDataSet
  TSharedObject* ValueObject() const { return FValueObject; }
  // Shares Obj (a field's value object) in place of the own one, and makes
  // the framework value "Object" without touching Obj's content.
  void SetValueObject(TSharedObject* Obj);
  // Frees the object instance of an object kind and the locator of a LOB,
  // which belong to the session the statement ran in. A field's value object
  // (SetValueObject: a record's value an update statement writes), also
  // when copied to another parameter, belongs to the record and is left whole.
  void FreeHandles();

  // From a TOraParam: type, value, name, direction (when this has none),
  // Size, Table and the shared value object. From a TParam or a TField as
  // the framework does.
  void Assign(const TPersistent* Source) override;
  // A fixed-width string field gives ftFixedChar and a memo field of more
  // than 255 bytes ftString; a null or empty value clears the parameter.
  void AssignFieldValue(const TField* Field, const Variant& Value) override;

private:
  void ReleaseValueObject();

  std::int32_t FSize = 0;
  bool FTable = false;
  TSharedObject* FValueObject = nullptr; // one reference of the parameter's own
  bool FBorrowedValue = false;           // the value object is a field's (SetValueObject)
};

class TOraParams : public TParams {
public:
  explicit TOraParams(TPersistent* AOwner = nullptr);

  TOraParam* Items(int Index) const { return static_cast<TOraParam*>(TParams::Items(Index)); }
  TOraParam* operator[](int Index) const { return Items(Index); }
  TOraParam* FindParam(const std::string& Name) const {
    return static_cast<TOraParam*>(TParams::FindParam(Name));
  }
  TOraParam* ParamByName(const std::string& Name) const {
    return static_cast<TOraParam*>(TParams::ParamByName(Name));
  }

  // Before a statement changes: every parameter lets go of its server
  // handles (FreeHandles).
  void FreeHandles();

  // Reads the binary parameter values of old form data into the parameters
  // the collection holds. Layout (counts little-endian):
  //   1 byte   version
  //   2 bytes  number of entries
  //   per entry:
  //     1 byte name length, the name
  //     2 bytes internal data type (OraDataTypeToFieldType gives DataType)
  //     unless the type is unknown, ftBlob, ftMemo or ftCursor:
  //       strings and fixed chars only: 4 bytes Size
  //       2 bytes value length, the value in the framework's field form
  //       (Fields.h); text ends at its first zero byte; the LOB and BFILE
  //       types give their content; a value of length 0, and the value of an
  //       object, REF, collection or label type, sets nothing
  //     1 byte null (non-zero: no value), 1 byte Table (non-zero: on),
  //     4 bytes Length (signed), version 2 and up: 1 byte ParamType
  // Nothing is applied unless the whole data reads: data that ends early,
  // a value over 2048 bytes or of the wrong size for its type, an impossible
  // date, Table or a Length above 1 on a type that cannot have them, a
  // Length above 65535, or a ParamType past ptResult raise EDatabaseError
  // "Invalid parameter data" (for the collection's owner component); a name
  // the collection does not hold, "Parameter '<name>' not found".
  void ReadBinaryData(TStream& Stream);
};
