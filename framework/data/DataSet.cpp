// The dataset's life cycle, its buffer ring and navigation, and notifications.

#include "framework/data/DataSet.h"

#include "framework/base/Application.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSource.h"

#include <algorithm>

// Appends ": " and Message to the component's name only when it has one, so a dataset named Orders
// raises "Orders: Record not found" and an unnamed one raises just "Record not found".
void DatabaseError(const std::string& Message, const TComponent* Component) {
  if (Component && !Component->Name().empty()) throw EDatabaseError(Component->Name() + ": " + Message);
  throw EDatabaseError(Message);
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFieldDefs(std::make_unique<TFieldDefs>(this)) {}

TDataSet::~TDataSet() {
  Destroying();
  // Walks a copy, so the loop does not depend on FDataSources changing while each source lets go
  // of the dataset.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    source->SetDataSet(nullptr);
  if (FDataSetField) FDataSetField->SetNestedDataSet(nullptr);
  // Fields owned elsewhere outlive the dataset; they must not reach it any more.
  std::vector<TField*> fields(FFields.begin(), FFields.end());
  // The list is emptied before the back pointers are cleared, so no field is still listed once it
  // has lost its dataset.
  FFields.Clear();
  for (TField* field : fields)
    field->FDataSet = nullptr;
  DestroyComponents();
}

// --- Opening and closing -----------------------------------------------------------

void TDataSet::NotActiveError() const {
  DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
  if (FActive) DatabaseError("Cannot perform this operation on an open dataset", this);
}

void TDataSet::SetActive(bool Value) {
  // While streaming, only the wish is recorded; Loaded opens the dataset once loading is over.
  if (ComponentState() & csLoading) {
    FStreamedActive = Value;
    return;
  }
  // Opening an open dataset or closing a closed one does nothing, and fires no events.
  if (Value == FActive) return;
  if (Value)
    DoOpen();
  else
    DoClose();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) SetActive(true);
}

void TDataSet::DoOpen() {
  // BeforeOpen runs outside the try block: if it raises, the state, the cursor and the fields are
  // left untouched.
  DoBeforeOpen();
  FState = dsOpening;
  try {
    OpenCursor(false);
    FActive = true;
    ActivateBuffers();
  } catch (...) {
    FActive = false;
    // The state is reset directly rather than through SetState, so a failed open sends no
    // deUpdateState.
    FState = dsInactive;
    // CloseCursor frees whatever buffers were allocated and calls InternalClose only if
    // InternalOpen had finished.
    CloseCursor();
    // Fields made for this open must not pass for persistent ones at the next.
    if (FDefaultFields) DestroyFields();
    throw;
  }
  SetState(dsBrowse);
  DoAfterOpen();
  // AfterScroll fires only when there is a record to scroll to.
  if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::DoClose() {
  DoBeforeClose();
  // Active is already false when SetState sends deUpdateState, so listeners see a closed dataset.
  FActive = false;
  SetState(dsInactive);
  CloseCursor();
  DoAfterClose();
}

void TDataSet::OpenCursor(bool InfoQuery) {
  // An information query only reads the field definitions: it neither opens the store's cursor nor
  // allocates buffers.
  if (InfoQuery) {
    InternalInitFieldDefs();
  } else {
    // Default fields are made only when no fields exist before InternalOpen; persistent fields
    // switch this off.
    FDefaultFields = FFields.Count() == 0;
    InternalOpen();
    FInternalOpenComplete = true;
    AllocateBuffers();
  }
  FFieldDefs->SetUpdated(true);
}

void TDataSet::CloseCursor() {
  FreeBuffers();
  // This flag stays false after an information query or a failed InternalOpen, so InternalClose is
  // never called for a cursor that did not open.
  if (!FInternalOpenComplete) return;
  FInternalOpenComplete = false;
  InternalClose();
}

void TDataSet::InitFieldDefs() {
  // An open cursor can reread its definitions in place; a closed one is opened for the query and
  // closed again on both paths.
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    FFieldDefs->SetUpdated(true);
    return;
  }
  try {
    OpenCursor(true);
  } catch (...) {
    CloseCursor();
    throw;
  }
  CloseCursor();
}

