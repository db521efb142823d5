#pragma once
// Sequences and the key-assigning triggers over them.
//
// As in Oracle, sequences are not transactional and never wait for other
// sessions: a value handed out is never handed out again, whether the
// transaction that took it commits or rolls back. So they are kept out of the
// data file, whose write lock an open transaction holds, in a database file of
// their own beside it, the sequence store ("<data file>-sequences"), which
// each session reaches through a connection of its own and where every
// increment commits at once (SQLite's locking serialises the increments of
// several processes):
//
//   OCIEMU_SEQUENCES     NAME, NEXT_VALUE, INCREMENT
//
// Key triggers are schema of the data file, created and dropped with it:
//
//   OCIEMU_KEY_TRIGGERS  NAME, TABLE_NAME, COLUMN_NAME, SEQUENCE_NAME,
//                        WHEN_NULL (1: only when the inserted key is NULL)
//
// The translator makes S.NEXTVAL into OCIEMU_NEXTVAL('S', occurrence,
// statement) and S.CURRVAL into OCIEMU_CURRVAL('S') (or, in a statement
// that names S.NEXTVAL, into the NEXTVAL call: both give the row's new
// value). NEXTVAL advances the sequence once per row however often the row
// names it: a call starts a new row when its statement, the session's step
// or the updated row (an UPDATE passes its rowid) changed, or when its
// occurrence was already evaluated for the row. A key
// trigger becomes OCIEMU_NEXTVAL('S'), one new value a call, in each INSERT
// into its table (SqlTranslate.h).

#include <sqlite3.h>

#include <string>
#include <vector>

class TDatabase;

// The path of the sequence store of a data file.
std::string SequenceStorePath(const std::string& dataPath);

// A session's connection to its data file's sequence store, opened (and the
// store created) at the first use.
class TSequenceStore {
public:
  explicit TSequenceStore(std::string dataPath) : FPath(SequenceStorePath(dataPath)) {}
  ~TSequenceStore();
  TSequenceStore(const TSequenceStore&) = delete;
  TSequenceStore& operator=(const TSequenceStore&) = delete;

  // ORA-00955 when it exists.
  void Create(const std::string& name, sqlite3_int64 start, sqlite3_int64 increment);
  // ORA-02289 when it does not exist.
  void Drop(const std::string& name);
  bool Exists(const std::string& name);
  // The sequence's next value, handed out for good; with peek, the value the
  // next call will hand out, nothing taken. ORA-02289 for an unknown name.
  sqlite3_int64 Next(const std::string& name, bool peek);

private:
  sqlite3* Connection();

  std::string FPath;
  sqlite3* FDb = nullptr;
};

struct TKeyTrigger {
  std::string Name, Table, Column, Sequence; // upper-cased
  bool WhenNull = false;
};

// ORA-04081 when the trigger exists and replace is false. The caller checked
// the sequence.
void CreateKeyTrigger(sqlite3* db, const TKeyTrigger& trigger, bool replace);
// False when no key trigger has that name.
bool DropKeyTrigger(sqlite3* db, const std::string& name);
std::vector<TKeyTrigger> KeyTriggers(sqlite3* db, const std::string& table);

// OCIEMU_NEXTVAL and OCIEMU_CURRVAL on a connection of the session, which keep
// the session's values in its state.
void RegisterSequenceFunctions(sqlite3* db, TDatabase& database);
