// Filters of the dataset over the record store: the filter text goes to the record
// store's expression filter, the framework's filter event to its filter function;
// FindFirst and its kin search with the filters on even when Filtered is off.

#include "dataaccess/core/MemDS.h"

#include "framework/base/SysUtils.h"

// The text goes first: when it does not parse, nothing is installed, so that no
// filter hides records while Filtered stays off.
void TMemDataSet::ActivateFilters() {
  DeactivateFilters();
  if (!Trim(Filter()).empty()) FData->SetFilterText(Filter());
  if (OnFilterRecord()) FData->FilterFunc = [this](void* RecBuf) { return RecordFilter(RecBuf); };
}

void TMemDataSet::DeactivateFilters() {
  FData->FilterFunc = nullptr;
  FData->SetFilterText("");
}

bool TMemDataSet::RecordFilter(void* RecBuf) {
  TDataSetState Saved = SetTempState(dsFilter);
  FFilterBuffer = static_cast<TRecordBuffer>(RecBuf);
  bool Accept = true;
  try {
    OnFilterRecord()(this, Accept);
  } catch (...) {
    RestoreState(Saved);
    throw;
  }
  RestoreState(Saved);
  return Accept;
}

void TMemDataSet::BeginFilterChange() {
  if (!Active()) return;
  CheckBrowseMode();
  UpdateCursorPos();
}

void TMemDataSet::EndFilterChange(bool Scroll) {
  FData->FilterUpdated();
  Resync(0);
  if (Scroll) DoAfterScroll();
}

void TMemDataSet::SetFiltered(bool Value) {
  BeginFilterChange();
  if (Value == Filtered()) return;
  if (Value)
    ActivateFilters();
  else
    DeactivateFilters();
  TDataSet::SetFiltered(Value);
  if (Active()) EndFilterChange(true);
}

void TMemDataSet::SetFilterText(const std::string& Value) {
  BeginFilterChange();
  if (Value == Filter()) return;
  // Passed on first: a text that does not parse raises and changes nothing. A blank
  // text removes the expression the store still holds.
  if (Filtered()) FData->SetFilterText(Trim(Value).empty() ? std::string() : Value);
  TDataSet::SetFilterText(Value);
  if (Active() && Filtered()) EndFilterChange(true);
}

void TMemDataSet::SetFilterOptions(TFilterOptions Value) {
  BeginFilterChange();
  if (Value == FilterOptions()) return;
  FData->FilterCaseInsensitive = (Value & foCaseInsensitive) != 0;
  FData->FilterNoPartialCompare = (Value & foNoPartialCompare) != 0;
  TDataSet::SetFilterOptions(Value);
  if (Active() && Filtered()) EndFilterChange(true);
}

void TMemDataSet::SetOnFilterRecord(const TFilterRecordEvent& Value) {
  BeginFilterChange();
  TDataSet::SetOnFilterRecord(Value);
  if (Filtered() && Value)
    FData->FilterFunc = [this](void* RecBuf) { return RecordFilter(RecBuf); };
  else
    FData->FilterFunc = nullptr;
  if (Active()) EndFilterChange(false);
}

bool TMemDataSet::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  return StoreCall([&] {
    UpdateCursorPos();
    bool ActivatedForSearch = !Filtered();
    if (ActivatedForSearch) ActivateFilters();
    try {
      if (GoForward) {
        if (Restart) FData->SetToBegin();
        FData->GetNextRecord(nullptr);
      } else {
        if (Restart) FData->SetToEnd();
        FData->GetPriorRecord(nullptr);
      }
    } catch (...) {
      if (ActivatedForSearch) DeactivateFilters();
      CursorPosChanged();
      throw;
    }
    if (ActivatedForSearch) DeactivateFilters();
    if (FData->GetBOF() || FData->GetEOF()) {
      CursorPosChanged();
      return false;
    }
    Resync(rmExact);
    SetFound(true);
    DoAfterScroll();
    return true;
  });
}
