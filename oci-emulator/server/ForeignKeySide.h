#pragma once
// Which side of a foreign key an UPDATE broke. SQLite reports both sides as
// one "FOREIGN KEY constraint failed"; Oracle tells a row whose new values
// name no parent (ORA-02291) from a parent key changed under its children
// (ORA-02292).

#include <sqlite3.h>

// The Oracle error number for the failed update, whose statement keeps its
// bindings. The update runs again with the checks deferred inside a savepoint
// that is rolled back, so the database is left as it was: a broken row whose
// referencing columns the update changed (or made) points to a missing parent;
// one whose columns stayed lost its parent key.
int ForeignKeyErrorOfUpdate(sqlite3* db, sqlite3_stmt* update);
