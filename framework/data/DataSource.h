#pragma once
// Data sources and data links: how controls and other datasets follow a dataset.
//
// A TDataSource connects one dataset to any number of TDataLink objects. The dataset
// sends every notification (TDataEvent) to its data sources, which pass it to their
// links and fire their own OnStateChange / OnDataChange / OnUpdateData. A link sees
// the dataset through a window of BufferCount consecutive records of the dataset's
// buffer ring (DataSet.h); asking for more buffers makes the dataset keep more.

#include "framework/base/Component.h"
#include "framework/data/FieldTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

class TDataSet;
class TDataLink;
class TField;

using TDataChangeEvent = std::function<void(TPersistent* Sender, TField* Field)>;

class TDataSource : public TComponent {
public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  // When off, links see an inactive dataset.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Controls may switch the dataset to edit mode when the user types.
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  // The dataset's state, dsInactive without an enabled dataset.
  TDataSetState State() const { return FState; }
  // Edit on the dataset when AutoEdit and it is in browse state.
  void Edit();
  // True when DataSet is this source's dataset or, through masters, feeds it.
  bool IsLinkedTo(TDataSet* DataSet) const;

  int DataLinkCount() const { return static_cast<int>(FDataLinks.size()); }
  TDataLink* DataLinks(int Index) const { return FDataLinks.at(static_cast<std::size_t>(Index)); }

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent Event, std::intptr_t Info);
  void NotifyLinks(TDataEvent Event, std::intptr_t Info);
  void UpdateState();
  void AddDataLink(TDataLink* Link);
  void RemoveDataLink(TDataLink* Link);

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

class TDataLink : public TPersistent {
public:
  TDataLink() = default;
  ~TDataLink() override;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  // The source's dataset; null without one.
  TDataSet* DataSet() const;
  // True while the source is enabled and its dataset open.
  bool Active() const { return FActive; }
  // True while the dataset is in edit or insert state.
  bool Editing() const { return FEditing; }
  // Switches the dataset to edit mode when the source allows it; returns Editing.
  bool Edit();

  // Records of the window; 1 by default.
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  // The index of the dataset's active record within the window.
  int ActiveRecord() const;
  void SetActiveRecord(int Value);
  // Records actually in the window (fewer near a small dataset's end).
  int RecordCount() const;
  // Posts a pending change of this link before the dataset moves.
  void UpdateRecord();

protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // The window moved Distance records (toward the end when positive).
  virtual void DataSetScrolled(int Distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* Field) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  // The record (Field null) or one field of it changed.
  virtual void RecordChanged(TField* Field) {}
  // The control writes its pending text into its field.
  virtual void UpdateData() {}

private:
  friend class TDataSource;

  void DataEvent(TDataEvent Event, std::intptr_t Info);
  void UpdateState();
  void SetActive(bool Value);
  void SetEditing(bool Value);
  // Keeps the window on the active record after the ring rotated RingShift places;
  // returns how far the window moved.
  int UpdateRange(int RingShift);

  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FUpdating = false;
  int FBufferCount = 1;
  int FFirstRecord = 0; // the dataset's buffer index of the window's first record
};

// A link that drives a detail dataset from its master's records.
class TDetailDataLink : public TDataLink {
public:
  virtual TDataSet* GetDetailDataSet() { return nullptr; }
  TDataSet* DetailDataSet() { return GetDetailDataSet(); }
};
