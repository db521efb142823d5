#pragma once
// How the columns of a result reach the client: the type describe reports for
// a column, which is also the type a PL/SQL block's value is converted from
// when it goes to a host variable (PlSqlRunner.h).

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Errors.h"

#include <sqlite3.h>

#include <map>
#include <string>

// The declared type of column `column` (a table's column, or an object,
// collection or REF column of the account's types), else the type the
// translation knew for the expression by the column's name, else, when the
// statement stands on a row, the type of the value there: a number, a DATE in
// the stored form, else a text.
TColumnType ResultColumnType(sqlite3_stmt* stmt, int column,
                             const std::map<std::string, TColumnType>& expressionTypes,
                             const std::string& account, bool onRow);

// Whether ResultColumnType knows the column's type without a row.
bool IsTypedWithoutRow(sqlite3_stmt* stmt, int column,
                       const std::map<std::string, TColumnType>& expressionTypes, const std::string& account);

bool IsObjectColumn(const TColumnType& type);

// An object, collection or REF column reaches the client only through an
// object define; no other define or host variable can take its value.
EOciError ObjectDefineRefused(const TColumnType& type);
