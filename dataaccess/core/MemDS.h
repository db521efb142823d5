#pragma once
// TMemDataSet: the framework dataset over a record source of the data-access
// library (a TData, by default the in-memory TMemData). It turns the dataset's
// buffer protocol (DataSet.h) into record-store calls and adds what the record
// store knows how to do: bookmarks by item, record numbers, filters by
// expression and by event, cached updates with their events, searching by key
// values and streams over blob fields. Database datasets derive from it and
// write rows through the perform operations.
//
// Record buffer of the dataset: one block of RecBufSize bytes.
//
//   OFFSET           SIZE            MEANING
//      0             RecordSize      the record of the record source (MemData.h)
//   RecordSize       CalcFieldsSize  calculated fields: at each field's Offset a
//                                    has-value byte, then the field's data
//   RecInfoOfs       8               record info (TRecInfo)
//   BookmarkOfs      24              the record store's TBookmark
//
//   RecInfoOfs = RecordSize + CalcFieldsSize, BookmarkOfs = RecInfoOfs + 8,
//   RecBufSize = BookmarkOfs + BookmarkSize, BookmarkSize = sizeof(TBookmark).
//
// Record info:
//
//   OFFSET  SIZE  MEANING
//      0      4   RecordNumber: the record store's record number, 0 for a new record
//      4      1   UpdateStatus: a TUpdateStatus
//      5      1   BookmarkFlag: a TBookmarkFlag
//      6      2   -

#include "dataaccess/core/MemData.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Streams.h"
#include "framework/base/Variant.h"
#include "framework/data/DataSet.h"
#include "framework/data/FieldTypes.h"
#include "framework/data/Fields.h"
#include "framework/data/UpdateTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

struct TRecInfo {
  std::int32_t RecordNumber;  // record number in the store, 0 for a new record
  TUpdateStatus UpdateStatus; // what cached updates did to the record
  std::uint8_t BookmarkFlag;  // a TBookmarkFlag
  std::uint8_t Reserved[2];
};

static_assert(sizeof(TRecInfo) == 8 && offsetof(TRecInfo, UpdateStatus) == 4 &&
                  offsetof(TRecInfo, BookmarkFlag) == 5,
              "keep the record info layout in the table above");

using TUpdateErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TUpdateKind UpdateKind,
                                             TUpdateAction& UpdateAction)>;
using TUpdateRecordEvent =
    std::function<void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;

// The internal data type code for a framework field type, as parameters carry it;
// 0 for a type with no internal counterpart.
std::uint16_t FieldTypeToDataType(TFieldType FieldType);
// The framework field type of an internal data type code; ftUnknown for a code
// with no framework counterpart.
TFieldType DataTypeToFieldType(std::uint16_t DataType);

class TBlobStream;

class TMemDataSet : public TDataSet {
public:
  explicit TMemDataSet(TComponent* AOwner);
  ~TMemDataSet() override;

  // --- Preparation ------------------------------------------------------------------
  // Prepares the record source and, unless it describes its fields only at open,
  // builds the field definitions without opening.
  virtual void Prepare();
  // Closes first.
  virtual void UnPrepare();
  bool Prepared() const;

  // --- Cached updates ---------------------------------------------------------------
  bool CachedUpdates() const { return FCachedUpdates; }
  // Switching off cancels the pending updates.
  virtual void SetCachedUpdates(bool Value);
  // Posts a pending change, then offers every cached change to OnUpdateRecord or
  // the perform operations; "Not in cached update mode" outside cached mode.
  void ApplyUpdates();
  void CancelUpdates();
  // The cached status of the active record; unmodified outside cached mode.
  TUpdateStatus UpdateStatus();

  // Posts and deletes change only the record store, never the database.
  bool LocalUpdate() const { return FLocalUpdate; }
  void SetLocalUpdate(bool Value) { FLocalUpdate = Value; }
  // Field definitions are marked required from the descriptors.
  bool LocalConstraints() const { return FLocalConstraints; }
  void SetLocalConstraints(bool Value) { FLocalConstraints = Value; }
  // Numeric fields get value ranges from their precision when the cursor opens.
  bool NumberRange() const { return FNumberRange; }
  void SetNumberRange(bool Value) { FNumberRange = Value; }

  TData* Data() const { return FData.get(); }

  TUpdateErrorEvent OnUpdateError;
  TUpdateRecordEvent OnUpdateRecord;

  // --- Searching and blobs ----------------------------------------------------------
  bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  Variant Lookup(const std::string& KeyFields, const Variant& KeyValues,
                 const std::string& ResultFields) override;
  // The search both share: reads the records from the beginning into TempBuffer
  // until every key matches; the position is kept when nothing is found or when
  // KeepPosition is set.
  bool LocateRecord(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                    bool KeepPosition);
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;

