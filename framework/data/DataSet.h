#pragma once
// TDataSet: the cursor over a table of records that fields, data sources and
// data-aware controls work with. It keeps the state machine, the events and a ring of
// record buffers; a concrete dataset supplies the records through the hooks below.
//
// Records and buffers
// -------------------
// A record buffer is one block of bytes whose layout the concrete dataset chooses
// (AllocRecordBuffer / FreeRecordBuffer). Besides the record it must hold the
// calculated area (CalcFieldsSize bytes, see Fields.h), a bookmark of BookmarkSize
// bytes and a bookmark flag (TBookmarkFlag).
//
// The dataset keeps BufferCount buffers for records plus one spare, and
// BufferedRecords() of them are in use, holding consecutive records of the cursor in
// order. ActiveRecord is the index of the current record among them; ActiveBuffer its
// buffer. BufferCount is the largest BufferCount of the data links of the dataset's
// data sources, at least 1: a grid asking for 10 rows makes the dataset keep 10
// consecutive records. Besides the ring, CalcBuffer is the buffer calculated fields
// are being computed for, and TempBuffer a buffer of its own for searches.
//
// The concrete dataset keeps a cursor of its own. CurrentRecord tells which buffer
// matches it (-1: unknown). UpdateCursorPos puts the cursor back on the active record
// (on a bfBOF / bfEOF buffer: InternalFirst / InternalLast; otherwise
// InternalSetToRecord); CursorPosChanged forgets the match, for a subclass that moved
// its cursor itself.
//
// Filling the ring
// ----------------
// All reading goes through GetRecord(Buffer, GetMode, DoCheck):
//   gmNext    move the cursor to the next record and copy it into Buffer;
//   gmPrior   likewise backwards;
//   gmCurrent copy the record under the cursor, without moving.
// It answers grOK, grBOF (nothing before), grEOF (nothing after) or grError (gmCurrent
// on no record; with DoCheck it may raise instead). On grOK the buffer must hold the
// record, its bookmark and flag bfCurrent, and the calculated fields (GetCalcFields).
// Filtering is the concrete dataset's business: GetRecord returns only records that
// pass.
//
// Moving by one (Next, Prior, MoveBy) first uses the records already in the ring; only
// past its ends it puts the cursor on the first or last buffer and fetches one record
// into the spare buffer, which then joins the ring while the buffer at the other end
// leaves it. So moving costs one fetch per record that enters the ring, never a pass
// over the table. First and Last empty the ring, call InternalFirst / InternalLast
// (the cursor before the first / after the last record) and fill it again forwards /
// backwards.
//
// Resync(Mode) refills the ring around the cursor after the cursor's records changed
// (post, delete, refresh, a new filter): the record under the cursor (or, when it is
// gone, the next, else the prior one) is read, then the records before it as far as
// ActiveRecord (the middle with rmCenter) and after it to fill the ring. With rmExact
// the record under the cursor must be there, else "Record not found".
//
// Notifications: the dataset tells its data sources through DataEvent. Moving sends
// deDataSetScroll with the number of places the ring rotated (positive: records left at
// the front; 0 when the active record only moved inside the ring), so that a link keeps
// its window on the same records; First, Last and Resync send deDataSetChange. Between
// DisableControls and the matching EnableControls nothing is sent; EnableControls then
// sends deUpdateState if the state changed and one deDataSetChange.
//
// States
// ------
// Open: BeforeOpen, OpenCursor(false) (InternalOpen, which must fill the field
// definitions, create the default fields when DefaultFields, bind the fields and set
// BookmarkSize), buffers allocated and filled from InternalFirst, dsBrowse, AfterOpen,
// AfterScroll unless empty. Close: BeforeClose, dsInactive, CloseCursor (buffers freed,
// InternalClose), AfterClose.
// Edit: BeforeEdit, InternalEdit, dsEdit, AfterEdit.
// Insert: BeforeInsert, BeforeScroll, the spare buffer takes the active place and is
// initialised (InitRecord, flag bfInserted) with the bookmark of the record it stands
// before; InternalInsert, dsInsert, OnNewRecord (DoOnNewRecord), AfterInsert,
// AfterScroll. Append does the same after the last record, with flag bfEOF (bfBOF for
// an insert into an empty dataset).
// Post: UpdateRecord (links write their pending text), BeforePost, required fields
// checked, the cursor put where the record belongs (UpdateCursorPos: on the record
// being edited; for a new record on the record it stands before, after the last one
// for bfEOF, before the first for bfBOF), InternalPost, dsBrowse, Resync, AfterPost.
// InternalPost of a new record adds it at the cursor and leaves the cursor on it.
// Cancel: BeforeCancel, InternalCancel (state still edit or insert), dsBrowse, Resync,
// AfterCancel. Delete: BeforeDelete, BeforeScroll, InternalDelete (which leaves the
// cursor on the following record, or past the end), Resync, AfterDelete, AfterScroll.
// InsertRecord / AppendRecord: the fields are set in a new buffer without the insert
// state's notifications, then InternalAddRecord.
// InternalEdit, InternalPost and InternalDelete that raise EDatabaseError go to
// OnEditError / OnPostError / OnDeleteError, which answer daFail (raise it), daAbort
// (silent abort) or daRetry (call the hook again).
// Temporary states (dsCalcFields, dsFilter, dsOldValue, dsNewValue, dsInternalCalc,
// dsBlockRead) are entered with SetTempState and left with RestoreState; they change
// which buffer GetFieldData reads, and send no notifications.
//
// What a concrete dataset implements
// ----------------------------------
// AllocRecordBuffer, FreeRecordBuffer, GetRecordSize, GetRecord, InternalInitRecord,
// GetBookmarkData / SetBookmarkData, GetBookmarkFlag / SetBookmarkFlag,
// InternalGotoBookmark, InternalSetToRecord, InternalFirst, InternalLast, InternalOpen,
// InternalClose, IsCursorOpen, InternalInitFieldDefs, InternalPost, InternalDelete,
// InternalAddRecord, GetFieldData / SetFieldData; usually also InternalEdit, InternalInsert,
// InternalCancel, InternalRefresh, GetRecordCount, GetRecNo / SetRecNo, ClearCalcFields,
// BookmarkValid / CompareBookmarks, Locate / Lookup, CreateBlobStream. Its destructor
// calls Close(): a base destructor never reaches an override.
// GetFieldData reads from the buffer the state selects (the active buffer while
// browsing or editing, CalcBuffer in dsCalcFields, the record being filtered in
// dsFilter, ...). SetFieldData refuses writes outside the editing and temporary states
// ("Dataset not in edit or insert mode"), calls Field->Validate, stores the value and,
// outside dsCalcFields, dsFilter and dsNewValue, sends DataEvent(deFieldChange, Field):
// that event sets Modified, recalculates the calculated fields of a record being edited
// and fires the field's OnChange.

