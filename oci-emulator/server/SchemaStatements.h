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
//   CREATE TABLE with DEFAULT SYSDATE
//
// Any other trigger and any stored PL/SQL unit (procedure, function,
// package, type) is ORA-06550 with a text that says so.

#include "oci-emulator/server/Database.h"

#include <string_view>

// False when the statement is none of these: it then goes to SQLite as it is.
bool RunSchemaStatement(TDatabase& database, std::string_view sql);
