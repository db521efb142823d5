#pragma once
// Record sources that show Oracle object values as rows, for the REF field's
// and the nested-table field's datasets.
//
// TRefData shows the one object a REF points to as a single record: a hidden
// field "REF" holding the object, followed by the object type's attributes
// as its child fields. Its position is the base's BOF and EOF flags: before
// the record (BOF), on it (neither), after it (EOF). A REF that is null, or
// whose object is gone, gives no record. Posting an edit marks the object
// changed and flushes it into its row, in the connection's transaction.
//
// TTableData shows the elements of a VARRAY or nested table as records,
// fetched from the collection one element at a time as navigation passes the
// last one fetched; the deleted elements of a nested table are skipped.
// Values are read from the collection when a record is read and written to it
// when one is stored: the items of the record list hold only which element
// they show.
//
// Item record of TTableData (the block manager's record size):
//
//   OFFSET       SIZE  MEANING
//     0            8   TOraObject*: the element's object, one reference (object
//                      elements only, the collection's child for the element)
//   IndexOffset    4   signed: the element's index in the collection, deleted
//                      elements counted
//
// The records a dataset reads and writes are full records (TData's layout):
// one field "ELEMENT" for a scalar element; for an object element a hidden
// field "ELEMENT" holding the object, followed by its attributes.
//
// Edits of object values: while a record is edited the edit buffer holds the
// object shown, so field changes go straight into the pinned object or the
// collection's element, and the store holds a copy taken when the edit began.
// Posting gives the store the object back (and, for a REF, writes it);
// cancelling copies the copy's values back into it first.

#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OciDefs.h"

#include <cstdint>
#include <vector>

class TOraArray;
class TOraObject;
class TOraRef;

class TRefData : public TData {
public:
  TRefData() = default;
  // Closes with this class's overrides, which the base destructor no longer
  // reaches, and lets the REF go.
  ~TRefData() override;

  // "Reference is not defined" without a REF.
  void InternalPrepare() override;
  // Pins the REF's object when it is not pinned yet; the record exists when
  // the REF then shows an object.
  void InternalOpen() override;
  void FreeData() override;
  void InternalInitFields() override;
  std::int32_t GetRecordCount() override;
  std::int32_t GetRecordNo() override;
  void Reopen() override;
  TDataTypes GetComplexFieldTypes() override;
  void GetRecord(void* RecBuf) override;
  void GetNextRecord(void* RecBuf) override;
  void GetPriorRecord(void* RecBuf) override;
  void PutRecord(void* RecBuf) override;
  // Nothing is stored: the new record's values go with it.
  void AppendRecord(void* RecBuf) override;
  void InsertRecord(void* RecBuf) override;
  // Marks the record's object changed, flushes it into its row and stores it.
  void UpdateRecord(void* RecBuf) override;
  void DeleteRecord() override;
  void CancelRecord(void* RecBuf) override;
  void CreateComplexFields(void* RecBuf, bool WithBlob) override;
  void FreeComplexFields(void* RecBuf, bool WithBlob) override;
  void CopyComplexFields(void* Source, void* Dest, bool WithBlob) override;
  void GetBookmark(TBookmark& Bookmark) override;
  void SetToBookmark(const TBookmark& Bookmark) override;

  TOraRef* Ref() const { return FRef; }
  void SetRef(TOraRef* Value);

private:
  bool OnRecord() const { return !FBOF && !FEOF && FRecordCount > 0; }

  TOraRef* FRef = nullptr;             // one reference
  TOraObject* FRecordObject = nullptr; // the record's object while open, one reference
};

class TTableData : public TMemData {
public:
  // Where an item's record keeps its element's index.
  static constexpr std::uint32_t IndexOffset = 8;
  static constexpr std::uint32_t ItemRecordSize = IndexOffset + sizeof(std::int32_t);

  TTableData() = default;
  // Closes with this class's overrides, which the base destructor no longer
  // reaches, and lets the collection go.
  ~TTableData() override;

  void InternalOpen() override;
  void InternalInitFields() override;
  void Reopen() override;
  TDataTypes GetComplexFieldTypes() override;
  void GetRecord(void* RecBuf) override;
  void ReadCurrent(void* RecBuf) override;
  void PutRecord(void* RecBuf) override;
  // The end is past the last element, not the last one fetched so far.
  void SetToEnd() override;
  // The elements not fetched yet are fetched first: the new element goes
  // after them in the collection, and fetching goes on after it. An insert
  // that fails once the element is appended (writing the values, or the
  // filter examining the record) takes it off again: the collection, and the
  // record being inserted, are as they were before.
  void InsertRecord(void* RecBuf) override;
  // Appends a null element (for an object element, the record's object) and
  // makes it the record's; the values follow with PutRecord.
  bool DoOnAppend(void* RecBuf) override;
  // Deletes a nested table's element; a VARRAY's elements cannot be deleted.
  void DoOnDelete() override;
  void DoOnUpdate(void* RecBuf) override;
  void CancelRecord(void* RecBuf) override;
  // The values before the edit: the collection's, which an edit of a scalar
  // element reaches only when posted, or the copy the store holds while an
  // object element is edited.
  void GetOldRecord(void* RecBuf) override;
  void CreateComplexFields(void* RecBuf, bool WithBlob) override;
  void FreeComplexFields(void* RecBuf, bool WithBlob) override;
  void CopyComplexFields(void* Source, void* Dest, bool WithBlob) override;
  // Adds the next element that exists; false after the last.
  bool Fetch() override;

  TOraArray* Table() const { return FTable; }
  void SetTable(TOraArray* Value);
  // The collection index of the last element fetched, -1 before the first.
  sb4 FetchIndex() const { return FFetchIndex; }

protected:
  // The items hold no values: the filter examines the record read from the
  // collection.
  void* FilterRecord(TItemHeader* Item) override;

private:
  std::uint16_t ElementType() const;
  // The record of an item, read from the collection.
  void ReadItem(TItemHeader* Item, void* RecBuf);
  // The collection's child for the element, with one reference for the caller.
  TOraObject* ElementObject(sb4 Index) const;
  // Takes back what DoOnAppend did for the insert that failed.
  void UndoAppend(void* RecBuf);

  // What DoOnAppend changed for the insert under way.
  struct TAppended {
    bool Done = false;
    int Size = 0;                // the collection's slots before
    sb4 FetchIndex = -1;         // FFetchIndex before
    std::vector<bool> WasNull;   // the collection and the objects holding it, inner first
    TOraObject* Given = nullptr; // the record's own object, one reference, while the record
                                 // holds the element's instead
  };

  TOraArray* FTable = nullptr; // one reference
  sb4 FFetchIndex = -1;
  TAppended FAppended;
  std::vector<char> FFilterRecord; // the record the filter examines
};