#include "framework/base/Component.h"
#include "framework/base/Streams.h"
#include "framework/base/Variant.h"
#include "framework/data/FieldDefs.h"
#include "framework/data/FieldTypes.h"
#include "framework/data/Fields.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TDataSource;
class TDataLink;

// Raises EDatabaseError with Message, prefixed "<Name>: " when Component has a name.
[[noreturn]] void DatabaseError(const std::string& Message, const TComponent* Component = nullptr);

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

class TDataSet : public TComponent {
public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  // --- Opening and state ------------------------------------------------------------
  bool Active() const { return FActive; }
  virtual void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }
  // "Cannot perform this operation on a closed dataset" / "... on an open dataset".
  void CheckActive() const {
    if (!FActive) NotActiveError();
  }
  void CheckInactive() const;

  // --- Fields -----------------------------------------------------------------------
  TFieldDefs& FieldDefs() { return *FFieldDefs; }
  // The top-level fields; object fields hold their children.
  TFields& Fields() { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  // By FieldName or full name ("ADDR.STREET"), ignoring case; null when none.
  TField* FindField(const std::string& FieldName) const;
  // As FindField, but raises "Field '%s' not found".
  TField* FieldByName(const std::string& FieldName) const;
  // The value of one field, or a variant array of the values of several named in a
  // ";"-separated list.
  Variant FieldValues(const std::string& FieldNames) const;
  // Splits a ";"-separated list of field names and finds each (raising when missing).
  std::vector<TField*> GetFieldList(const std::string& FieldNames) const;
  // True while the fields were made from the field definitions at open.
  bool DefaultFields() const { return FDefaultFields; }
  bool ObjectView() const { return FObjectView; }
  void SetObjectView(bool Value);
  // Makes the dataset's owner-independent fields from the field definitions.
  void CreateFields();
  void DestroyFields();
  // Refreshes the field definitions: from the open cursor, or through an information
  // query of a closed one.
  void InitFieldDefs();

  // --- Navigation -------------------------------------------------------------------
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves Distance records (forward when positive); returns how far it got.
  int MoveBy(int Distance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActive && FRecordCount == 0; }
  // Total records of the cursor; -1 when the dataset cannot tell.
  int RecordCount() const;
  // 1-based number of the active record; -1 when the dataset cannot tell.
  int RecNo() const;
  virtual void SetRecNo(int Value) {}
  virtual bool IsSequenced() { return false; }

  // --- Editing ----------------------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();
  // Virtual so that a dataset can release what a new record holds before the buffers go.
  virtual void Cancel();
  void Delete();
  void Refresh();
  // Adds a record with the values of the first fields in order (Empty leaves a field
  // as the new-record event set it) without going through the insert state's events:
  // OnNewRecord, BeforePost, InternalAddRecord, AfterPost.
  void InsertRecord(const std::vector<Variant>& Values) { AddRecord(Values, false); }
  void AppendRecord(const std::vector<Variant>& Values) { AddRecord(Values, true); }
  // Posts a modified record, cancels an unmodified one. Every move asks, mostly
  // while browsing, so the edit's end is out of line.
  void CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    if (FState == dsEdit || FState == dsInsert) EndEditForBrowse();
  }
  // Lets the controls write their pending text; raises "Dataset not in edit or insert
  // mode" outside edit, insert and set-key states.
  void UpdateRecord();
  bool CanModify() { return GetCanModify(); }
  bool Modified() const { return FModified; }
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }

  // --- Bookmarks --------------------------------------------------------------------
  int BookmarkSize() const { return FBookmarkSize; }
  // Empty when there is no current record.
  virtual TDataSetBookmark GetBookmark();
  void GotoBookmark(const TDataSetBookmark& Bookmark);
  void FreeBookmark(TDataSetBookmark& Bookmark) { Bookmark.clear(); }
  virtual bool BookmarkValid(const void* Bookmark) { return false; }
  // <0, 0, >0 as Bookmark1 comes before, at or after Bookmark2.
  virtual int CompareBookmarks(const void* Bookmark1, const void* Bookmark2) { return 0; }

  // --- Searching and filters --------------------------------------------------------
  // The base knows no way to search: Locate finds nothing and Lookup gives Null.
  virtual bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options);
  virtual Variant Lookup(const std::string& KeyFields, const Variant& KeyValues,
                         const std::string& ResultFields);
  const std::string& Filter() const { return FFilterText; }
  void SetFilter(const std::string& Value) { SetFilterText(Value); }
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool Value);
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions Value);
  const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
  virtual void SetOnFilterRecord(const TFilterRecordEvent& Value);
  // Moves to the first / next / prior / last record that passes the filter, even
  // when Filtered is off; false when there is none.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }
  bool Found() const { return FFound; }

  // --- Blobs ------------------------------------------------------------------------
  // A stream over the blob field's value in the active record; the base raises.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode);

  // --- Field data -------------------------------------------------------------------
  // Copy the field's bytes (Fields.h) between Buffer and the buffer the state selects.
  // GetFieldData returns false when the field is null; a null Buffer only tests.
  virtual bool GetFieldData(TField* Field, void* Buffer) = 0;
  virtual bool GetFieldData(int FieldNo, void* Buffer);
  virtual void SetFieldData(TField* Field, const void* Buffer) = 0;

  // --- Data sources and controls ----------------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }
  // Tells the dataset's data sources; see TDataEvent for Info.
  virtual void DataEvent(TDataEvent Event, std::intptr_t Info);
  // The master's data source of a detail dataset; null for others.
  virtual TDataSource* GetDataSource() { return nullptr; }
  int BufferCount() const { return FBufferCount; }
  int ActiveRecord() const { return FActiveRecord; }
  // The active record while browsing one, when the dataset lets its fields
  // read their values in it (TField::TValuePlace); otherwise null, and the
  // fields ask GetFieldData.
  const std::uint8_t* RecordInPlace() const {
    return FRecordsInPlace && FState == dsBrowse && FRecordCount > 0
               ? FBuffers[static_cast<std::size_t>(FActiveRecord)]
               : nullptr;
  }
  // Records held in the ring, 0..BufferCount.
  int BufferedRecords() const { return FRecordCount; }
  // Re-reads BufferCount from the data links.
  void UpdateBufferCount();

  // --- Nested datasets --------------------------------------------------------------
  TDataSetField* DataSetField() const { return FDataSetField; }
  virtual void SetDataSetField(TDataSetField* Value);

  // --- Events -----------------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