  // --- Framework operations ---------------------------------------------------------
  bool GetFieldData(TField* Field, void* Buffer) final;
  bool GetFieldData(int FieldNo, void* Buffer) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  TDataSetBookmark GetBookmark() override;
  bool BookmarkValid(const void* Bookmark) override;
  int CompareBookmarks(const void* Bookmark1, const void* Bookmark2) override;
  void SetRecNo(int Value) override;
  bool IsSequenced() override { return true; }
  void SetFiltered(bool Value) override;
  void SetFilterOptions(TFilterOptions Value) override;
  void SetOnFilterRecord(const TFilterRecordEvent& Value) override;
  // Inside a call into the record store a close waits for the call to end.
  void SetActive(bool Value) override;

protected:
  // Work as a call into the record store that may reach the database (open,
  // post, delete, apply, fetch, refresh), with Work's result. A lost connection
  // closes the connection's datasets from inside the driver's call, while the
  // store is still working on its records; a dataset inside such a call is
  // closed (and unprepared, when that was asked too) only when the outermost
  // one has ended. A close on the way out of an exception raises nothing of its
  // own: the caller gets the error that brought it about.
  template <class TWork> decltype(auto) StoreCall(TWork&& Work) {
    ++FStoreCalls;
    const auto Raising = [&]() -> decltype(auto) {
      try {
        return Work();
      } catch (...) {
        EndStoreCall(true);
        throw;
      }
    };
    if constexpr (std::is_void_v<decltype(Work())>) {
      Raising();
      EndStoreCall(false);
    } else {
      auto Result = Raising();
      EndStoreCall(false);
      return Result;
    }
  }
  // True while a close asked for inside a store call waits for it to end.
  bool ClosePending() const { return FClosePending; }

  // --- Virtual operations of the record-store dataset -------------------------------
  virtual void CreateIRecordSet();
  virtual void SetIRecordSet(std::unique_ptr<TData> Value);
  virtual void CreateFieldDefs();
  // The field type of an internal data type code; asserts on an unknown code.
  virtual TFieldType GetFieldType(std::uint16_t DataType);
  virtual void PerformPost();
  // Write a change to the database; each answers whether it handled the change.
  // The base has no database: it does nothing and answers true.
  virtual bool PerformAppend();
  virtual bool PerformDelete();
  virtual bool PerformUpdate();

  // --- Record-store hooks -----------------------------------------------------------
  void DoPerformAppend();
  void DoPerformDelete();
  void DoPerformUpdate();
  void DoApplyRecord(TUpdateKind UpdateKind, TUpdateAction& Action);

  // The buffer the state selects for field data; false when there is none.
  // Browsing and editing, where nearly every field is read and written, are
  // answered here.
  bool GetActiveRecBuf(TRecordBuffer& RecBuf) {
    const TDataSetState S = State();
    if (S == dsEdit || S == dsInsert)
      RecBuf = ActiveBuffer();
    else if (S == dsBrowse && !FApplying)
      RecBuf = IsEmpty() ? nullptr : ActiveBuffer();
    else
      return OtherStateRecBuf(RecBuf);
    return RecBuf != nullptr;
  }
  // "DataSet is not prepared".
  void CheckPrepared() const;
  TRecInfo GetRecInfo(TRecordBuffer Buffer) const;
  void SetRecInfo(TRecordBuffer Buffer, const TRecInfo& Info) const;

  // --- Filters ----------------------------------------------------------------------
  void ActivateFilters();
  void DeactivateFilters();
  // The filter event's verdict on RecBuf.
  bool RecordFilter(void* RecBuf);
  void SetFilterText(const std::string& Value) override;
  bool FindRecord(bool Restart, bool GoForward) override;

  // --- Framework operations ---------------------------------------------------------
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  int GetRecordSize() override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InitRecord(TRecordBuffer Buffer) override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void OpenCursor(bool InfoQuery) override;
  void CloseCursor() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override;
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalRefresh() override;
  void InternalInsert() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void DoOnNewRecord() override;
  void AssignTo(TPersistent* Dest) const override;

  int RecInfoOfs() const { return FRecInfoOfs; }
  int BookmarkOfs() const { return FBookmarkOfs; }
  int RecBufSize() const { return FRecBufSize; }
  bool Applying() const { return FApplying; }

private:
  friend class TBlobStream;

