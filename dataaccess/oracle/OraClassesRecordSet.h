#pragma once
// TOCIRecordSet: the Oracle driver's record set. It fills the record store of
// MemData.h from a query, or from a cursor a PL/SQL block opens into its first
// cursor parameter, through its own TOCICommand.
//
// Rows arrive a block at a time: the block manager's block of FetchRows items
// is the client's fetch buffer, each column defined once per block with the
// item stride as its skip, so one fetch call fills FetchRows records in place.
// Columns whose value is an object of the layer (objects, REFs, collections,
// cursors, LOBs and files) hold that object in their record slot; the client
// writes their handles, and long strings kept as memos their text, into a
// side buffer of FetchRows rows instead:
//
//   side buffer row, per complex field without parent, in field order
//     long string kept as memo (dtMemo, SubDataType 1)   Length + 1 bytes of text,
//                                                        padded to a multiple of 8
//     any other complex field                            8 bytes: the instance, REF,
//                                                        statement or locator pointer
//
// so that the client finds every pointer 8-byte aligned.
//
// The indicator area of a record is two bytes per field, the client's null
// indicator: field n's at DataSize + 2 (n - 1), -1 null and 0 not null.
// DataSize is kept even (a pad byte follows odd-sized values), so that the
// indicators are 2-byte aligned in every item.
// Object, REF and collection columns carry their own indicators, which the
// record's word follows after each fetch.
//
// Fetched rows are numbered on from the list's record count: each row the
// filter (or the cached-update view) lets through takes the next record
// number, hidden rows take none. With UniDirectional each fetch replaces the
// list, and the block is taken again when it can be; its records are new
// items, so bookmarks into the replaced block are dead.
//
// With OCIRowByRow (OraCall.h) rows arrive one per call instead, each defined
// into its own item; so do the rows of an OCI 7 result with LONG or LONG RAW
// columns, whose values come piece by piece into the field's blob.
//
// LONG and LONG RAW columns (not long strings) arrive in pieces, in block and
// row fetches alike: the client hands each row's value to the define
// callback (OraClassesLongPieces.cpp), which appends pieces of the blob's
// PieceSize to the blob in that row's record, found from FetchItem at the
// item stride; the pieces are compressed once the rows are in.
//
// Non-blocking (the command's prNonBlocking): the open executes and fetches the
// first block on a worker of the connection (ExecFetch), and FetchAll fetches
// the rest on another (FetchAllThread); completions run on the main thread.
// FEvent is signalled whenever no worker of this record set runs: a worker
// pulses it as it starts, after every fetch that added rows, and sets it as it
// ends. Until the open's completion the record set shows no rows (GetEOF is
// true, RecordCount 0, moves do nothing); during a background fetch of all
// rows GetEOF waits at the last row for the next, and SetToEnd for the last.
// Closing, reopening and destroying stop a running worker first; a class
// derived from this one closes in its own destructor, as the worker may call
// its overrides until then.
//
// The record list is shared between a fetching worker and the main thread
// under one lock: the command's execution lock (TOCICommand::TExecLockScope).
// The worker holds it for each Fetch, across the client call and the linking
// of the rows; the main thread holds it in every override below that reads or
// changes the list (navigation, RecordCount, bookmarks, inserts, updates and
// deletes). The main thread waits for the worker's rows only outside it.

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OraClasses.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TOCICommand;
class TOraParamDesc;

class TOCIRecordSet : public TCRRecordSet {
public:
  TOCIRecordSet();
  // Closes with this class's overrides, which no base destructor reaches.
  ~TOCIRecordSet() override;

  // --- Record store ---

