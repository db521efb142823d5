#pragma once
// The Oracle driver of the data-access library: the conversions of the client's
// binary DATE and ROWID forms, the driver connection TOCIConnection and the
// shared statement holder TOraCursor.
//
// A connection speaks one of two call styles, fixed while it is connected:
// OCI 7 (a logon data area and a host data area) or OCI 8 (service-context,
// server and session handles). Every client status of the connection, its
// commands and record sets goes through the connection's Check, the one place
// that turns a status into an EOraError and offers it to OnError first.
//
// Threads. Commands and record sets may run a call sequence on a worker thread
// (RunThread) while the main thread goes on. The busy lock (Busy/Release, a
// re-entrant mutex) makes each call sequence exclusive per connection while
// ThreadSafety is on; Rollback, BreakExec and Disconnect do not take it, so
// that a break reaches a call that is still running. A worker's completion,
// and its exception, reach the main thread through the main-thread dispatcher
// in the order the workers posted them.

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OciDefs.h"
#include "framework/base/DateTime.h"
#include "framework/win/Sync.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// --- Value conversions ----------------------------------------------------------------

// Oracle DATE, the client's external type 12, 7 unsigned bytes:
//
//   OFFSET  CONTENT
//      0    century + 100 (year div 100 + 100)
//      1    year in the century + 100
//      2    month 1-12
//      3    day 1-31
//      4    hour + 1
//      5    minute + 1
//      6    second + 1
constexpr int OraDateSize = 7;

// An impossible date or time raises the framework's date-encoding error. A date
// before 1899-12-30 carries its time as a fraction counted away from zero.
TDateTime OraDateToDateTime(const void* Buf);
// Milliseconds are dropped, not rounded.
void DateTimeToOraDate(void* Buf, TDateTime Value);
// The same through the record store's millisecond form; MSecs is rounded to a
// whole millisecond, halves to even, first.
double OraDateToMSecs(const void* Buf);
void MSecsToOraDate(void* Buf, double MSecs);

// The ROWID text Oracle SQL accepts, from the binary layouts of OciDefs.h: A
// (the OCI 7 cursor data area's ROWID bytes), B (8.0 client) and C (7.3 and 8.1
// clients). A restricted ROWID prints as "BBBBBBBB.RRRR.FFFF" in hexadecimal,
// an extended one as 18 base-64 digits "OOOOOOFFFBBBBBBRRR".
std::string RowId7ToString(const void* RowId);
std::string RowId80ToString(const void* RowId);
std::string RowId81ToString(const void* RowId);

// Value in ROWID base 64 ("A"-"Z", "a"-"z", "0"-"9", "+", "/"), most
// significant digit first, padded with "A" to at least MinDigits digits.
std::string IntToBase64(std::uint32_t Value, int MinDigits);
std::uint16_t Swap16(std::uint16_t Value);
std::uint32_t Swap32(std::uint32_t Value);
// Value shifted right by 8 bits when it is not 0 and its lowest byte is 0. The
// OCI 7 ROWID is read one byte off its fields, which leaves them one byte up.
std::uint32_t DropLowZeroByte(std::uint32_t Value);

// --- Connection -----------------------------------------------------------------------

// A worker thread started by TOCIConnection::RunThread. Its starter keeps it
// while the worker may run. Destroying it drops a completion not yet delivered
// and waits for the worker to end, so a starter that is being destroyed calls
// StopThread first, which also breaks the running call.
class TOCIThread {
public:
  ~TOCIThread();

private:
  friend class TOCIConnection;
  TOCIThread() = default;
  void Join();

  std::thread FThread;
  TEvent FEnded{true, false}; // set by the worker as its last action
  // Read by the posted completion on the main thread, and by the worker
  // (WorkerStopRequested); cleared when the starter no longer wants it.
  std::shared_ptr<std::atomic<bool>> FDeliver = std::make_shared<std::atomic<bool>>(true);
};

using TThreadMethod = std::function<void()>;
using TThreadCallback = std::function<void(bool Success)>;

