#pragma once
// How the columns of a result reach the client: the type describe reports for
// a column, which is also the type a PL/SQL block's value is converted from
// when it goes to a host variable (PlSqlRunner.h).

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Errors.h"

#include <sqlite3.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The declared type of column `column` (a table's column, or an object,
// collection or REF column of the account's types), else the type the
// translation knew for the expression by the column's name, else, when the
// statement stands on a row, the type of the value there: a number, a DATE in
// the stored form, else a text.
TColumnType ResultColumnType(sqlite3_stmt* stmt, int column,
                             const std::map<std::string, TColumnType>& expressionTypes,
                             const std::string& account, bool onRow);

// ResultColumnType's answer when it needs no row; nullopt when it does.
std::optional<TColumnType> TypeWithoutRow(sqlite3_stmt* stmt, int column,
                                          const std::map<std::string, TColumnType>& expressionTypes,
                                          const std::string& account);
// ResultColumnType's answer for a column TypeWithoutRow leaves untyped.
TColumnType UntypedColumnType(sqlite3_stmt* stmt, int column, bool onRow);

// What describe reports of a result column that no row decides.
struct TResultColumn {
  std::string Name;
  std::optional<TColumnType> Type; // none: the row's value decides (UntypedColumnType)
  bool Nullable = true;
};
// The first `count` columns of a compiled query as describe reports them: a
// name the select list gave in quotes as it stands, else in capitals;
// nullable unless the column is a table's NOT NULL one.
std::vector<TResultColumn> DescribeResultColumns(sqlite3_stmt* stmt, int count,
                                                 const std::map<std::string, TColumnType>& expressionTypes,
                                                 const std::set<std::string>& selectListNames,
                                                 const std::string& account);

bool IsObjectColumn(const TColumnType& type);

// An object, collection or REF column reaches the client only through an
// object define; no other define or host variable can take its value.
EOciError ObjectDefineRefused(const TColumnType& type);
