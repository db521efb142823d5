// Changing records: edit, insert, append, post, cancel, delete and refresh.

#include "framework/data/DataSet.h"

#include "framework/base/SysUtils.h"

#include <algorithm>

// Moves a dataset between browse, edit and insert states and writes or drops record changes. Edit,
// Insert and Append check browse mode and modifiability, fire the Before events, let the Internal*
// hooks act, then set the state and notify links through DataEvent. Post, Cancel and Delete return
// to dsBrowse and call Resync(0) to refill the buffer ring from the cursor. Steps that can fail in
// storage run through CheckOperation, whose error handler may retry them. Insert and AddRecord
// rotate FBuffers so that the spare buffer at index FRecordCount takes the active slot.
// CheckCanModify raises a database error when CanModify is false.
void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
}

// Prepares a fresh record: subclass initialisation, a cleared calculated area and the bfInserted
// flag; Insert and Append then set bfBOF, bfEOF or a bookmark on it.
void TDataSet::InitRecord(TRecordBuffer Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
}

// Runs Operation after syncing the cursor; on EDatabaseError the handler picks an action,
// defaulting to daFail, which rethrows. daAbort calls Abort; any other action goes round the loop
// and runs the operation again, so the handler decides when retrying ends.
void TDataSet::CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*Operation)();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (ErrorEvent) ErrorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

// UpdateRecord first pulls the controls' pending values into fields, so that FModified reflects
// them; an untouched record is cancelled rather than posted.
void TDataSet::EndEditForBrowse() {
  UpdateRecord();
  if (FModified)
    Post();
  else
    Cancel();
}

// dsSetKey is accepted too; deUpdateRecord reaches each link, which writes its control's pending
// value into its field.
void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
    DatabaseError("Dataset not in edit or insert mode", this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Edit() {
  // Already editing or inserting: nothing happens and no Before or After events fire.
  if (FState == dsEdit || FState == dsInsert) return;
  CheckBrowseMode();
  // An empty dataset has no record to edit, so Edit becomes Insert.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

// Shared start of Insert, Append and AddRecord; DoBeforeScroll fires because the active record
// will change.
void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  // If OnNewRecord throws, the new record is dropped and the ring is refilled, so the dataset is
  // back in browse state before the exception goes on.
  try {
    DoOnNewRecord();
  } catch (...) {
    InternalCancel();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  // Cleared after OnNewRecord so that defaults set there do not count as changes; EndEditForBrowse
  // then cancels an untouched new record.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // The new record takes the active place; it remembers the record it stands before,
  // so that the cursor can be put there when the record is posted.
  bool empty = FRecordCount == 0;
  TDataSetBookmark before(static_cast<std::size_t>(FBookmarkSize));
  if (!empty) {
    UpdateCursorPos();
    GetBookmarkData(ActiveBuffer(), before.data());
  }
  // Moves the spare buffer into the active slot and shifts the rest down: FActiveRecord 1 and
  // FRecordCount 3 turn [A,B,C,S] into [A,S,B,C].
  std::rotate(FBuffers.begin() + FActiveRecord, FBuffers.begin() + FRecordCount,
              FBuffers.begin() + FRecordCount + 1);
  // With a full ring the count stays the same, so the record pushed into the spare slot drops out
  // of view.
  if (FRecordCount < FBufferCount) ++FRecordCount;
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (empty)
    SetBookmarkFlag(buffer, bfBOF);
  else
    SetBookmarkData(buffer, before.data());
  FCurrentRecord = FActiveRecord;
  FBOF = FEOF = false;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  // The ring is emptied and restarted with only the new record; GetPriorRecords fills the records
  // before it, and the new record is taken as the last buffered one.
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  GetPriorRecords();
  FActiveRecord = FRecordCount - 1;
  FEOF = true;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::CheckRequiredFields() {
  // Only required, writable, non-server-assigned data fields that are null fail; the first such
  // field gets focus and raises, so later fields go unchecked.
  for (TField* field : FFields) {
    if (!field->Required() || field->ReadOnly() || field->AssignedByServer() || field->FieldKind() != fkData ||
        !field->IsNull())
      continue;
    field->FocusControl();
    DatabaseError(Format("Field '%s' must have a value", field->DisplayName().c_str()));
  }
}

void TDataSet::Post() {
  UpdateRecord();
  // UpdateRecord has already rejected every other state, so this makes Post a no-op in dsSetKey.
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  CheckRequiredFields();
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  // Reached only when InternalPost succeeded; on failure the dataset stays in edit or insert
  // state.
  SetState(dsBrowse);
  Resync(0);
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync(0);
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  // A record that was never posted is cancelled instead, without delete events.
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError("Cannot perform this operation on an empty dataset", this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync(0);
  DoAfterDelete();
  DoAfterScroll();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  DoAfterRefresh();
}

void TDataSet::AddRecord(const std::vector<Variant>& Values, bool Append) {
  BeginInsertAppend();
  // An insert goes before the active record, so the cursor must stand on it; an append does not
  // depend on it.
  if (!Append) UpdateCursorPos();
  DisableControls();
  try {
    // The spare buffer stands in the active place while the fields are set, and goes
    // back afterwards: the ring is refilled from the cursor anyway.
    auto first = FBuffers.begin() + FActiveRecord;
    auto spare = FBuffers.begin() + FRecordCount;
    // Same swap as Insert: [A,B,C,S] with first at index 1 becomes [A,S,B,C].
    std::rotate(first, spare, spare + 1);
    TRecordBuffer buffer = ActiveBuffer();
    try {
      InitRecord(buffer);
      // Assigned directly, not through SetState, so no state change is announced for this short
      // insert.
      FState = dsInsert;
      DoOnNewRecord();
      // Values map to fields by position; empty variants are skipped, and values past the field
      // count are ignored.
      for (std::size_t i = 0; i < Values.size() && i < static_cast<std::size_t>(FFields.Count()); ++i)
        if (!Values[i].IsEmpty()) FFields[static_cast<int>(i)]->SetValue(Values[i]);
      DoBeforePost();
      CheckRequiredFields();
      InternalAddRecord(buffer, Append);
    } catch (...) {
      // A dataset closed on the way (its connection was lost) has no buffers
      // left to put back and must stay inactive.
      if (FActive) {
        // Reverses the swap, [A,S,B,C] back to [A,B,C,S], returning the spare buffer to index
        // FRecordCount.
        std::rotate(first, first + 1, spare + 1);
        FState = dsBrowse;
        ForgetRecordChanges();
      }
      throw;
    }
    std::rotate(first, first + 1, spare + 1);
    FState = dsBrowse;
    ForgetRecordChanges();
    CursorPosChanged();
    // An append moves to the end; an insert rebuilds the ring around the cursor.
    if (Append)
      Last();
    else
      Resync(0);
    DoAfterPost();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}
