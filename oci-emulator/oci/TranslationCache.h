#pragma once
// Translated statements kept for their next execute, as a server's shared
// pool keeps parsed ones: translating (SqlTranslate.h) costs far more than
// running a small statement, and reads the dictionary to do it.
//
// One cache per database file, for every session of the process on it:
// sessions of one file read one dictionary, and a translation depends on
// nothing of its connection but the schema it sees. An entry is found by the
// text and everything of the session the translation reads: the bind types,
// the account (the own schema), the NLS date settings, whether the server
// claims to be an Oracle7 one, and whether the query may hold cursor items.
// It serves only while the file's schema is as it was when it was made:
// SQLite's schema version (seen on the connection the statement compiles on,
// which other processes' DDL changes too, and which a change to the
// emulator's own catalogue moves as well: SchemaStatements.h) and the DDL the
// process's sessions ran on the file (NoteSchemaChange). A translation that
// fails is not kept.
//
// A kept text of seq.NEXTVAL carries the number of the translation that made
// it (SqlTranslate.cpp), so statements of the same text share it as one
// handle's executes always did: the session's step count still tells their
// rows apart.

#include "oci-emulator/oci/ResultColumns.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What describe reports of a compiled text's columns that no row decides:
// the same for every statement compiled from the text while the schema
// stands, so found once, by the first statement that asks.
class TResultColumnsMemo {
public:
  std::vector<TResultColumn> Get(const std::function<std::vector<TResultColumn>()>& describe);

private:
  std::mutex FLock; // not held while describe runs, which takes its connection's mutex
  std::optional<std::vector<TResultColumn>> FColumns;
};

// What a statement compiles from its translation.
struct TCompiledText {
  TTranslation Translation;      // its Sql with the rowid column, when there is one
  bool RowidColumn = false;      // AppendRowidColumn
  TPlaceholderText Placeholders; // of the translation
  std::shared_ptr<TResultColumnsMemo> ResultColumns = std::make_shared<TResultColumnsMemo>();
};

// The compiled text of sql for the session on db, whose schema version is
// schemaVersion: the kept one, or translate's, kept for the next time.
std::shared_ptr<const TCompiledText> CompiledText(sqlite3* db, long long schemaVersion, std::string_view sql,
                                                  const TSessionState& session, const TBindTypes& binds,
                                                  TCursorItems cursors,
                                                  const std::function<TCompiledText()>& translate);

// After DDL ran (or failed) on the database file of db: the file's kept
// translations no longer serve.
void NoteSchemaChange(sqlite3* db);
