#pragma once
// Sequences and the key-assigning triggers over them, kept in catalogue
// tables of the database file:
//
//   OCIEMU_SEQUENCES     NAME, NEXT_VALUE, INCREMENT
//   OCIEMU_KEY_TRIGGERS  NAME, TABLE_NAME, COLUMN_NAME, SEQUENCE_NAME,
//                        WHEN_NULL (1: only when the inserted key is NULL)
//
// OCIEMU_NEXTVAL('S') and OCIEMU_CURRVAL('S') are what the translator makes
// of S.NEXTVAL and S.CURRVAL; a key trigger becomes part of each INSERT into
// its table (SqlTranslate.h). NEXTVAL advances the sequence inside the
// session's transaction: unlike Oracle, a rolled-back transaction gives its
// values out again. Keys stay unique, as only one transaction writes at a
// time (Database.h).

#include "oci-emulator/SessionState.h"

#include <sqlite3.h>

#include <string>
#include <vector>

struct TKeyTrigger {
  std::string Name, Table, Column, Sequence; // upper-cased
  bool WhenNull = false;
};

// ORA-00955 when it exists.
void CreateSequence(sqlite3* db, const std::string& name, sqlite3_int64 start, sqlite3_int64 increment);
// ORA-02289 when it does not exist.
void DropSequence(sqlite3* db, const std::string& name);

// ORA-04081 when the trigger exists and replace is false; ORA-02289 for an
// unknown sequence.
void CreateKeyTrigger(sqlite3* db, const TKeyTrigger& trigger, bool replace);
// False when no key trigger has that name.
bool DropKeyTrigger(sqlite3* db, const std::string& name);
std::vector<TKeyTrigger> KeyTriggers(sqlite3* db, const std::string& table);

// OCIEMU_NEXTVAL and OCIEMU_CURRVAL, which keep the session's last values in
// state.
void RegisterSequenceFunctions(sqlite3* db, TSessionState& state);
