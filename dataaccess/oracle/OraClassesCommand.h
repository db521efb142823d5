#pragma once
// TOCICommand: the Oracle driver's command. It holds one SQL text with its
// parameters (TOraParamDesc), prepares it on the server, binds every parameter,
// executes it once or as an array (array DML), writes and reads LOB parameters
// and commits after a successful non-query when both the command's and the
// connection's AutoCommit are on. Its second half (OraClassesCommandFetch.cpp)
// describes the columns of a result, defines where their values go, fetches and
// closes; the record set drives that half.
//
// The statement lives in a TOraCursor shared by reference count. CursorRef is
// the one the command works on: its own Cursor, or a cursor value taken over
// from a cursor parameter or field (SetCursorRef). States are the cs* codes of
// CRAccess.h, kept in CursorRef:
//
//   csInactive -> Prepare -> csPrepared -> BindParams -> csBound
//     -> InternalExecute: csExecuting -> csExecuted
//     -> Fetch: csFetching -> end of data: csFetched
//   Close returns to csInactive; an error during an execute restores the state
//   held before it.
//
// LONG and LONG RAW parameters travel in pieces of their blob's PieceSize
// (OraClassesLongPieces.cpp): under OCI 8 bound for data at execute, the
// client takes each input value from the in-bind callback and hands output
// values to the out-bind callback. A callback lets no exception cross the
// client library: it keeps the exception, answers the client with an error,
// and the client call that made it raises the kept exception once it has
// returned.
//
// Both call styles are served: OCI 8 (a statement handle) and OCI 7 (a cursor
// data area, OraClassesCommandOCI7.cpp), which a command takes from its
// connection at every prepare: an OCI 7 logon, or an OCI 8 logon to an Oracle
// 7 server. Under OCI 7 the types that came with OCI 8 (objects, REFs, LOBs,
// files, labels, Booleans) are "Unknown data type". Every client call runs
// inside the connection's busy lock and its status goes through the
// connection's Check.
//
// Non-blocking execution (prNonBlocking): Execute runs DoExecute on a worker of
// the connection and returns at once; AfterExecute, and the worker's exception
// after it, reach the main thread through the main-thread dispatcher. While
// NonBlocking is on the command's execution lock (TExecLockScope) makes its
// prepare, execute, close and state changes, and its record set's fetches,
// exclusive between the worker and the main thread; the lock is always taken
// before the connection's busy lock. BreakExec takes neither, so that it
// reaches a running execute.

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OciDefs.h"
#include "dataaccess/oracle/OraClasses.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class TBlob;
class TOraParamDesc;

// Statement function codes (SQLType) the rest of the layer tests.
constexpr std::uint16_t SQLTypeInsert = 3;
constexpr std::uint16_t SQLTypeSelect = 4;
constexpr std::uint16_t SQLTypeUpdate = 5;
constexpr std::uint16_t SQLTypeDelete = 9;
constexpr std::uint16_t SQLTypePLSQL = 34;
// Statements that take no binds.
constexpr std::uint16_t SQLTypeNoBind = 27;

// The widest LONG value a piecewise bind or define announces to the client.
constexpr sb4 MaxLongValueSize = 2147483647;

class TOCICommand : public TCRCommand {
public:
  TOCICommand();
  // Closes an open statement and lets go of the cursors.
  ~TOCICommand() override;

  // --- Driver command ---