protected:
  // --- Buffers ----------------------------------------------------------------------
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer) = 0;
  virtual int GetRecordSize() = 0;
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
  virtual void InternalInitRecord(TRecordBuffer Buffer) = 0;
  // InternalInitRecord, calculated area cleared, flag bfInserted.
  virtual void InitRecord(TRecordBuffer Buffer);
  virtual void ClearCalcFields(TRecordBuffer Buffer) {}
  TRecordBuffer ActiveBuffer() const {
    return FBuffers.empty() ? nullptr : FBuffers[static_cast<std::size_t>(FActiveRecord)];
  }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  // A descendant whose GetFieldData reads a browsed record's values where its
  // fields' value places say allows RecordInPlace.
  void SetRecordsInPlace(bool Value) { FRecordsInPlace = Value; }
  TRecordBuffer TempBuffer() const { return FTempBuffer; }
  TRecordBuffer Buffers(int Index) const;
  int CurrentRecord() const { return FCurrentRecord; }
  void UpdateCursorPos();
  void CursorPosChanged() { FCurrentRecord = -1; }
  void Resync(TResyncMode Mode);

  // --- Bookmarks --------------------------------------------------------------------
  void SetBookmarkSize(int Value) { FBookmarkSize = Value; }
  virtual void GetBookmarkData(TRecordBuffer Buffer, void* Data) = 0;
  virtual void SetBookmarkData(TRecordBuffer Buffer, const void* Data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) = 0;
  virtual void InternalGotoBookmark(const void* Bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer Buffer) = 0;

  // --- Cursor -----------------------------------------------------------------------
  virtual void OpenCursor(bool InfoQuery);
  virtual void CloseCursor();
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalRefresh() {}
  // Gives the field definitions of data fields their numbers and lays out the
  // calculated area (Binding) or forgets the numbers.
  void BindFields(bool Binding);
  // The class of field made for a field type; empty for a type the dataset cannot show.
  virtual TFieldClass GetFieldClass(TFieldType FieldType);
  // Marks whether the fields in use were made from the definitions.
  void SetDefaultFields(bool Value) { FDefaultFields = Value; }
  // A dataset, owned by this one, that can show the value of a nested-table or
  // REF field: the class of nested dataset. The base makes none.
  virtual TDataSet* CreateNestedDataSet() { return nullptr; }

  // --- Editing hooks ----------------------------------------------------------------
  virtual bool GetCanModify() { return true; }
  // "Cannot modify a read-only dataset" unless CanModify.
  void CheckCanModify();
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  virtual void InternalPost() = 0;
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;
  // Adds the record in Buffer at the cursor, or after the last one with Append (for
  // InsertRecord / AppendRecord).
  virtual void InternalAddRecord(TRecordBuffer Buffer, bool Append) = 0;
  // Gives the exception being handled to the application's exception handler.
  virtual void InternalHandleException();
  void SetModified(bool Value) { FModified = Value; }
  void SetState(TDataSetState Value);
  // Enters a temporary state without notifications; RestoreState leaves it.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);

  // --- Records by number ------------------------------------------------------------
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }

  // --- Filters and searching --------------------------------------------------------
  virtual void SetFilterText(const std::string& Value);
  // The base knows no filter: nothing is found.
  virtual bool FindRecord(bool Restart, bool GoForward);
  void SetFound(bool Value) { FFound = Value; }

  // --- Calculated and lookup fields -------------------------------------------------
  int CalcFieldsSize() const { return FCalcFieldsSize; }
  // Computes the calculated and lookup fields of Buffer in the dsCalcFields state;
  // every record read asks, and most datasets have none.
  void GetCalcFields(TRecordBuffer Buffer) {
    if (FCalcFieldsSize != 0) ComputeCalcFields(Buffer);
  }
  // Lookup fields through their lookup datasets, then OnCalcFields.
  virtual void CalculateFields(TRecordBuffer Buffer);

  // --- Events as overridable steps --------------------------------------------------
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnCalcFields();
  virtual void DoOnNewRecord();

  // Opens a dataset whose Active was set while it was being loaded.
  void Loaded() override;