// On a worker of RunThread: its starter stopped it or let it go, and its
// completion will be dropped. A worker that makes one call after another asks
// before each: StopThread's break reaches only a call that is running, and
// one that comes between two calls interrupts nothing.
bool WorkerStopRequested();

class TOCIConnection : public TCRConnection {
public:
  // AutoCommit and ThreadSafety on; the call style is taken at the first
  // connect.
  TOCIConnection();
  // Disconnects; a logoff that fails here still frees the session, and so do
  // the handles that a failed logon kept.
  ~TOCIConnection() override;

  // Logs on with Username, Password and Server; an empty Username logs on with
  // external credentials. A failed logon frees what it allocated and leaves the
  // connection disconnected.
  void Connect(const std::string& ConnectString) override;
  // A logoff that fails leaves a healthy connection connected; after a lost
  // connection (ORA-00028, ORA-01012, ORA-03113) the session is freed anyway.
  void Disconnect() override;
  // Commits pending work; the transaction itself begins with the next statement.
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  // Sent as statements through a command of their own that never commits: a
  // commit would end the savepoint.
  void Savepoint(const std::string& Name) override;
  void RollbackToSavepoint(const std::string& Name) override;
  // Accepts prThreadSafety, prCharsetId, prDateFormat and the base's codes.
  bool SetProp(int Prop, const TPropValue& Value) override;
  // Accepts prMaxStringSize.
  bool GetProp(int Prop, TPropValue& Value) override;
  // Accepts prOnError.
  bool SetEventProp(int Prop, const TEventProp& Handler) override;
  // A TOCICommand on this connection.
  std::unique_ptr<TCRCommand> CreateCommand() override;
  // A TOCIRecordSet on this connection.
  std::unique_ptr<TCRRecordSet> CreateRecordSet() override;

  // Interrupts the call running on this connection, from any thread.
  void BreakExec();

  // The error check: nothing for OCI_SUCCESS. Otherwise the error's number
  // becomes LastError and an EOraError is offered to OnError; it is raised
  // unless the handler cleared Fail, which raises the silent EAbort instead.
  // A success with information raises nothing, except for ORA-24344 (success
  // with a compilation error).
  void Check(sword Status);
  // The same for a call of the given style: a command's OCI 7 calls on an OCI
  // 8 session report through its logon data area.
  void Check(sword Status, std::uint8_t CallStyle);
  // "OCI is not inizialized" unless the style is OCI 7 or OCI 8.
  void CheckOCI() const;
  // "Need Oracle 8 Call Interface" unless the style is OCI 8.
  void CheckOCI80() const;

  OCISvcCtx* GetSvcCtx() const;
  // OCI 7: the logon data area. OCI 8: a logon data area made from the service
  // context on first use, for OCI 7 calls on an OCI 8 session.
  Lda_Def* GetLDA();
  // The calling thread's error handle (hOCIError()): the one to give every
  // call whose status goes to Check on the same thread.
  OCIError* ErrorHandle() const;

  // 0 until the first connect takes the process-wide style. Changing it
  // disconnects.
  std::uint8_t OCICallStyle() const { return FOCICallStyle; }
  void SetOCICallStyle(std::uint8_t Value);
  // The style commands use: OCI 7 for an Oracle 7 server reached through OCI 8.
  std::uint8_t OCICallStyleCommand() const { return FOCICallStyleCommand; }

  bool ThreadSafety() const { return FThreadSafety; }
  std::uint16_t CharsetId() const { return FCharsetId; }
  // 2000 for an Oracle 7 server or an OCI 7 logon, else 4000; 0 until connected.
  std::uint16_t MaxStringSize() const { return FMaxStringSize; }
  int LastError() const { return FLastError; }
  const std::string& DateFormat() const { return FDateFormat; }

  // Counts the statements run on the session that a rollback to an earlier
  // savepoint would undo: every statement but a plain query (a query that
  // locks its rows counts). A holder of a savepoint compares it to learn
  // whether anything else has happened since.
  std::uint64_t ChangeCount() const { return FChangeCount; }
  void NoteChange() { ++FChangeCount; }