  // Raises "Session is not defined", "Session is not connected" and "Cursor
  // has been opened". Under OCI 7 a statement that fails to parse leaves the
  // cursor closed, with ErrorOffset where the parse failed.
  void Prepare() override;
  void UnPrepare() override; // Close
  bool GetPrepared() override;
  // Prepares (and closes again afterwards) when not prepared, binds, executes
  // with Iters iterations (a query with none) and calls AfterExecute. Does
  // nothing while an execute runs. Non-blocking, it returns once the worker is
  // started; "Session must be Thread Safety" (after AfterExecute(false)) when
  // the connection's ThreadSafety is off.
  void Execute(int Iters) override;
  // A different connection closes an open statement first.
  void SetConnection(TCRConnection* Value) override;
  // A changed text is scanned for parameters when ScanParams is on; otherwise
  // the parameters are cleared.
  void SetSQL(const std::string& Value) override;
  std::uint8_t GetCursorState() override;
  TParamDesc* AddParam() override;
  // Accepts prScanParams, prNonBlocking, prFieldsAsString and the base's codes.
  bool SetProp(int Prop, const TPropValue& Value) override;
  // Accepts prScanParams, prSQLType, prRowsProcessed (the fetched row count
  // once rows were fetched), prErrorOffset and the base's codes.
  bool GetProp(int Prop, TPropValue& Value) override;

  // --- Execute ---

  // Binds every parameter; state csBound.
  void BindParams();
  // Mode 0 executes, OCI_DESCRIBE_ONLY describes the result only. Returns
  // OCI_SUCCESS or OCI_NEED_DATA; errors raise.
  sword InternalExecute(ub4 Mode);
  // One execute with LONG pieces polled for, the LOB parameters written or
  // read and the auto-commit. Under OCI 7 a LONG or LONG RAW parameter whose
  // direction disagrees with what the statement does with it is warned of in
  // a box ("Too many Input params", "Not enough Input params" and their
  // Output twins), and the execute goes on.
  sword Exec();
  // Interrupts a running execute or fetch.
  void BreakExec();
  // The ROWID of the row the last INSERT or UPDATE touched; empty when none.
  std::string GetRowId();

  // --- Describe, define and fetch ---

  // Describes column FieldNo (1-based) of the result into Field; false past
  // the last column. LongStrings keeps character columns of 256 bytes and more
  // as strings instead of memos.
  bool Describe(int FieldNo, TFieldDesc& Field, bool LongStrings);
  // One row's buffer for a column; objects and collections take the address
  // of their instance pointer, REFs that of their REF pointer.
  void Define(TFieldDesc& Field, void* Buffer, sb2* Indicator);
  // A block of rows: row r's value at Buffer + r * BufSkip, its indicator at
  // Indicator + r * IndSkip bytes.
  void DefineArray(TFieldDesc& Field, void* Buffer, sb2* Indicator, ub4 BufSkip, ub4 IndSkip);
  // A column whose values arrive piece by piece through Callback.
  void DefineDynamic(TFieldDesc& Field, void* Context, OCICallbackDefine Callback);
  // A client callback's failure (an internal assertion too), kept from
  // inside the callback until the client call that made it returns.
  void KeepCallbackError() noexcept { FCallbackError = std::current_exception(); }
  // Raises a kept failure, once.
  void RaiseCallbackError();
  // The same under OCI 7, by polling: the fetch of a row stops for each piece
  // (FetchPiece, GetPieceInfo, SetPieceInfo); Buffer is what the piece
  // requests name.
  void DefineDynamic(TFieldDesc& Field, void* Buffer, sb2* Indicator);
  // The rows this call fetched (those delivered with the end of data too).
  // A call that fails after some rows arrived still counts them in
  // FetchedRows before it raises.
  int Fetch(int Rows);
  // One row that may stop for pieces: OCI_SUCCESS, OCI_NEED_DATA or
  // OCI_NO_DATA (state csFetched); under OCI 7 0, V2NeedOutputPiece or
  // V2NoDataFound.
  sword FetchPiece();
  // FetchPiece's status at the end of the data, in this command's style.
  bool IsEndOfData(sword Status) const;
  // A status of a call stopped for a piece: OCI_NEED_DATA, or under OCI 7
  // V2NeedInputPiece and V2NeedOutputPiece.
  bool WantsPiece(sword Status) const;