void TDataSet::SetObjectView(bool Value) {
  CheckInactive();
  FObjectView = Value;
}

// --- The buffer ring ---------------------------------------------------------------

void TDataSet::AllocateBuffers() {
  // BufferCount record buffers plus one spare at the end; the temporary buffer is kept outside the
  // ring.
  FBuffers.assign(static_cast<std::size_t>(FBufferCount) + 1, nullptr);
  for (TRecordBuffer& buffer : FBuffers)
    buffer = AllocRecordBuffer();
  FTempBuffer = AllocRecordBuffer();
  ClearBuffers();
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& buffer : FBuffers)
    if (buffer) FreeRecordBuffer(buffer);
  FBuffers.clear();
  if (FTempBuffer) FreeRecordBuffer(FTempBuffer);
  FTempBuffer = nullptr;
  // The calc buffer is only forgotten here, not freed.
  FCalcBuffer = nullptr;
  ClearBuffers();
  // Set after ClearBuffers, which clears both flags; a closed dataset reports BOF and EOF.
  FBOF = FEOF = true;
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  // -1 makes the next SetCurrentRecord reposition the store's cursor.
  FCurrentRecord = -1;
  FBOF = FEOF = false;
}

TRecordBuffer TDataSet::Buffers(int Index) const {
  // at() raises std::out_of_range for an index outside the ring, spare included.
  return FBuffers.at(static_cast<std::size_t>(Index));
}

void TDataSet::SetActiveRecordIndex(int Index) {
  // Indices outside the records in use are ignored, which leaves the active record unchanged.
  if (Index >= 0 && Index < FRecordCount) FActiveRecord = Index;
}

void TDataSet::UpdateBufferCount() {
  if (ComponentState() & csDestroying) return;
  // The count is at least 1; links asking for 1 and 10 give 10.
  int count = 1;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks)
      count = std::max(count, link->BufferCount());
  SetBufferCount(count);
}

void TDataSet::SetBufferCount(int Value) {
  if (Value == FBufferCount) return;
  // While closed, only the number is stored; AllocateBuffers applies it at open.
  if (FBuffers.empty()) {
    FBufferCount = Value;
    return;
  }
  // Records beyond the new size leave from the end, unless that is where the active
  // record is; then from the front.
  while (FRecordCount > Value) {
    // For example, with 5 records, active 4 and a new count of 3, both passes drop buffer 0:
    // active becomes 2 and the last three records stay, so the active record is kept.
    int drop = FActiveRecord < FRecordCount - 1 ? FRecordCount - 1 : 0;
    std::rotate(FBuffers.begin() + drop, FBuffers.begin() + drop + 1, FBuffers.end());
    if (drop == 0) --FActiveRecord;
    --FRecordCount;
  }
  // Dropped buffers were rotated to the end, so they are the ones freed here; the spare is again
  // the buffer after the last record in use.
  while (static_cast<int>(FBuffers.size()) > Value + 1) {
    FreeRecordBuffer(FBuffers.back());
    FBuffers.pop_back();
  }
  while (static_cast<int>(FBuffers.size()) < Value + 1)
    FBuffers.push_back(AllocRecordBuffer());
  FBufferCount = Value;
  // Buffers have moved, so the cursor match is stale; a larger ring is then filled forward and, at
  // the end of the table, backward.
  CursorPosChanged();
  if (FRecordCount > 0) {
    GetNextRecords();
    GetPriorRecords();
  }
  DataEvent(deDataSetChange, 0);
}

