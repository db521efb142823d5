#pragma once
// Binds, defines and column parameters: the handles through which a
// statement's values travel between the caller's buffers and SQLite, converted
// by the storage conventions of Storage.h.
//
// Arrays: the value of iteration (bind) or row (define) i lies at
// buffer + i * skip. A skip of 0 means the plain array: the value size for
// values, the element size for indicators (sb2), lengths (ub2) and return
// codes (ub2).

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/oci/Handles.h"
#include "oci-emulator/oci/ObjectBinds.h"
#include "oci-emulator/server/SessionState.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <string_view>

// Where one value goes in the caller's memory.
struct TValueBuffer {
  void* Value = nullptr;
  sb4 ValueSize = 0;
  ub2 Dty = 0;
  sb2* Indicator = nullptr;
  ub2* ReturnLength = nullptr;
  ub2* ReturnCode = nullptr;
};

// A value that travels in pieces (LongPieces.h), gathered whole.
struct TPieceValue {
  bool Null = true;
  std::string Bytes;
};

// The text a character buffer receives of a value that is not NULL: stored
// text as SQLite holds it, any other value (and a DATE, in the session's
// format) converted into `converted`, which the answer then views.
// The caller holds the connection's mutex (TConnectionLock).
std::string_view CharacterValue(sqlite3_value* value, const TColumnType& type, const TSessionState& session,
                                std::string& converted);
// The bytes a binary buffer receives of a value that is not NULL; ORA-00932
// for a number.
std::string_view BinaryValue(sqlite3_value* value);

// Stores column `column` of the statement's current row, described as `type`,
// into the buffer. True when the value had to be cut to fit. A NULL without
// an indicator throws ORA-01405. A DATE fetched as text takes the session's
// date format.
// The caller holds the connection's mutex (TConnectionLock).
bool StoreColumn(sqlite3_stmt* stmt, int column, const TValueBuffer& buffer, const TColumnType& type,
                 const TSessionState& session);

// Holds a statement's connection mutex for a scope: values of the current row
// are then read through sqlite3_column_value and the sqlite3_value routines,
// which need it held, with one call into the connection each.
class TConnectionLock {
public:
  explicit TConnectionLock(sqlite3_stmt* stmt) : FMutex(sqlite3_db_mutex(sqlite3_db_handle(stmt))) {
    sqlite3_mutex_enter(FMutex);
  }
  ~TConnectionLock() { sqlite3_mutex_leave(FMutex); }
  TConnectionLock(const TConnectionLock&) = delete;
  TConnectionLock& operator=(const TConnectionLock&) = delete;

private:
  sqlite3_mutex* FMutex;
};

struct TBindHandle : THandle {
  TBindHandle(TEnvHandle* env, std::string name) : THandle(OCI_HTYPE_BIND, env), Name(std::move(name)) {}

  // Throws ORA-00932 for an external type the emulator does not bind. A
  // LOB's value is the address of a locator (LobBinds.h); a REF cursor's
  // (SQLT_RSET) that of a statement handle, which only a PL/SQL block opens.
  static void CheckType(ub2 dty);
  // Sets SQLite parameter `index` from the caller's buffers, read now (the
  // caller may change them between executes).
  void Apply(sqlite3_stmt* stmt, int index, ub4 iteration) const;
  // The buffers of an iteration (or of a PL/SQL table's element, counted
  // from 0), for a value the server returns.
  TValueBuffer Output(ub4 iteration) const;
  // The caller's value of an iteration, and whether its indicator says NULL.
  const char* ValueAt(ub4 iteration) const;
  bool NullAt(ub4 iteration) const;

  const std::string Name; // upper-cased, no colon
  void* Value = nullptr;
  sb4 ValueSize = 0;
  ub2 Dty = 0;
  sb2* Indicator = nullptr; // -1: NULL
  ub2* Lengths = nullptr;   // actual lengths, else ValueSize
  ub4 ValueSkip = 0;
  ub4 IndicatorSkip = 0;
  ub4 LengthSkip = 0;
  // A PL/SQL table (index-by table) of at most MaxElements elements, of which
  // the first *Elements come in and *Elements go out; 0 for a plain bind.
  // Only PL/SQL blocks read them (PlSqlRunner.h).
  ub4 MaxElements = 0;
  ub4* Elements = nullptr;
  TObjectBinding Object; // types 108 and 110 (ObjectBinds.h)
  // OCI_DATA_AT_EXEC: the value comes from the client's in-bind callback and
  // goes back through its out-bind callback (LongPieces.h); Value, ValueSize
  // and Indicator are not read.
  bool DataAtExec = false;
  void* InContext = nullptr;
  OCICallbackInBind InCallback = nullptr;
  void* OutContext = nullptr;
  OCICallbackOutBind OutCallback = nullptr;
  // A data-at-execute bind's value for the iteration that runs: read from
  // the client before it runs, changed where a PL/SQL block assigns it.
  // Mutable as the caller's buffers are: a run writes it through the handle.
  mutable TPieceValue Pieces;
};

// Binds SQLite parameter `index` of stmt to the value of the placeholder
// `name` (upper-cased, no colon).
using TBindSource = std::function<void(sqlite3_stmt* stmt, int index, const std::string& name)>;

// Notes in types how the translation must read placeholder `name`, bound as
// dty: a CHAR compares blank-padded, a DATE makes the text it meets a DATE.
void NoteBindType(TBindTypes& types, const std::string& name, ub2 dty);

// Prepares translated text on db, each placeholder bound through source.
// SQLite's errors are reported for a statement of SQL function code
// functionCode.
TSqliteStatement PrepareBound(sqlite3* db, const std::string& sql, const TBindSource& source,
                              int functionCode);

struct TDefineHandle : THandle {
  explicit TDefineHandle(TEnvHandle* env) : THandle(OCI_HTYPE_DEFINE, env) {}

  // Throws ORA-00932 for an external type the emulator does not define
  // (among them SQLT_NUM: the 22-byte internal number is not produced).
  static void CheckType(ub2 dty);
  // Stores column `column` of the current row into row slot `row`
  // (StoreColumn).
  bool Store(sqlite3_stmt* stmt, int column, ub4 row, const TColumnType& type,
             const TSessionState& session) const;

  ub4 Position = 0;
  void* Value = nullptr;
  sb4 ValueSize = 0;
  ub2 Dty = 0;
  sb2* Indicator = nullptr;
  ub2* ReturnLength = nullptr;
  ub2* ReturnCode = nullptr;
  ub4 ValueSkip = 0;
  ub4 IndicatorSkip = 0;
  ub4 LengthSkip = 0;
  ub4 CodeSkip = 0;
  TObjectBinding Object; // types 108 and 110 (ObjectBinds.h)
  // OCI_DYNAMIC_FETCH: each row's value goes to the client's define callback
  // (LongPieces.h); Value, ValueSize and Indicator are not written.
  bool Dynamic = false;
  void* Context = nullptr;
  OCICallbackDefine Callback = nullptr;
};

// One select-list column as describe reports it.
struct TParamHandle : THandle {
  TParamHandle(TEnvHandle* env, std::string name, const TColumnType& type, bool nullable)
      : THandle(OCI_DTYPE_PARAM, env), Name(std::move(name)), Type(type), Nullable(nullable) {}

  const std::string Name;
  const TColumnType Type;
  const bool Nullable;
};