  // What the client asks for when it polls for a piece.
  struct TPieceRequest {
    void* Handle = nullptr;
    ub1 InOut = 0;
    ub4 Iteration = 0;
    ub4 Index = 0;
    ub1 Piece = 0;
  };
  TPieceRequest AskedPiece();
  // Sends Blob's pieces to the execute until the client asks for another
  // value; the execute's last status.
  sword SendPieces(TBlob& Blob, TPieceRequest& Request);
  // Takes pieces of the blob's PieceSize into the cleared Blob (the short last
  // one compressed) from a call that stops for each piece, Next (the execute
  // or the row fetch), until the client offers another value; the last call's
  // status.
  sword ReceivePieces(TBlob& Blob, TPieceRequest& Request, ub4 HandleType, sb2* Indicator,
                      const std::function<sword()>& Next);
  // Piece is passed on as OCI_FIRST_PIECE, OCI_NEXT_PIECE or 0.
  void GetPieceInfo(void*& Handle, ub1& InOut, ub4& Iteration, ub4& Index, ub1& Piece);
  void SetPieceInfo(void* Handle, ub4 HandleType, sb2* Indicator, ub4& Length, void* Buffer, ub1 Piece);
  // Ends a fetch: state csFetched.
  void Cancel();
  // Releases the statement: state csInactive.
  void Close();

  // --- State ---

  // Holds the command's execution lock for a scope while NonBlocking is on;
  // off, there is no worker to keep out and it does nothing. The holder may
  // take it again.
  class TExecLockScope {
  public:
    explicit TExecLockScope(TOCICommand& Command);
    ~TExecLockScope();
    TExecLockScope(const TExecLockScope&) = delete;
    TExecLockScope& operator=(const TExecLockScope&) = delete;

  private:
    TMutex* FLock; // null while NonBlocking was off at the start of the scope
  };

  bool NonBlocking() const { return FNonBlocking; }
  void SetCursorState(std::uint8_t Value);
  TOraCursor* CursorRef() const { return FCursorRef.load(std::memory_order_acquire); }
  // Works on Value (a cursor parameter's or field's) from now on; nullptr or
  // the command's own cursor returns to that. Under the execution lock, so
  // that a holder of the lock sees the cursor and its call style together.
  void SetCursorRef(TOraCursor* Value);
  bool IsOwnCursor() const { return CursorRef() == FCursor; }
  // True for a query, and for a taken-over cursor that was executed.
  bool RowsReturn();
  // "SQL statement doesn't return rows" unless RowsReturn.
  void CheckRowsReturn();

  // The connection's error check with this command's error handle.
  void Check(sword Status);
  // The client's external type for an internal data type under this
  // command's call style. SubDataType 1 makes a memo a plain string (a long
  // VARCHAR2 kept as memo). A type the style does not take is an internal
  // assertion under OCI 8 and "Unknown data type" under OCI 7.
  ub2 GetOraType(std::uint16_t DataType, std::uint16_t SubDataType) const;
  // BLOB and CLOB.
  static bool IsLob(std::uint16_t DataType);
  // Object, VARRAY and nested table: bound and defined as the client's
  // instance of their type.
  static bool IsInstanceType(std::uint16_t DataType);

  TOCIConnection* OCIConnection() const { return FOCIConnection; }
  std::uint8_t OCICallStyle() const { return FOCICallStyle; }
  std::uint16_t SQLType() const { return FSQLType; }
  std::int32_t RowsProcessed() const { return FRowsProcessed; }
  // The cursor's cumulative row count after its last fetch.
  std::int32_t FetchedRows() const { return FFetchedRows; }
  std::uint16_t ErrorOffset() const { return FErrorOffset; }
  bool FieldsAsString() const { return FFieldsAsString; }
  // The calling thread's error handle, which the connection's Check reads.
  OCIError* ErrorHandle() const;

private:
  TOraParamDesc* Param(int Index) const;
  void ScanParams();
  void DescribeNumber(TFieldDesc& Field, sb2 Precision, sb2 Scale) const;
  // A described column of the given client type into Field.
  void DescribeType(TFieldDesc& Field, ub2 Type, ub2 DataSize, sb2 Precision, sb2 Scale,
                    bool LongStrings) const;
  void DescribeValue(TFieldDesc& Field, ub2 Type, ub2 DataSize, bool LongStrings) const;
  void BindParam(TOraParamDesc& Param);

