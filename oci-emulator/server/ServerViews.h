#pragma once
// Read-only tables whose rows the server computes when a statement reads
// them: the data dictionary views and the session's parameters. Each is an
// eponymous SQLite virtual table (queried by its name, never created), so its
// columns keep the Oracle types they are declared with, which describe
// reports, and its rows are never part of a transaction.

#include <sqlite3.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

using TViewValue = std::variant<std::monostate, sqlite3_int64, std::string>; // NULL, NUMBER, text
using TViewRows = std::vector<std::vector<TViewValue>>;

struct TServerView {
  std::string Name;    // "NLS_SESSION_PARAMETERS"
  std::string Columns; // "PARAMETER VARCHAR2(30), VALUE VARCHAR2(64)"
  // Called on every scan, on the connection's thread; may query db. An
  // EOciError thrown here fails the statement with its text.
  std::function<TViewRows(sqlite3* db)> Rows;
};

void RegisterServerView(sqlite3* db, TServerView view);