  // Prepares a statement of the command's own; fields of a PL/SQL block's
  // cursor can be described only once the block has run.
  void InternalPrepare() override;
  void InternalUnPrepare() override;
  // Under OCI 7 a result with LONG or LONG RAW columns is fetched row by row.
  void InternalOpen() override;
  // The statement drops back to prepared, so that the next open executes it
  // again without parsing.
  void InternalClose() override;
  // Describes the result's columns; a second column of a name already taken
  // is renamed NAME_1, NAME_2, ... Object and array columns add their
  // attribute fields. A statement that yields no rows has no fields (the
  // silent EAbort).
  void InternalInitFields() override;
  // The values are followed by a pad byte when their size is odd: the client
  // writes the indicators as 16-bit words.
  void InitFields() override;
  std::uint32_t GetIndicatorSize() override;
  // Executes again without describing again, when the statement is the
  // command's own; raises "Reopen is not allowed" for a cursor taken over
  // without a statement to run it again.
  void Reopen() override;
  bool GetNull(int FieldNo, void* RecBuf) override;
  void SetNull(int FieldNo, void* RecBuf, bool Value) override;
  // Dates are kept in the client's 7-byte form (OraClasses.h).
  void GetDateFromBuf(const void* Buf, void* Dest, int Format) override;
  void PutDateToBuf(void* Buf, const void* Source, int Format) override;
  TDataTypes GetBlobFieldTypes() override;
  TDataTypes GetComplexFieldTypes() override;
  void CreateComplexFields(void* RecBuf, bool WithBlob) override;
  void FreeComplexFields(void* RecBuf, bool WithBlob) override;
  // Objects, REFs and collections are copied into the destination's own.
  void CopyComplexFields(void* Source, void* Dest, bool WithBlob) override;
  // Adds a block of rows (or one row with OCIRowByRow); false at the end of
  // the data. With AutoClose the statement is released after the last row;
  // when a worker fetched it, by the worker's completion on the main thread.
  bool Fetch() override;

  // --- The list, read and changed under the execution lock ---

  // Non-blocking: at the last row fetched so far, waits until the next
  // arrives or the fetch of all rows ends.
  bool GetEOF() override;
  // Asks GetEOF as the base does, whose wait decides a non-blocking read at
  // the last row fetched so far.
  void GetCursorPlace(TCursorPlace& Place) override;
  void GetNextRecord(void* RecBuf) override;
  void GetPriorRecord(void* RecBuf) override;
  void GetRecord(void* RecBuf) override;
  std::int32_t GetRecordCount() override;
  void SetRecordNo(std::int32_t Value) override;
  void SetToBegin() override;
  // Non-blocking: waits for a running worker, then fetches what is left here.
  void SetToEnd() override;
  void SetToBookmark(const TBookmark& Bookmark) override;
  void InsertRecord(void* RecBuf) override;
  void UpdateRecord(void* RecBuf) override;
  void DeleteRecord() override;

  // --- Driver record set ---

  void CreateCommand() override;
  void SetCommand(std::unique_ptr<TCRCommand> Value) override;
  // Executes (unless the describe already left it executed), raising "SQL
  // statement doesn't return rows" for a statement without rows; the first
  // block comes with the first move to a record, or every row with FetchAll.
  // Non-blocking, it returns once its worker has started, and the worker
  // fetches the first block; "Session must be Thread Safety" when the
  // connection's ThreadSafety is off.
  void ExecCommand() override;
  // Non-blocking, on a worker (after the open's has ended); nothing while
  // one already fetches every row.
  void FetchAll() override;
  bool RowsReturn() override;
  void SetConnection(TCRConnection* Value) override;
  // Accepts prLongStrings, prKeepPrepared, prAutoClose, prDeferredLobRead and
  // the base's codes.
  bool SetProp(int Prop, const TPropValue& Value) override;

  TOCICommand* OCICommand() const { return FOCICommand; }
  TOCIConnection* OCIConnection() const { return FOCIConnection; }

private:
  // A complex field without parent and its place in a side-buffer row.
  struct TSideField {
    TFieldDesc* Field;
    std::uint32_t Offset;
  };

  // The first cursor parameter of a PL/SQL block, whose cursor the rows come
  // from; null when there is none.
  TOraParamDesc* CursorParam() const;
  void FindFetchCursor();
  // Executes unless already executed and takes the cursor the rows come from;
  // non-blocking, also fetches the first block.
  void ExecFetch();
  // On the main thread, after ExecFetch.
  void EndExecFetch(bool Result);
  bool IsLongString(const TFieldDesc& Field) const;
  // The client's null indicator of a field inside a record.
  sb2* IndicatorPtr(void* RecBuf, const TFieldDesc& Field) const;
  TOCIConnection& Connection() const;
  // Closes a cursor taken over from a parameter or field and returns the
  // command to its own.
  void ReleaseOtherCursor();

  // --- Fetching (OraClassesRecordSetFetch.cpp) ---