void TDataSet::MoveCursorTo(int Index) {
  TRecordBuffer buffer = FBuffers[static_cast<std::size_t>(Index)];
  // A bfBOF or bfEOF buffer has no record to go to, so the cursor goes before the first or after
  // the last record.
  switch (GetBookmarkFlag(buffer)) {
  case bfCurrent:
  case bfInserted:
    InternalSetToRecord(buffer);
    break;
  case bfBOF:
    InternalFirst();
    break;
  case bfEOF:
    InternalLast();
    break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // A new record not posted yet stands before the record the cursor is on.
    if (GetBookmarkFlag(FBuffers[static_cast<std::size_t>(FRecordCount - 1)]) == bfInserted) mode = gmCurrent;
  }
  // The new record is read into the spare buffer.
  if (GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], mode, true) != grOK) {
    // A failed read may still have moved the store's cursor, so the match is forgotten.
    CursorPosChanged();
    return false;
  }
  if (FRecordCount < FBufferCount) {
    ++FRecordCount;
  } else {
    // For a full ring: BufferCount 3 holding A B C with active 1 (B) reads D into the spare;
    // rotating gives B C D with A as spare, and active becomes 0, which is still B.
    RotateForward();
    ++FRingShift;
    FActiveRecord = std::max(FActiveRecord - 1, 0);
  }
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  if (GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  // The spare moves to the front and the others shift up one place; with a full ring the last
  // record's buffer becomes the spare.
  std::rotate(FBuffers.begin(), FBuffers.begin() + FRecordCount, FBuffers.begin() + FRecordCount + 1);
  if (FRecordCount < FBufferCount) ++FRecordCount;
  --FRingShift;
  // The index follows the same record as it moves up, clamped to the last buffer when that record
  // has left the ring.
  FActiveRecord = std::min(FActiveRecord + 1, FRecordCount - 1);
  FCurrentRecord = 0;
  return true;
}

void TDataSet::GetNextRecords() {
  while (FRecordCount < FBufferCount && GetNextRecord()) {
  }
}

void TDataSet::GetPriorRecords() {
  while (FRecordCount < FBufferCount && GetPriorRecord()) {
  }
}

void TDataSet::ActivateBuffers() {
  ClearBuffers();
  InternalFirst();
  GetNextRecords();
  FBOF = true;
  // After the fill the dataset is at its first record; EOF too only when nothing was read.
  FEOF = FRecordCount == 0;
}

void TDataSet::Resync(TResyncMode Mode) {
  TRecordBuffer spare = FBuffers[static_cast<std::size_t>(FRecordCount)];
  if (Mode & rmExact) {
    CursorPosChanged();
    // With rmExact the record under the cursor must exist; the cursor match was forgotten first
    // because the caller has moved the store's cursor.
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError("Record not found", this);
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    FBOF = FEOF = true;
    DataEvent(deDataSetChange, 0);
    return;
  }
  // With BufferCount 10, rmCenter asks for 4 records before the found one; otherwise it asks for
  // as many as the active record had, so it keeps its row.
  int before = (Mode & rmCenter) ? (FBufferCount - 1) / 2 : std::min(FActiveRecord, FBufferCount - 1);
  // The record just read goes to the front and becomes the only record in use, with the cursor on
  // it.
  std::swap(FBuffers[0], FBuffers[static_cast<std::size_t>(FRecordCount)]);
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = FEOF = false;
  for (int i = 0; i < before && GetPriorRecord(); ++i) {
  }
  GetNextRecords();
  // GetPriorRecords only reads anything if the forward fill reached the end of the table before
  // the ring was full.
  GetPriorRecords();
  DataEvent(deDataSetChange, 0);
}