  // After the fields are bound: the value places of the fields that read their
  // values in the browsed record themselves.
  void PlaceFieldValues();
  // GetActiveRecBuf in the other states, and in browsing while applying.
  bool OtherStateRecBuf(TRecordBuffer& RecBuf);
  void AddFieldDef(TFieldDefs& Defs, const TFieldDesc* Desc, int FieldNo);
  // Child definitions of an object or array column whose descriptor path is Path.
  void AddChildDefs(TFieldDef* Def, TObjectType* ObjectType, const std::string& Path);
  void ApplyNumberRange(TField* Field, const TFieldDesc* Desc);
  // Runs Action with the framework's modified flag put back afterwards, raise or not:
  // a database write on the way must not make the record look edited.
  void KeepModified(const std::function<void()>& Action);
  // Frees the complex values the active buffer holds for an insert or an edit.
  void FreeActiveComplexFields();
  // Ends a store call, Unwinding when an exception leaves it; the outermost one
  // does the close asked for meanwhile.
  void EndStoreCall(bool Unwinding) {
    if (--FStoreCalls == 0 && (FClosePending || FUnPreparePending)) CloseAfterStoreCall(Unwinding);
  }
  void CloseAfterStoreCall(bool Unwinding);
  // Before a filter setting changes: no pending edit, the cursor on the active record.
  void BeginFilterChange();
  // After it changed: the record store recounts and the buffers are refilled.
  void EndFilterChange(bool Scroll);

  TRecordBuffer FOldValuesBuffer = nullptr; // the record before its pending change (dsOldValue)
  TRecordBuffer FFilterBuffer = nullptr;    // the record the filter event looks at
  bool FCachedUpdates = false;
  bool FLocalUpdate = false;
  bool FInsertOwnsComplex = false; // the active buffer holds complex values made for an insert
  bool FEditOwnsComplex = false;   // likewise for an edit
  std::unique_ptr<TData> FData;
  int FBookmarkOfs = 0;
  int FRecInfoOfs = 0;
  int FRecBufSize = 0;
  bool FApplying = false;                        // while cached updates are applied
  bool FFieldsPlaced = false;                    // PlaceFieldValues gave the fields their places
  TRecordBuffer FNewValuesBuffer = nullptr;      // the record being applied, while Applying
  TRecordBuffer FOldValuesCacheBuffer = nullptr; // the record before its change, while Applying
  bool FLocalConstraints = true;
  bool FNumberRange = false;
  int FStoreCalls = 0;            // depth of the store calls under way (StoreCall)
  bool FClosePending = false;     // a close was asked for inside them
  bool FUnPreparePending = false; // likewise an unprepare
};

// The record info is copied one member at a time. It is written and read back
// within a few instructions on every new record and every read, and a copy of
// the whole struct would wait for the narrower stores of its members.
inline TRecInfo TMemDataSet::GetRecInfo(TRecordBuffer Buffer) const {
  const std::uint8_t* At = Buffer + FRecInfoOfs;
  TRecInfo Info{};
  std::memcpy(&Info.RecordNumber, At + offsetof(TRecInfo, RecordNumber), sizeof Info.RecordNumber);
  Info.UpdateStatus = static_cast<TUpdateStatus>(At[offsetof(TRecInfo, UpdateStatus)]);
  Info.BookmarkFlag = At[offsetof(TRecInfo, BookmarkFlag)];
  return Info;
}

inline void TMemDataSet::SetRecInfo(TRecordBuffer Buffer, const TRecInfo& Info) const {
  std::uint8_t* At = Buffer + FRecInfoOfs;
  std::memcpy(At + offsetof(TRecInfo, RecordNumber), &Info.RecordNumber, sizeof Info.RecordNumber);
  At[offsetof(TRecInfo, UpdateStatus)] = Info.UpdateStatus;
  At[offsetof(TRecInfo, BookmarkFlag)] = Info.BookmarkFlag;
  std::memcpy(At + offsetof(TRecInfo, Reserved), Info.Reserved, sizeof Info.Reserved);
}

// A stream over the value of a blob or memo field in the record buffer that was
// active when it was made. Writing requires the edit or insert state; a stream
// made for writing empties the blob at once. A write past the end appends at the
// end (a blob has no gaps); nothing is read or written before the start. Freeing
// a stream that changed the blob marks the field modified and sends the
// field-change event.
class TBlobStream : public TStream {
public:
  TBlobStream(TField* Field, TBlobStreamMode Mode);
  ~TBlobStream() override;

  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override;
  // Cuts the blob at Size; a blob never grows this way, since it cannot hold gaps.
  void SetSize(std::int64_t Size) override;
  // Cuts the blob at the current position.
  void Truncate();

private:
  TField* FField;
  TMemDataSet* FDataSet;
  TRecordBuffer FBuffer = nullptr; // the active record buffer when the stream was made
  int FFieldNo;
  bool FOpened = false; // false when the dataset had no record: nothing to read or write
  bool FModified = false;
  std::int64_t FPosition = 0;
};