  // The busy lock, taken only while ThreadSafety is on. Its holder may take it
  // again.
  void Busy();
  void Release();

  // Runs Method on a new worker thread and returns at once. On the main thread,
  // in posting order, Callback(true) follows a Method that returned;
  // Callback(false) and then the exception of a Method that raised, which goes
  // to the application's exception handler.
  std::unique_ptr<TOCIThread> RunThread(TThreadMethod Method, TThreadCallback Callback);
  // Drops the worker's completion, breaks the running call until the worker
  // ends and waits for it; a break that fails is not reported. True when a
  // worker ended, false when none ran.
  bool StopThread(TOCIThread& Thread);

  TErrorEvent OnError;

private:
  void ConnectOCI7();
  void ConnectOCI8();
  void Logoff(bool Checked);
  // The break of StopThread: the raw entry, its status ignored, so that a break
  // that fails neither reaches OnError nor changes LastError.
  void BreakUnchecked();
  void ExecuteWithoutCommit(const std::string& SQL);
  // Frees every area and handle of the session without calling the server.
  void FreeSession();
  [[noreturn]] void RaiseCheckedError(int Number, const std::string& Text);

  bool FThreadSafety = true;
  std::uint16_t FCharsetId = 0;
  std::uint16_t FMaxStringSize = 0;
  std::uint8_t FOCICallStyle = 0;
  std::uint8_t FOCICallStyleCommand = 0;
  std::atomic<int> FLastError{0};
  // Set by the error check on an error that means the session is gone.
  std::atomic<bool> FConnectionLost{false};
  std::atomic<std::uint64_t> FChangeCount{0}; // commands may run on workers
  std::string FDateFormat;

  std::unique_ptr<Lda_Def> FLDA;
  std::unique_ptr<ub1[]> FHDA;
  OCISvcCtx* FSvcCtx = nullptr;
  OCIServer* FServerHandle = nullptr;
  OCISession* FSessionHandle = nullptr;
  TMutex FBusy;
};

// Holds a connection's busy lock for one call sequence, also when the call
// raises.
class TBusyScope {
public:
  explicit TBusyScope(TOCIConnection& Connection) : FConnection(Connection) { FConnection.Busy(); }
  ~TBusyScope() { FConnection.Release(); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

private:
  TOCIConnection& FConnection;
};

// --- Cursor ---------------------------------------------------------------------------

// One statement shared by reference count between a command and the cursor
// parameters and fields that hold it: an OCI 7 cursor data area or an OCI 8
// statement handle, allocated on first use. Only the last holder frees it.
class TOraCursor : public TSharedObject {
public:
  // Takes the process-wide call style.
  TOraCursor();
  // Frees the area or handle it holds, whatever the call style is by now, and
  // never raises.
  ~TOraCursor() override;

  void AllocCursor();
  // Frees the area or handle when this is the last holder; otherwise nothing.
  void FreeCursor();
  Cda_Def* GetCDA();
  OCIStmt* GetOCIStmt();
  // The handle's address, for the calls that fill it.
  OCIStmt** GetOCIStmtPtr();