// --- Navigation --------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecords();
  } catch (...) {
    FBOF = true;
    // Even on failure the links are told, since the ring was already cleared.
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FBOF = true;
  FEOF = FRecordCount == 0;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecords();
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  // Last fills backwards, so the last record is in the last buffer in use, or in buffer 0 when the
  // dataset is empty.
  FActiveRecord = std::max(FRecordCount - 1, 0);
  FEOF = true;
  FBOF = FRecordCount == 0;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  DoBeforeScroll();
  if ((Distance > 0 && FEOF) || (Distance < 0 && FBOF) || Distance == 0) return 0;
  FBOF = FEOF = false;
  // Counts the ring rotations of this move for the scroll notification.
  FRingShift = 0;
  int moved = 0;
  try {
    for (; Distance > 0; --Distance, ++moved) {
      // Moves inside the ring first, and fetches only at its end. For example, MoveBy(3) from the
      // last buffer when just one record follows returns 1 and sets EOF.
      if (FActiveRecord < FRecordCount - 1) {
        ++FActiveRecord;
      } else if (GetNextRecord()) {
        FActiveRecord = FRecordCount - 1;
      } else {
        FEOF = true;
        break;
      }
    }
    for (; Distance < 0; ++Distance, --moved) {
      if (FActiveRecord > 0) {
        --FActiveRecord;
      } else if (GetPriorRecord()) {
        FActiveRecord = 0;
      } else {
        FBOF = true;
        break;
      }
    }
  } catch (...) {
    // The ring may have rotated part way, so links get a full change rather than a scroll.
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetScroll, FRingShift);
  DoAfterScroll();
  return moved;
}

int TDataSet::RecordCount() const {
  // The hooks are non-const virtuals, so the const getters cast constness away to call them.
  return const_cast<TDataSet*>(this)->GetRecordCount();
}

int TDataSet::RecNo() const {
  return const_cast<TDataSet*>(this)->GetRecNo();
}

// --- Bookmarks ---------------------------------------------------------------------

TDataSetBookmark TDataSet::GetBookmark() {
  // Returns an empty bookmark when the dataset is closed or empty, or when it has no bookmarks
  // because BookmarkSize is 0.
  if (!FActive || FRecordCount == 0 || FBookmarkSize == 0) return {};
  // Returns an empty bookmark for a new record not yet posted, whose flag is bfInserted or bfEOF.
  if (GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return {};
  TDataSetBookmark bookmark(static_cast<std::size_t>(FBookmarkSize));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TDataSetBookmark& Bookmark) {
  // An empty bookmark is ignored: nothing is posted and no scroll events fire.
  if (Bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(Bookmark.data());
  // Raises "Record not found" if the bookmarked record is gone; otherwise the ring is centred on
  // it.
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

// --- Searching and blobs -----------------------------------------------------------

bool TDataSet::Locate(const std::string&, const Variant&, TLocateOptions) {
  return false;
}

Variant TDataSet::Lookup(const std::string&, const Variant&, const std::string&) {
  return Null();
}

void TDataSet::SetFiltered(bool Value) {
  FFiltered = Value;
}

void TDataSet::SetFilterText(const std::string& Value) {
  FFilterText = Value;
}

void TDataSet::SetFilterOptions(TFilterOptions Value) {
  FFilterOptions = Value;
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value) {
  FOnFilterRecord = Value;
}

bool TDataSet::FindRecord(bool, bool) {
  FFound = false;
  return false;
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode) {
  // DatabaseError never returns, so no stream value is needed.
  DatabaseError(Format("Field '%s' cannot be read as a stream", Field->DisplayName().c_str()), this);
}

void TDataSet::InternalHandleException() {
  // current_exception is empty outside a catch handler, so this is only meaningful while an
  // exception is being handled.
  HandleException(std::current_exception());
}

// --- States and notifications ------------------------------------------------------

void TDataSet::SetState(TDataSetState Value) {
  // Re-entering the same state neither notifies nor forgets the record's changes.
  if (FState == Value) return;
  FState = Value;
  ForgetRecordChanges();
  DataEvent(deUpdateState, 0);
}

void TDataSet::ForgetRecordChanges() {
  FModified = false;
  // Every change of state asks; the blob fields are visited only when one was written.
  if (!FBlobsModified) return;
  FBlobsModified = false;
  for (TField* Field : FFields)
    if (Field->IsBlob()) static_cast<TBlobField*>(Field)->SetModified(false);
}

TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  TDataSetState saved = FState;
  FState = Value;
  // Nested temporary states are counted; NotifySources sends nothing while the depth is above 0.
  ++FTempStateDepth;
  return saved;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  --FTempStateDepth;
}

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    // Only the outermost call records the state, so EnableControls can tell whether it changed
    // over the whole span.
    FDisableState = FState;
    FEventsPending = false;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  // Extra calls are ignored, so the count never goes below 0.
  if (FDisableCount == 0) return;
  // Nothing is sent until the outermost call, and only if some notification was held back.
  if (--FDisableCount > 0 || !FEventsPending) return;
  FEventsPending = false;
  if (FDisableState != FState) NotifySources(deUpdateState, 0);
  if (FState != dsInactive) NotifySources(deDataSetChange, 0);
}

void TDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
  // For deFieldChange, Info carries the TField pointer. The field's own work runs even while
  // controls are disabled; only the sending is held back.
  if (Event == deFieldChange) FieldChanged(reinterpret_cast<TField*>(Info));
  NotifySources(Event, Info);
}

