#pragma once
// TOraParamDesc: one parameter of an Oracle command together with the memory
// the client library reads and writes while the statement is bound and run.
//
// A descriptor holds either a value buffer or a value object, by data type:
//
//   DATA TYPE                          ITEM SIZE  HOLDS
//   1 string, 32 fixed char            Size       zero-terminated UTF-8 text
//   4 integer, 8 boolean               4          32-bit integer
//   5 float                            8          IEEE double
//   6 date                             7          Oracle DATE (OraClasses.h)
//   12 blob, 13 memo                   0          a TBlob
//   14-17 object, REF, array, table    0          a TOraObject, TOraRef, TOraArray, TOraNestTable
//   22 cursor                          0          a TOraCursor
//   23 BLOB, 24 CLOB                   0          a TOraLob
//   25 BFILE, 26 CFILE                 0          a TOraFile
//   0 unknown, 31 label                0          nothing
//
// Any other type is an internal assertion. The buffer holds TableLength items
// (more than one for a PL/SQL table), zero-filled; item i (1-based) lies at
// GetValuePtr() + (i - 1) * GetSize(). Its null indicator is word i - 1 of
// GetIndicatorPtr(): a single word of the descriptor's own below two items, an
// array otherwise. An indicator below 0 is null; a new buffer is all null.
// A change of data type, item size or table length gives a fresh buffer, so
// the items written before are gone.
//
// Value objects are reference counted: SetObject adds a reference of the
// descriptor's own to the object it is given (the caller keeps its own) and
// lets go of the one held before; the descriptor lets go of it when it is
// destroyed or its data type changes to one that holds no value object.
//
// Text conversions (a text into a number parameter, a number read as text)
// follow the workstation's format settings.

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/oracle/OciDefs.h"
#include "framework/base/DateTime.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <memory>
#include <string>

class TBlob;
class TOraCursor;
class TOraFile;
class TOraLob;
class TOraObject;
class TSharedObject;

class TOraParamDesc : public TParamDesc {
public:
  TOraParamDesc();
  ~TOraParamDesc() override;

  // --- Overrides of TParamDesc ---

  // A different type gives a fresh buffer of that type's item size.
  void SetDataType(std::uint16_t Value) override;
  // Characters of a string or fixed-char parameter; the item size becomes
  // Value + 1 (2 below 1). Other types ignore it.
  void SetSize(std::int32_t Value) override;
  // Item 1; for a table length of two or more an array 1..TableLength of
  // the items.
  Variant GetValue() override;
  // A scalar goes into item 1. An array's indices are item numbers: the table
  // length becomes its high bound and each element goes into its item, so an
  // array must start at 1.
  void SetValue(const Variant& Value) override;
  bool GetNull() override;
  void SetNull(bool Value) override;

  // --- Buffers, as the command binds them ---

  bool GetIsTable() const { return FIsTable; }
  void SetIsTable(bool Value) { FIsTable = Value; }
  std::int32_t GetTableLength() const { return FTableLength; }
  // A different length gives a fresh buffer.
  void SetTableLength(std::int32_t Value);
  // Bytes of one item (0 for the types without a buffer).
  std::int32_t GetSize() const;
  // The value buffer; null for the types that hold a value object.
  void* GetValuePtr() const { return FValueBuffer.get(); }
  // The first of the items' null indicators.
  sb2* GetIndicatorPtr() { return FIndicators ? FIndicators.get() : &FIndicator; }
  // The element count, set by the command before a bind and updated by the
  // client for a PL/SQL table.
  ub4 GetActualLength() const { return FActualLength; }
  void SetActualLength(ub4 Value) { FActualLength = Value; }
  ub4* GetActualLengthPtr() { return &FActualLength; }

  // Set by a data-at-execute bind, so that the piece callbacks find their
  // parameter.
  OCIBind* BindHandle() const { return FBindHandle; }
  void SetBindHandle(OCIBind* Value) { FBindHandle = Value; }
  OCIBind** BindHandlePtr() { return &FBindHandle; }
  // Pieces the in-bind callback has handed out so far.
  std::int32_t PieceIndex() const { return FPieceIndex; }
  void SetPieceIndex(std::int32_t Value) { FPieceIndex = Value; }

  // --- Value objects ---

  // Holds Value (null for none) with a reference of its own; see above.
  void SetObject(TSharedObject* Value);
  // The object held, as that class; null when none is held or it is of
  // another class.
  TOraObject* GetObject() const;
  TBlob* GetBlob() const;
  TOraCursor* GetCursor() const;
  TOraLob* GetLob() const;
  TOraFile* GetFile() const;

  // --- Items (1-based) ---

  // "Index of array is not range" unless 1 <= Index <= TableLength.
  void CheckIndex(int Index) const;
  // A cursor is never null.
  bool GetItemNull(int Index);
  // True also clears the item: a buffer's bytes, a blob's or LOB's contents.
  void SetItemNull(int Index, bool Value);

  // The getters answer 0, an empty text or the zero date for a null item or
  // one of another type. A setter for another type than the descriptor's
  // changes the type first (see SetDataType); it stores the item and makes it
  // not null.
  TDateTime GetItemAsDateTime(int Index);
  void SetItemAsDateTime(int Index, TDateTime Value);
  double GetItemAsFloat(int Index);
  void SetItemAsFloat(int Index, double Value);
  std::int32_t GetItemAsInteger(int Index);
  void SetItemAsInteger(int Index, std::int32_t Value);
  std::string GetItemAsString(int Index);
  // Keeps at most Size - 1 bytes, cut at a character boundary; a parameter
  // without a size is first sized for Value. An empty text makes the item
  // null. A fixed-char parameter stays one.
  void SetItemAsString(int Index, const std::string& Value);

  // A null string item reads as an empty text, any other null item as Null;
  // an untyped descriptor answers Empty.
  Variant GetItemAsVariant(int Index);
  // Empty or Null makes the item null. An untyped descriptor takes its type
  // from the value: text a string, integer kinds an integer, single, double
  // and currency a float, a date a date; anything else raises "Unknown data
  // type". A value the descriptor's type cannot take raises "Cannot convert
  // type".
  void SetItemAsVariant(int Index, const Variant& Value);

  // Brings item 1's indicator in line with the value object before a bind:
  // no buffer or object is null; an empty blob, an object without an
  // instance, a null REF and a file that names nothing are null; a cursor,
  // BLOB or CLOB is not. The buffer types keep their indicator.
  void SyncIndicator();

private:
  std::int32_t ItemSize() const;
  void AllocBuffer();
  void FreeBuffer();
  // The address of item Index of the buffer.
  std::uint8_t* Item(int Index) const;
  // The setters' guard: a descriptor of another type takes DataType first.
  void EnsureType(std::uint16_t DataType);
  // Before an array's elements go in: an untyped descriptor takes the type
  // of the first element with a value, and a string without a size is sized
  // for the longest element, so that no element resizes (and clears) the
  // items before it.
  void SizeForArray(const Variant& Value);

  std::unique_ptr<std::uint8_t[]> FValueBuffer; // TableLength items; null for no buffer
  TSharedObject* FObject = nullptr;             // one reference of the descriptor's own
  ub4 FActualLength = 0;
  sb2 FIndicator = -1;                  // item 1's indicator below two items
  std::unique_ptr<sb2[]> FIndicators;   // one per item from two items on
  bool FIsTable = false;                // a PL/SQL (index-by) table
  std::int32_t FTableLength = 1;
  OCIBind* FBindHandle = nullptr;
  std::int32_t FPieceIndex = 0;
};
