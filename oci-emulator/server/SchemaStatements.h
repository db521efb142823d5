#pragma once
// The DDL the server runs itself instead of handing it to SQLite:
//
//   CREATE SEQUENCE s [START WITH n] [INCREMENT BY n] [other options, which
//     change nothing here], DROP SEQUENCE s
//   CREATE [OR REPLACE] TRIGGER t BEFORE INSERT ON tab FOR EACH ROW
//     [WHEN (NEW.col IS NULL)]
//     BEGIN SELECT seq.NEXTVAL INTO :NEW.col FROM DUAL; END;
//     (or BEGIN :NEW.col := seq.NEXTVAL; END;), and DROP TRIGGER t
//   CREATE [OR REPLACE] VIEW v [(columns)] AS <query>, the query translated
//     and the types of its expression columns kept (ViewColumns.h); DROP VIEW v
//   CREATE TABLE with DEFAULT SYSDATE, CREATE TABLE x OF t, columns of object,
//     collection and REF types (ObjectTables.h)
//   CREATE [OR REPLACE] TYPE and DROP TYPE (ObjectTypes.h)
//   CREATE [OR REPLACE] DIRECTORY and DROP DIRECTORY (Directories.h)
//
// Any other trigger and any stored PL/SQL unit (procedure, function,
// package) is ORA-06550 with a text that says so.

#include "oci-emulator/server/Database.h"

#include <string>
#include <string_view>
#include <vector>

// A statement's tokens without blanks and comments (nor a closing ";"),
// upper-cased, each with its offset in the text.
struct TWord {
  std::string Upper;
  std::size_t Offset;
};
std::vector<TWord> Significant(std::string_view sql);

// False when the statement is none of these: it then goes to SQLite as it is.
bool RunSchemaStatement(TDatabase& database, std::string_view sql);
