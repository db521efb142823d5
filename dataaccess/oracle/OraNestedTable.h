#pragma once
// TOraNestedTable: the dataset that shows the value of one object column of a
// master dataset as rows: the elements of a nested table, through a TTableData
// over the column's TOraNestTable, or the one object a REF points to, through
// a TRefData over its TOraRef (OraObjectsData.h). Its DataSetField is the
// master's TOraDataSetField or TOraReferenceField; a table or a REF may also be
// attached directly, with no master. The object is the master record's own
// (reference counted), not a copy.
//
// Following the master. Opening takes the object of the master's current
// record (the master is opened first when it is closed; while the master is
// being edited or inserted, the record being edited). When the master scrolls
// (deParentScroll) the new record's object is attached: another collection
// closes the dataset and opens it again over the new one; another REF is read
// again in place. A master without a current record gives no object: a nested
// table then has no fields, a REF dataset cannot open ("Reference is not
// defined"). Closing, and clearing or changing DataSetField, let the object
// go: a table or REF attached directly is attached again before a reopen.
//
// Writing through the master. A post or a delete here changes the collection
// in the master's record at once. So that the master writes it back, a post
// here (and a delete, before it changes the collection) puts the master into
// edit mode and marks its field changed; posting the master then writes the
// collection with the master's update statement. An insert under a master
// that is being inserted posts the master first, so that its row exists. The
// object of a REF field cannot be changed here.
//
// Taking changes back. Since a change here reaches the collection before the
// master edits, the master's own copy of the record made when it goes into
// edit mode already holds it. So a change that begins while a TOraDataSet
// master browses first copies the collection as the record holds it; when the
// change puts the master into edit mode, the copy goes to the master
// (TOraDataSet::KeepNestedBase), which gives it back to the record on a
// cancel. A change that begins while the master already edits needs no copy:
// the master's copy from its edit is the collection as it was. After a cancel
// the master's record holds that copy, not the object shown here, so the
// master has its nested datasets drop a change still pending and attach the
// record's object again. A master that cannot go into edit mode (its row
// locked or changed by another user) could never write the change: the
// collection gets the copy's values back and the error passes on. A
// TOraDataSet master goes into edit mode through EditForNestedChange, so that
// a lock or refresh on its edit compares its row rather than reading it over
// the change.
//
// Field numbers. When the record store's first field holds the element's (or
// the REF's) object itself, that field is hidden and the fields shown are its
// attributes, from the store's field 2 on: FieldNoOfs is the store's number of
// the first field shown.
//
// Cached updates are refused: the changes are in the master's record as soon
// as they are posted, and the master's cached updates, when it has them, keep
// them from the database until it applies them.

#include "dataaccess/core/MemDS.h"

#include <cstdint>

class TOraNestTable;
class TOraObject;
class TOraRef;

class TOraNestedTable : public TMemDataSet {
public:
  explicit TOraNestedTable(TComponent* AOwner);
  // Closes with this class's CloseCursor, which the base destructor no
  // longer reaches, so that the master's object is let go.
  ~TOraNestedTable() override;

  // The attached objects; null when the record store is of the other kind.
  TOraNestTable* GetTable() const;
  TOraRef* GetRef() const;
  // Another table: the dataset closes, a REF's store gives way to a
  // TTableData, the table is attached and the dataset reopens when it was
  // open. The same table again, on a dataset without DataSetField, re-reads
  // the rows.
  void SetTable(TOraNestTable* Value);
  // Another REF: unless a REF is given to a REF's store, the dataset closes
  // and gets a new TRefData; the REF is attached and, when the dataset is
  // open, its object read again.
  void SetRef(TOraRef* Value);

  int FieldNoOfs() const { return FFieldNoOfs; }

  // A change closes the dataset and lets the object of the old field go.
  void SetDataSetField(TDataSetField* Value) override;
  // On deParentScroll the object of the master's new current record is
  // attached before the event goes on.
  void DataEvent(TDataEvent Event, std::intptr_t Info) override;
  // "Nested datasets do not support cached updates" for True.
  void SetCachedUpdates(bool Value) override;

protected:
  void CreateIRecordSet() override;
  void CreateFieldDefs() override;
  // "Missing DataSetField property" with neither a field nor an object.
  void OpenCursor(bool InfoQuery) override;
  void CloseCursor() override;
  // True without DataSetField; false for a REF field, and while no collection
  // is attached (the master has no current record); else the master's answer.
  bool GetCanModify() override;
  void DoAfterPost() override;
  void DoBeforeDelete() override;
  void DoBeforeInsert() override;
  void DoBeforeEdit() override;
  // A change cancelled here never reached the master: its copy goes.
  void DoAfterCancel() override;

private:
  TDataSet* Master() const;
  // The internal data type of the master field's column; dtUnknown when the
  // master keeps no such column.
  std::uint16_t MasterDataType() const;
  // The object of the master field in the master's active record; null
  // without one. "Type of field must be Object" for a field of another kind.
  TOraObject* MasterObject() const;
  void AttachMasterObject();
  // Puts the master into edit mode, hands it the copy of the collection
  // taken before the change, and marks its field changed.
  void EditMaster();
  // Before a change of the collection: a copy of it as the master's record
  // holds it, when the master is a TOraDataSet that browses.
  void CopyMasterBase();
  void ReleaseMasterBase();
  // Gives the collection the values of the copy CopyMasterBase took.
  void TakeChangeBack();
  // The store lets its table or REF go.
  void Detach();

  int FFieldNoOfs = 1;
  // The copy CopyMasterBase took for the change under way, one reference.
  TOraObject* FMasterBase = nullptr;
};
