/*
 * Keeps data links in step with a dataset through a data source. The dataset calls DataEvent on
 * its sources; a source rereads the state on deUpdateState, drops every other event while
 * inactive, forwards the rest to its links and then fires OnDataChange or OnUpdateData. Each link
 * maps events onto its virtual hooks and keeps a window of FBufferCount buffer indexes, from
 * FFirstRecord, around the active record. Adding or removing links, or changing a link's buffer
 * count, makes the dataset recompute its buffer count. Link lists are copied before each walk, so
 * handlers may add or remove links meanwhile.
 */
#include "framework/data/DataSource.h"

#include "framework/data/DataSet.h"

#include <algorithm>

// --- TDataSource ------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  Destroying();
  // Links are detached first, so each sees dsInactive and none calls RemoveDataLink on this source
  // later; UpdateState skips OnStateChange while csDestroying is set.
  std::vector<TDataLink*> links = FDataLinks;
  FDataLinks.clear();
  for (TDataLink* link : links) {
    link->FDataSource = nullptr;
    link->UpdateState();
  }
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) FDataSet->RemoveDataSource(this);
  FDataSet = Value;
  if (Value) Value->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateState();
}

void TDataSource::Edit() {
  // dsBrowse can only come from a dataset, since UpdateState gives dsInactive without one.
  if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* DataSet) const {
  // A chain of masters is short; the bound only guards against a cycle made before
  // anyone checked.
  const TDataSource* source = this;
  // Follows master sources for up to 1000 steps and stops once no source or no dataset remains.
  for (int depth = 0; source && source->FDataSet && depth < 1000; ++depth) {
    if (source->FDataSet == DataSet) return true;
    source = source->FDataSet->GetDataSource();
  }
  return false;
}

void TDataSource::UpdateState() {
  TDataSetState state = FDataSet && FEnabled ? FDataSet->State() : dsInactive;
  bool changed = state != FState;
  FState = state;
  std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* link : links)
    link->UpdateState();
  // A source going away tells its links, but no longer its own handlers.
  if (changed && OnStateChange && !(ComponentState() & csDestroying)) OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent Event, std::intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  // Events other than deUpdateState are dropped while inactive, both for links and for this
  // source's handlers.
  if (FState == dsInactive) return;
  NotifyLinks(Event, Info);
  switch (Event) {
  case deFieldChange:
  case deRecordChange:
    // For field and record changes Info carries the changed field, or null for the whole record.
    if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
    break;
  case deDataSetChange:
  case deDataSetScroll:
  case deLayoutChange:
    if (OnDataChange) OnDataChange(this, nullptr);
    break;
  case deUpdateRecord:
    if (OnUpdateData) OnUpdateData(this);
    break;
  default:
    break;
  }
}

void TDataSource::NotifyLinks(TDataEvent Event, std::intptr_t Info) {
  std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* link : links)
    link->DataEvent(Event, Info);
}

void TDataSource::AddDataLink(TDataLink* Link) {
  FDataLinks.push_back(Link);
  // The dataset resizes its ring to suit the links it now has.
  if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), Link), FDataLinks.end());
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// --- TDataLink --------------------------------------------------------------------

TDataLink::~TDataLink() {
  // Leaving the source keeps it from calling this link after destruction.
  if (FDataSource) FDataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = Value;
  if (Value) Value->AddDataLink(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

bool TDataLink::Edit() {
  if (FDataSource && !FEditing) FDataSource->Edit();
  return FEditing;
}

void TDataLink::SetBufferCount(int Value) {
  // Values below 1 are ignored.
  if (Value < 1 || Value == FBufferCount) return;
  FBufferCount = Value;
  if (TDataSet* dataSet = DataSet()) dataSet->UpdateBufferCount();
  if (FActive) UpdateRange(0);
}

int TDataLink::ActiveRecord() const {
  // Buffer index minus the window start: active record 7 with FFirstRecord 5 gives 2.
  return FActive ? DataSet()->ActiveRecord() - FFirstRecord : 0;
}

void TDataLink::SetActiveRecord(int Value) {
  if (FActive) DataSet()->SetActiveRecordIndex(Value + FFirstRecord);
}

int TDataLink::RecordCount() const {
  if (!FActive) return 0;
  // Buffered records from the window start, clamped to 0..BufferCount: 8 buffered, start 5 and
  // BufferCount 10 give 3.
  return std::clamp(DataSet()->BufferedRecords() - FFirstRecord, 0, FBufferCount);
}

void TDataLink::UpdateRecord() {
  // FUpdating blocks RecordChanged while UpdateData writes into fields, so the control is not
  // refreshed from its own edit; it is reset on exceptions too.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::UpdateState() {
  TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
  SetActive(state != dsInactive);
  SetEditing(state == dsEdit || state == dsInsert);
}

void TDataLink::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  // Every switch restarts the window at buffer 0.
  FFirstRecord = 0;
  if (Value) UpdateRange(0);
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (Value == FEditing) return;
  FEditing = Value;
  EditingChanged();
}

int TDataLink::UpdateRange(int RingShift) {
  TDataSet* dataSet = DataSet();
  // With FFirstRecord 2, RingShift 1, FBufferCount 3, active 5 and 10 buffered, moved is 1, first
  // becomes 3 to include the active record, and the result is 2.
  int moved = FFirstRecord - RingShift; // where the window's first record is now
  int first = moved;
  int active = dataSet->ActiveRecord();
  if (active < first) first = active;
  if (active >= first + FBufferCount) first = active - FBufferCount + 1;
  if (first + FBufferCount > dataSet->BufferedRecords()) first = dataSet->BufferedRecords() - FBufferCount;
  // With fewer buffered records than the window holds, first goes negative and is clamped to 0.
  FFirstRecord = std::max(first, 0);
  return FFirstRecord - moved;
}

void TDataLink::DataEvent(TDataEvent Event, std::intptr_t Info) {
  switch (Event) {
  case deFieldChange:
  case deRecordChange:
    if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
    break;
  case deDataSetChange:
    UpdateRange(0);
    DataSetChanged();
    break;
  case deLayoutChange:
    UpdateRange(0);
    LayoutChanged();
    break;
  case deDataSetScroll:
    // For a scroll, Info carries how many places the ring rotated.
    DataSetScrolled(UpdateRange(static_cast<int>(Info)));
    break;
  case deUpdateRecord:
    UpdateRecord();
    break;
  case deCheckBrowseMode:
    CheckBrowseMode();
    break;
  case deFocusControl:
    FocusControl(reinterpret_cast<TField*>(Info));
    break;
  default:
    break;
  }
}