  bool FetchBlock();
  bool FetchRow();
  // Pulse: on a worker, pulse FEvent after every fetch that added rows.
  void FetchAllRows(bool Pulse);
  // The release of AutoClose at the end of the data.
  void ReleaseStatement();
  // The block of the list that a UniDirectional fetch may fill again, its
  // records' values freed and the list emptied; null when a new block is
  // needed (the list is then released whole).
  TBlockHeader* TakeBackUniDirectionalBlock();
  // Frees every item of the list with its values, but for records with a
  // cached change, which leave the list and stay for the update list.
  void ReleaseList();
  void AllocFetchBuffer();
  void FreeFetchBuffer();
  // Creates the records' values and writes their handles into the side buffer.
  void PrepareBlock(TBlockHeader* Block);
  void DefineBlock(TBlockHeader* Block);
  void ReadSideBuffer(TBlockHeader* Block, int Rows);
  // Reads what a fetched record's values still need from the server: LOBs and
  // files unless DeferredLobRead, REF targets; object indicators are copied
  // into the record. OneRow: an empty LOB stays not null.
  void CompleteRecord(TItemHeader* Item, bool OneRow);
  // Frees the values of a block none of whose items is linked, and the block.
  void GiveBlockBack(TBlockHeader* Block);
  // Frees the values and items First .. Count - 1 of a block.
  void ReleaseBlockItems(TBlockHeader* Block, std::uint32_t First, std::uint32_t Count);
  void FreeItemWithValues(TItemHeader* Item);
  // Ends a fetch that failed halfway; a failing cancel gives way to the
  // failure that caused it.
  void CancelAfterFailure() noexcept;
  void DefineRow(TItemHeader* Item);
  // Whether a field is a LONG or LONG RAW column, whose values come in pieces.
  bool IsLong(const TFieldDesc& Field) const;
  // The client's dynamic-define callback; Context is the record set.
  static sb4 DefineCallback(void* Context, OCIDefine* Define, ub4 Iteration, void** Buffer, ub4** Length,
                            ub1* Piece, void** Indicator, ub2** ReturnCode);
  // The LONG and LONG RAW values of the row being fetched into Record, while
  // the fetch stops for their pieces; the status it ends with.
  sword FetchPieces(char* Record, sword Status);

  // --- Workers (OraClassesRecordSetAsync.cpp) ---

  // Starts Method on a worker into Worker and waits until it has started.
  void StartWorker(std::unique_ptr<TOCIThread>& Worker, TThreadMethod Method, TThreadCallback Callback);
  void ExecFetchThread();
  void FetchAllThread();
  void EndFetchAll(bool Result);
  // Main thread, outside the execution lock: until no worker runs.
  void WaitForWorkers();
  // Breaks and ends the running workers; their completions are dropped.
  void StopWorkers() noexcept;
  // The calling thread is a worker of this record set.
  bool OnWorker() const;
  // On the main thread: the release a worker's fetch left, if any.
  void ReleaseAutoClosed();
  bool NonBlocking() const;
  // The open's worker runs. Until its completion the rows it fetches are not
  // shown: the list is its alone, and reading it would wait for its execute.
  bool Opening() const { return FThread != nullptr; }
  // The item after the current one is there, or there is no next to wait for.
  bool NextItemKnown() const;

  TOCICommand* FOCICommand = nullptr;       // the command, typed
  TOCIConnection* FOCIConnection = nullptr; // the connection, typed
  bool FLongStrings = true;                 // long character columns stay strings
  bool FAutoClose = false;                  // release the statement at the end of the data
  bool FDeferredLobRead = false;            // LOBs and files are read when first used
  bool FPieceFetch = false;                 // rows come one by one, LONG values in pieces
  TOraCursor* FFetchCursor = nullptr;       // the statement rows come from; not held
  std::unique_ptr<char[]> FFetchBuffer;     // FetchRows side-buffer rows
  std::uint32_t FFetchBufferRowSize = 0;
  std::vector<TSideField> FSideFields; // the layout of a side-buffer row
  TItemHeader* FFetchItem = nullptr;   // the first item of the fetch that runs: row 0

  std::unique_ptr<TOCIThread> FThread;         // the open's worker, until its completion runs
  std::unique_ptr<TOCIThread> FFetchAllThread; // the worker fetching every row, likewise
  // Set by a worker that reached the end of the data with AutoClose.
  std::atomic<bool> FAutoClosePending{false};
  TEvent FEvent{true, true};                   // manual reset; signalled while no worker runs
  // Main thread only: the depth of list reads and changes under the execution
  // lock; GetEOF and SetToEnd do not wait inside one, as the worker they would
  // wait for needs the lock.
  int FListScopes = 0;
  // Holds the execution lock for a list read or change on the main thread.
  class TListScope;
};