void TDataSet::FieldChanged(TField* Field) {
  // Only data and internal calculated fields mark the record modified; calculated and lookup
  // fields do not.
  if (Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc) FModified = true;
  if (FAutoCalcFields && (FState == dsEdit || FState == dsInsert)) GetCalcFields(ActiveBuffer());
  Field->Change();
}

void TDataSet::SendToSources(TDataEvent Event, std::intptr_t Info) {
  // A copy, so that a source may leave while it is told.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    source->DataEvent(Event, Info);
}

void TDataSet::AddDataSource(TDataSource* Source) {
  FDataSources.push_back(Source);
  // A new source's links may ask for more buffers.
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
  // Removes every entry for Source, then recomputes the count without its links.
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), Source), FDataSources.end());
  UpdateBufferCount();
}

void TDataSet::SetDataSetField(TDataSetField* Value) {
  if (Value == FDataSetField) return;
  // The old field is detached before the new one is attached; setting the same field again does
  // nothing.
  if (FDataSetField) FDataSetField->SetNestedDataSet(nullptr);
  FDataSetField = Value;
  if (Value) Value->SetNestedDataSet(this);
}

// --- Events ------------------------------------------------------------------------

namespace {
void Fire(const TDataSetNotifyEvent& Event, TDataSet* DataSet) {
  // An unassigned handler is skipped.
  if (Event) Event(DataSet);
}
} // namespace

void TDataSet::DoBeforeOpen() {
  // Each Do step is virtual so that a descendant can add work around the event, and by default it
  // only fires the handler.
  Fire(BeforeOpen, this);
}
void TDataSet::DoAfterOpen() {
  Fire(AfterOpen, this);
}
void TDataSet::DoBeforeClose() {
  Fire(BeforeClose, this);
}
void TDataSet::DoAfterClose() {
  Fire(AfterClose, this);
}
void TDataSet::DoBeforeInsert() {
  Fire(BeforeInsert, this);
}
void TDataSet::DoAfterInsert() {
  Fire(AfterInsert, this);
}
void TDataSet::DoBeforeEdit() {
  Fire(BeforeEdit, this);
}
void TDataSet::DoAfterEdit() {
  Fire(AfterEdit, this);
}
void TDataSet::DoBeforePost() {
  Fire(BeforePost, this);
}
void TDataSet::DoAfterPost() {
  Fire(AfterPost, this);
}
void TDataSet::DoBeforeCancel() {
  Fire(BeforeCancel, this);
}
void TDataSet::DoAfterCancel() {
  Fire(AfterCancel, this);
}
void TDataSet::DoBeforeDelete() {
  Fire(BeforeDelete, this);
}
void TDataSet::DoAfterDelete() {
  Fire(AfterDelete, this);
}
void TDataSet::DoBeforeScroll() {
  Fire(BeforeScroll, this);
}
void TDataSet::DoAfterScroll() {
  Fire(AfterScroll, this);
}
void TDataSet::DoBeforeRefresh() {
  Fire(BeforeRefresh, this);
}
void TDataSet::DoAfterRefresh() {
  Fire(AfterRefresh, this);
}
void TDataSet::DoOnCalcFields() {
  Fire(OnCalcFields, this);
}
void TDataSet::DoOnNewRecord() {
  Fire(OnNewRecord, this);
}