  // --- LONG pieces (OraClassesLongPieces.cpp) ---

  // The parameter bound with a bind handle; an internal assertion for none,
  // or for one without a blob.
  TOraParamDesc& PieceParam(const void* BindHandle) const;
  // Answers the client's piece requests while an execute asks for them
  // (OCI_NEED_DATA); the execute's last status.
  sword PollPieces(sword Status);
  static sb4 InBindCallback(void* Context, OCIBind* Bind, ub4 Iteration, ub4 Index, void** Buffer,
                            ub4* Length, ub1* Piece, void** Indicator);
  static sb4 OutBindCallback(void* Context, OCIBind* Bind, ub4 Iteration, ub4 Index, void** Buffer,
                             ub4** Length, ub1* Piece, void** Indicator, ub2** ReturnCode);

  void CheckArrayLength(TOraParamDesc& Param) const;
  void EndInternalExecute();
  // Counts the execute on the connection when it may have changed or locked rows.
  void NoteChange();
  void CheckLobDirections();
  void DoExecute();
  // Execute with NonBlocking on.
  void ExecuteOnWorker();
  void StopWorker() noexcept;
  // The end of every execute, on the main thread: the worker is gone, then
  // AfterExecute.
  void EndExecute(bool Result);
  static std::string RowIdDescriptorText(const OCIRowid* RowId);

  // The OCI 7 halves of the operations above (OraClassesCommandOCI7.cpp).
  void Prepare7(const std::string& Text);
  void BindParam7(TOraParamDesc& Param, ub2 Type, void* Value, sb4 Size);
  sword InternalExecute7();
  bool Describe7(int FieldNo, TFieldDesc& Field, bool LongStrings);
  // An array define when BufSkip is not 0.
  void Define7(TFieldDesc& Field, void* Buffer, sb2* Indicator, ub4 BufSkip, ub4 IndSkip);
  int Fetch7(int Rows);
  sword FetchPiece7();
  void Cancel7();
  void Close7();
  // The piece requests of an OCI 7 execute, answered from the LONG and LONG
  // RAW parameters in order; the status they end with.
  sword TransferPieces7(sword Status);
  // Rows of this fetch from the cursor's cumulative count.
  int CountFetched(ub4 Count);

  void CheckSession() const;
  void CheckActive();
  void CheckInactive();
  void CheckOCI() const;
  void CheckOCI73() const;
  void CheckOCI80() const;

  TOraCursor* FCursor;
  // A worker of a non-blocking open switches it while the main thread may
  // read the state through it without the execution lock, which the worker
  // holds across a whole execute.
  std::atomic<TOraCursor*> FCursorRef;
  std::uint8_t FOCICallStyle;
  bool FScanParams = true;
  std::uint16_t FSQLType = 0;
  bool FLocksRows = false; // the statement holds FOR UPDATE: a query that locks its rows
  // Counted by a worker while the main thread may read them (prRowsProcessed).
  std::atomic<std::int32_t> FRowsProcessed{0};
  std::atomic<std::int32_t> FFetchedRows{0};
  std::uint16_t FErrorOffset = 0;
  std::int32_t FIters = 1;
  bool FFieldsAsString = false;
  TOCIConnection* FOCIConnection = nullptr;
  std::exception_ptr FCallbackError; // see KeepCallbackError
  // Set by the main thread; read by the lock scopes of a worker.
  std::atomic<bool> FNonBlocking{false};
  TMutex FExecLock;
  // The worker of a non-blocking execute, until its completion runs.
  std::unique_ptr<TOCIThread> FThread;
};