private:
  friend class TDataSource;
  friend class TDataLink;
  friend class TField;
  friend class TBlobField;
  friend class TDataSetField;

  // Links that paint several records point the active record at each in turn.
  void SetActiveRecordIndex(int Index);
  // A record's changes are over (posted, cancelled or never begun): the record is
  // no longer modified, nor is any blob field a stream wrote to.
  void ForgetRecordChanges();
  void DoOpen();
  void DoClose();
  void AllocateBuffers();
  void FreeBuffers();
  void SetBufferCount(int Value);
  void ClearBuffers();
  // Puts the store's cursor on the record of buffer Index; every move asks,
  // and it mostly is there already.
  void SetCurrentRecord(int Index) {
    if (FCurrentRecord != Index) MoveCursorTo(Index);
  }
  void MoveCursorTo(int Index);
  bool GetNextRecord();
  bool GetPriorRecord();
  void GetNextRecords();
  void GetPriorRecords();
  // The first buffer to the end, the others one place forward. A grid's ring
  // is a handful of buffers and a bare dataset's two: passing the first one
  // along costs less than std::rotate's general algorithm or a library call.
  void RotateForward() {
    for (std::size_t i = 1; i < FBuffers.size(); ++i)
      std::swap(FBuffers[i - 1], FBuffers[i]);
  }
  void ComputeCalcFields(TRecordBuffer Buffer);
  [[noreturn]] void NotActiveError() const;
  // CheckBrowseMode in edit or insert: posts or cancels.
  void EndEditForBrowse();
  void ActivateBuffers();
  void CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent);
  void CheckRequiredFields();
  void CalcLookupValue(TField* Field);
  void AddRecord(const std::vector<Variant>& Values, bool Append);
  void BeginInsertAppend();
  void EndInsertAppend();
  // Every move and edit notifies, mostly with no one to tell: the checks are
  // made here, the sending out of line.
  void NotifySources(TDataEvent Event, std::intptr_t Info) {
    if (FTempStateDepth > 0) return;
    if (FDisableCount > 0) {
      FEventsPending = true;
      return;
    }
    if (!FDataSources.empty()) SendToSources(Event, Info);
  }
  void SendToSources(TDataEvent Event, std::intptr_t Info);
  // DataEvent's own work on deFieldChange: the record is modified, calculated
  // fields are recalculated in edit and insert, and the field's OnChange runs.
  void FieldChanged(TField* Field);
  void AddDataSource(TDataSource* Source);
  void RemoveDataSource(TDataSource* Source);
  void AddField(TField* Field);
  void RemoveField(TField* Field);
  void CreateFieldsFrom(TFieldDefs& Defs, TObjectField* Parent);
  void BindFieldList(const TFields& List, bool Binding);

  std::unique_ptr<TFieldDefs> FFieldDefs;
  TFields FFields;
  std::vector<TDataSource*> FDataSources;
  TDataSetField* FDataSetField = nullptr;

  bool FActive = false;
  bool FStreamedActive = false;
  bool FInternalOpenComplete = false;
  TDataSetState FState = dsInactive;
  bool FDefaultFields = false;
  bool FObjectView = false;
  bool FModified = false;
  bool FBlobsModified = false; // a blob field was marked modified since the record's changes were forgotten
  bool FAutoCalcFields = true;
  bool FBOF = true;
  bool FEOF = true;
  bool FFound = false;

  std::vector<TRecordBuffer> FBuffers; // BufferCount + 1 while open; the last one in use + 1 is spare
  int FBufferCount = 1;
  int FRecordCount = 0;    // buffers holding records
  int FActiveRecord = 0;   // index of the current record's buffer
  bool FRecordsInPlace = false;
  int FCurrentRecord = -1; // index of the buffer the cursor is on; -1 unknown
  int FRingShift = 0;      // rotations since the last scroll notification
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FTempBuffer = nullptr;
  int FBookmarkSize = 0;
  int FCalcFieldsSize = 0;

  std::string FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions = 0;
  TFilterRecordEvent FOnFilterRecord;

  int FDisableCount = 0;
  int FTempStateDepth = 0; // temporary states send no notifications
  TDataSetState FDisableState = dsInactive;
  bool FEventsPending = false;
};
