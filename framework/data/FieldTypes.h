#pragma once
// The vocabulary of the dataset layer: field types and kinds, dataset states,
// the notifications a dataset sends to its data sources, the answers of the
// record-fetch hook, and the small option sets of locate, filters and blob
// streams. Option sets are bit masks, one bit per named member.

#include <cstdint>
#include <vector>

// The type of a field's value. The numbering is fixed: drivers keep tables indexed
// by it and may allocate their own types from ftFieldTypeCount upwards.
enum TFieldType : int {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftBlob,
  ftMemo,
  ftCursor,
  ftFixedChar,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftGuid,
  ftFieldTypeCount, // first code free for a driver's own types
};

// Blob fields tell their flavour (binary, text, a server LOB) by a field type.
using TBlobType = TFieldType;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// dsInactive: closed. dsBrowse: open, no pending change. dsEdit / dsInsert: the
// active buffer holds a change of an existing record / a new record. The others are
// temporary states a dataset enters while it evaluates something on a buffer other
// than the active one (see DataSet.h). dsOpening: between the start of Open and the
// first fetch.
enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

// What a dataset tells its data sources and links. The numbers are fixed: drivers
// send dePropertyChange (8) by number.
enum TDataEvent {
  deFieldChange = 0,     // Info: the TField* that changed
  deRecordChange = 1,    // Info: the TField* or 0 for the whole record
  deDataSetChange = 2,   // the buffers were refilled
  deDataSetScroll = 3,   // Info: how many places the buffer ring rotated (see DataSet.h)
  deLayoutChange = 4,    // fields were added, removed or changed visibility
  deUpdateRecord = 5,    // controls must write their pending text into the fields
  deUpdateState = 6,     // State or Active changed
  deCheckBrowseMode = 7, // the dataset is about to leave edit/insert or to move
  dePropertyChange = 8,  // a property that bound controls depend on changed
  deFieldListChange = 9, // the field list changed
  deFocusControl = 10,   // Info: the TField* whose control should take the focus
  deParentScroll = 11,   // the master of a nested dataset moved
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

// Resync modes (a set): rmExact: the cursor's record must still exist, else
// "Record not found"; rmCenter: put the cursor's record in the middle of the buffers
// instead of keeping it where the active record was.
enum TResyncModeFlag : unsigned { rmExact = 1u << 0, rmCenter = 1u << 1 };
using TResyncMode = unsigned;

// The answer of an OnPostError / OnEditError / OnDeleteError handler.
enum TDataAction { daFail, daAbort, daRetry };

// Where a record buffer stands: bfCurrent holds a record of the cursor, bfInserted
// a new record not posted yet, bfBOF / bfEOF a new record before the first / after
// the last record.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TLocateOption : unsigned { loCaseInsensitive = 1u << 0, loPartialKey = 1u << 1 };
using TLocateOptions = unsigned;

enum TFilterOption : unsigned { foCaseInsensitive = 1u << 0, foNoPartialCompare = 1u << 1 };
using TFilterOptions = unsigned;

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

enum TFieldAttribute : unsigned {
  faHiddenCol = 1u << 0,
  faReadonly = 1u << 1,
  faRequired = 1u << 2,
  faLink = 1u << 3,
  faUnNamed = 1u << 4,
  faFixed = 1u << 5,
};
using TFieldAttributes = unsigned;

// A record buffer: raw bytes whose layout the concrete dataset chooses.
using TRecordBuffer = std::uint8_t*;

// A bookmark as the dataset hands it out: BookmarkSize bytes copied from a record
// buffer. Copies are independent; an empty one marks "no bookmark".
using TDataSetBookmark = std::vector<std::uint8_t>;
