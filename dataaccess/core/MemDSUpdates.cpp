// Database writes of the dataset over the record store: the perform operations the
// record store calls back, and cached updates with their events.

#include "dataaccess/core/MemDS.h"

void TMemDataSet::KeepModified(const std::function<void()>& Action) {
  bool WasModified = Modified();
  try {
    Action();
  } catch (...) {
    SetModified(WasModified);
    throw;
  }
  SetModified(WasModified);
}

// --- Perform operations ---------------------------------------------------------------

void TMemDataSet::PerformPost() {
  if (State() == dsEdit)
    DoPerformUpdate();
  else
    DoPerformAppend();
}

bool TMemDataSet::PerformAppend() {
  return true;
}

bool TMemDataSet::PerformDelete() {
  return true;
}

bool TMemDataSet::PerformUpdate() {
  return true;
}

void TMemDataSet::DoPerformAppend() {
  KeepModified([this] {
    if (!FLocalUpdate) PerformAppend();
  });
}

void TMemDataSet::DoPerformDelete() {
  KeepModified([this] {
    if (!FLocalUpdate) PerformDelete();
  });
}

void TMemDataSet::DoPerformUpdate() {
  KeepModified([this] {
    if (!FLocalUpdate) PerformUpdate();
  });
}

void TMemDataSet::DoApplyRecord(TUpdateKind UpdateKind, TUpdateAction& Action) {
  Action = uaFail;
  KeepModified([&] {
    try {
      if (OnUpdateRecord) {
        OnUpdateRecord(this, UpdateKind, Action);
        if (Action == uaAbort) Abort();
        return;
      }
      bool Handled = FLocalUpdate;
      if (!FLocalUpdate) switch (UpdateKind) {
        case ukModify:
          Handled = PerformUpdate();
          break;
        case ukInsert:
          Handled = PerformAppend();
          break;
        case ukDelete:
          Handled = PerformDelete();
          break;
        }
      if (Handled) Action = uaApplied;
    } catch (EDatabaseError& E) {
      if (!OnUpdateError) throw;
      OnUpdateError(this, E, UpdateKind, Action);
      if (Action == uaFail) throw;
      if (Action == uaAbort) Abort();
    }
  });
  // A handler closed the dataset, or the connection was lost and the error
  // handled: the records left have nowhere to go.
  if (FClosePending) Abort();
}

// --- Cached updates -------------------------------------------------------------------

void TMemDataSet::SetCachedUpdates(bool Value) {
  if (Active()) {
    CheckBrowseMode();
    UpdateCursorPos();
  }
  FCachedUpdates = Value;
  if (FData) FData->SetCachedUpdates(Value);
  // Switching off reverts the pending changes: the buffers must show that.
  if (Active()) Resync(0);
}

void TMemDataSet::ApplyUpdates() {
  CheckActive();
  if (State() != dsBrowse) Post();
  if (!FCachedUpdates) DatabaseError("Not in cached update mode", this);
  StoreCall([&] {
    UpdateCursorPos();
    FNewValuesBuffer = AllocRecordBuffer();
    FOldValuesCacheBuffer = AllocRecordBuffer();
    FData->SetCacheRecBuf(FNewValuesBuffer, FOldValuesCacheBuffer);
    FApplying = true;
    SetRecordsInPlace(false); // browsing shows the values being applied
    auto EndApplying = [this] {
      FApplying = false;
      SetRecordsInPlace(FFieldsPlaced);
      FData->SetCacheRecBuf(nullptr, nullptr);
      FreeRecordBuffer(FNewValuesBuffer);
      FreeRecordBuffer(FOldValuesCacheBuffer);
    };
    try {
      FData->ApplyUpdates();
    } catch (...) {
      EndApplying();
      // What was applied before the error stays applied; show it, unless the
      // dataset is about to close.
      if (!FClosePending) Resync(0);
      throw;
    }
    EndApplying();
    Resync(0);
  });
}

void TMemDataSet::CancelUpdates() {
  CheckActive();
  Cancel();
  if (!FCachedUpdates) DatabaseError("Not in cached update mode", this);
  UpdateCursorPos();
  FData->CancelUpdates();
  Resync(0);
}

TUpdateStatus TMemDataSet::UpdateStatus() {
  if (!FCachedUpdates || !Active() || IsEmpty()) return usUnmodified;
  TRecordBuffer Buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  return GetRecInfo(Buffer).UpdateStatus;
}