  std::uint8_t OCICallStyle() const { return FOCICallStyle; }
  // Changing it frees the cursor.
  void SetOCICallStyle(std::uint8_t Value);
  // Kept by the command that uses the cursor (the cs* states of CRAccess.h).
  // A worker of a non-blocking command or record set changes it while the
  // main thread reads it.
  std::uint8_t State() const { return FState.load(std::memory_order_acquire); }
  void SetState(std::uint8_t Value) { FState.store(Value, std::memory_order_release); }

private:
  std::unique_ptr<Cda_Def> FCDA;
  OCIStmt* FOCIStmt = nullptr;
  std::atomic<std::uint8_t> FState{0};
  std::uint8_t FOCICallStyle;
};

// --- LOBs -----------------------------------------------------------------------------

// A CLOB or BLOB value: a blob whose pieces hold the value read from the
// server through the OCI 8 LOB locator it keeps, and are written back from.
// The value may be read late: while NeedRead is set, the first Read (through
// CheckValue) reads it, and GetSize asks the server for the length only; the
// first change of the pieces ends it (BeforeChange), so that a value written
// before it was read is neither replaced by a late read nor lost. Every
// status goes to the process-wide Check of OraCall.h, on the calling thread's
// error handle.
class TOraLob : public TBlob {
public:
  explicit TOraLob(OCISvcCtx* SvcCtx);
  // Frees a locator of its own; a base destructor would not reach a derived
  // FreeLob, so each class frees its own kind.
  ~TOraLob() override;

  void CheckValue() override;
  std::uint32_t GetSize() override;
  // A change to a value not read yet makes the pieces the value: the server's
  // value is read first unless the change replaces it whole and no copy is
  // kept to cancel back to.
  void BeforeChange(bool WholeValue) override;

  // Allocates a locator (when there is none), owned here and marked empty.
  virtual void AllocLob();
  // Lets go of the locator, freeing it only when it is owned here.
  virtual void FreeLob();

  // The locator, and its address for the calls that fill it; both allocate
  // one first when there is none.
  OCILobLocator* GetOCILobLocator();
  OCILobLocator** GetOCILobLocatorPtr();
  // Takes a locator that belongs to someone else.
  void SetOCILobLocator(OCILobLocator* Value);

  bool LobIsInit();
  // The server's length of the value; 0 for a locator that is not initialised.
  std::uint32_t LengthLob();
  // Replaces the pieces by the server's value (none when the locator is not
  // initialised).
  void ReadLob();
  // Replaces the server's value by the pieces: trim to nothing, then write.
  // A value not read yet is the server's already, and is not written.
  void WriteLob();

  OCISvcCtx* SvcCtx() const { return FhSvcCtx; }
  // The session a bind gives the value to.
  void SetSvcCtx(OCISvcCtx* Value) { FhSvcCtx = Value; }
  bool OwnsLocator() const { return FOwnsLocator; }
  bool NeedRead() const { return FNeedRead; }
  void SetNeedRead(bool Value) { FNeedRead = Value; }

protected:
  // "Lob is not allocated", "OCISvcCtx is not defined", "Lob locator must be
  // inited".
  void CheckAlloc() const;
  void CheckSession() const;
  void CheckInit();
  // FreeLob for a locator of that descriptor type.
  void FreeLocator(ub4 DescriptorType);

  OCILobLocator* FhLob = nullptr;
  OCISvcCtx* FhSvcCtx;
  bool FOwnsLocator = false;
  bool FNeedRead = false;
};

// A BFILE value: a read-only file of the server's machine, named by a
// directory object and a file name, read through its OCI 8 file locator into
// the blob's pieces. A file that does not exist is not read (and is no error).
class TOraFile : public TOraLob {
public:
  explicit TOraFile(OCISvcCtx* SvcCtx);
  // Frees a locator of its own as a file locator, before TOraLob's destructor
  // would free it as a LOB locator.
  ~TOraFile() override;

  // Opens, reads and closes the file when the value is still to be read and
  // the file exists; the file is closed also when the read fails.
  void CheckValue() override;
  // A missing file, like a locator that names none, is read as nothing, so its
  // size is 0 where the server would raise.
  std::uint32_t GetSize() override;

  // Allocates a file locator (when there is none), owned here.
  void AllocLob() override;
  // Lets go of the locator, freeing it only when it is owned here.
  void FreeLob() override;

  // Both do nothing for a locator that names no file.
  void Open();
  void Close();
  // False for a locator that names no file, an empty file name and a missing
  // directory or file.
  bool Exists();
  // The locator's directory alias and file name, whole (a name longer than
  // the client allows raises its error); empty when it names no file.
  std::string FileDir();
  std::string FileName();
};
