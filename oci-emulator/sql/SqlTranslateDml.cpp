// DATE and CHAR columns meeting text, quoted names, the keys of key
// triggers, and DML through views (SqlTranslate.h).

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectTables.h"
#include "oci-emulator/server/Sequences.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/server/ViewColumns.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>
#include <iterator>

namespace {

struct TNamedColumn {
  std::string Name;  // as the catalogue keeps it
  std::string Upper; // upper-cased
  bool Typed = false;
  TColumnType Type;
  std::string Declared; // the declaration as SQLite keeps it

  bool IsDate() const { return Typed && Type.DataType == OraTypeDate; }
};

// Table name (upper-cased) -> its columns in order.
using TColumns = std::vector<TNamedColumn>;

std::map<std::string, TColumns> NamedTables(const TTokens& tokens, sqlite3* db) {
  std::map<std::string, TColumns> tables;
  for (const TToken& token : tokens) {
    if (!IsName(token)) continue;
    const std::string name = NameOf(token);
    if (tables.count(name) == 1) continue;
    int rc = SQLITE_OK;
    const TSqliteStatement owned = PrepareStatement(db, "SELECT NAME, TYPE FROM PRAGMA_TABLE_INFO(?)", rc);
    if (rc != SQLITE_OK) continue;
    sqlite3_stmt* stmt = owned.get();
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    TColumns columns;
    std::map<std::string, TColumnType> viewTypes;
    bool viewRead = false;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const auto* declared = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      TNamedColumn named;
      named.Name = column != nullptr ? column : "";
      named.Upper = UpperText(named.Name);
      named.Typed = declared != nullptr && ColumnTypeFromDeclared(declared, named.Type);
      named.Declared = declared != nullptr ? declared : "";
      if (!named.Typed) {
        // A view's expression column: its type as the view's creation kept it.
        if (!viewRead) viewTypes = ViewColumnTypes(db, name);
        viewRead = true;
        const auto kept = viewTypes.find(named.Upper);
        if (kept != viewTypes.end()) {
          named.Typed = true;
          named.Type = kept->second;
          named.Declared = DeclaredType(kept->second);
        }
      }
      columns.push_back(std::move(named));
    }
    if (!columns.empty()) tables[name] = std::move(columns);
  }
  return tables;
}

void WrapDate(TEdits& edits, std::size_t value) {
  edits.Before[value] += "OCIEMU_DATE_IN(";
  edits.After[value] += ")";
}

// What is known to be a DATE in a statement: its DATE columns and the
// placeholders bound as DATEs.
struct TDateValues {
  const std::set<std::string>& Columns;
  const std::set<std::string>& Binds;
};

bool IsTextColumn(const TNamedColumn& column) {
  return column.Typed && (column.Type.DataType == OraTypeVarchar2 || column.Type.DataType == OraTypeChar);
}

// A value (its significant tokens) set into a column, converted as Oracle
// converts it: anything but a DATE into a DATE column is read as a date (a
// text in the session's format; a number is refused), a DATE into a text
// column is written in the session's format, a number as the server writes
// it.
void WrapValue(const TTokens& tokens, const TNamedColumn& column, const std::vector<std::size_t>& item,
               const TDateValues& dates, TEdits& edits) {
  const bool literal = item.size() == 1 && tokens[item[0]].Kind == TSqlTokenKind::String;
  const bool date = IsDateExpression(tokens, item, dates.Columns, dates.Binds);
  const char* conversion = nullptr;
  if (column.IsDate() && !date) conversion = "OCIEMU_DATE_IN(";
  if (IsTextColumn(column)) conversion = date ? "TO_CHAR(" : literal ? nullptr : "OCIEMU_TEXT(";
  if (conversion == nullptr) return;
  edits.Before[item.front()] += conversion;
  edits.After[item.back()] += ")";
}

// UPDATE t SET column = value, ...: each value as WrapValue says; the "="
// of the assignments go to `assignments`.
void UpdateValues(const TTokens& tokens, const std::map<std::string, TColumns>& tables,
                  const TDateValues& dates, TEdits& edits, std::set<std::size_t>& assignments) {
  std::size_t i = FirstSig(tokens);
  if (i == NoToken || !IsWord(tokens[i], "UPDATE")) return;
  i = NextSig(tokens, i);
  if (i == NoToken) return;
  const auto table = tables.find(NameOf(tokens[i]));
  if (table == tables.end()) return;
  while (i != NoToken && !IsWord(tokens[i], "SET"))
    i = NextSig(tokens, i);
  while (i != NoToken) {
    const std::size_t name = NextSig(tokens, i);
    const std::size_t equals = name == NoToken ? NoToken : NextSig(tokens, name);
    if (equals == NoToken || !IsName(tokens[name]) || !IsSymbol(tokens[equals], "=")) return;
    assignments.insert(equals);
    std::vector<std::size_t> item;
    int depth = 0;
    for (i = NextSig(tokens, equals); i != NoToken; i = NextSig(tokens, i)) {
      if (depth == 0 && (IsSymbol(tokens[i], ",") || IsWord(tokens[i], "WHERE") || IsSymbol(tokens[i], ";")))
        break;
      if (IsSymbol(tokens[i], "(")) ++depth;
      if (IsSymbol(tokens[i], ")")) --depth;
      item.push_back(i);
    }
    for (const TNamedColumn& column : table->second)
      if (column.Upper == NameOf(tokens[name]) && !item.empty())
        WrapValue(tokens, column, item, dates, edits);
    if (i == NoToken || !IsSymbol(tokens[i], ",")) return;
  }
}

// INSERT INTO t [(columns)] SELECT items FROM ...: each item, without the
// name the select list was given, as WrapValue says.
void SelectedValues(const TTokens& tokens, std::size_t select, const TColumns& columns,
                    const std::vector<std::string>& names, const TDateValues& dates, TEdits& edits) {
  std::vector<std::vector<std::size_t>> items = ListItems(tokens, select, NoToken, [](const TToken& token) {
    return IsWord(token, "FROM") || IsSymbol(token, ";");
  });
  if (!items.front().empty() &&
      (IsWord(tokens[items.front().front()], "DISTINCT") || IsWord(tokens[items.front().front()], "UNIQUE")))
    items.front().erase(items.front().begin());
  for (std::size_t n = 0; n < names.size() && n < items.size(); ++n) {
    std::vector<std::size_t>& item = items[n];
    // After a "*" the items no longer match the columns one by one.
    if (item.empty() || IsSymbol(tokens[item.back()], "*")) return;
    if (item.size() > 2 && IsWord(tokens[item[item.size() - 2]], "AS")) item.resize(item.size() - 2);
    for (const TNamedColumn& column : columns)
      if (column.Upper == names[n] && !item.empty() && (IsTextColumn(column) || column.IsDate()))
        WrapValue(tokens, column, item, dates, edits);
  }
}

// INSERT INTO t [(columns)] SELECT ... into a table with key triggers: Oracle
// fires the trigger once for each row, in the order the SELECT gives them. A
// key expression in the select list would be taken before SQLite sorts,
// groups or removes duplicates, so the SELECT is kept whole in a
// materialized CTE (its rows stored in its own order) and the keys are taken
// as its rows are read back:
//   WITH OCIEMU_INSERTED_ROWS (OCIEMU_C1, ...) AS MATERIALIZED (select)
//   SELECT OCIEMU_C1, COALESCE(OCIEMU_C2, OCIEMU_NEXTVAL('S')) ...
// The CTE's column list would give SQLite's own message for a select list
// of the wrong length, so the length is checked here where it can be.
void SelectedKeys(const TTokens& tokens, std::size_t select, std::size_t columnsClose,
                  const std::vector<std::string>& names, const std::vector<TKeyTrigger>& triggers,
                  TEdits& edits) {
  if (triggers.empty() || names.empty()) return;
  std::vector<std::vector<std::size_t>> items = ListItems(tokens, select, NoToken, [](const TToken& token) {
    return IsWord(token, "FROM") || IsSymbol(token, ";");
  });
  bool star = false;
  for (const std::vector<std::size_t>& item : items)
    star = star || (!item.empty() && IsSymbol(tokens[item.back()], "*"));
  if (!star && items.size() != names.size())
    throw EOciError(items.size() > names.size() ? OraTooManyValues : OraNotEnoughValues);
  std::size_t last = tokens.size();
  while (last > select && (Skippable(tokens[last - 1]) || IsSymbol(tokens[last - 1], ";")))
    --last;
  if (last <= select) return;
  std::string columns, selected;
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string column = "OCIEMU_C" + std::to_string(n + 1);
    std::string value = column;
    for (const TKeyTrigger& trigger : triggers) {
      if (trigger.Column != names[n]) continue;
      const std::string next = "OCIEMU_NEXTVAL(" + QuotedText(trigger.Sequence) + ")";
      value = trigger.WhenNull ? "COALESCE(" + value + ", " + next + ")" : next;
    }
    columns += (n == 0 ? "" : ", ") + column;
    selected += (n == 0 ? "" : ", ") + value;
  }
  for (const TKeyTrigger& trigger : triggers) {
    if (std::find(names.begin(), names.end(), trigger.Column) != names.end() || columnsClose == NoToken)
      continue;
    edits.Before[columnsClose] += ", " + QuotedIdentifier(trigger.Column);
    selected += ", OCIEMU_NEXTVAL(" + QuotedText(trigger.Sequence) + ")";
  }
  edits.Before[select] += "WITH OCIEMU_INSERTED_ROWS (" + columns + ") AS MATERIALIZED (";
  edits.After[last - 1] += ") SELECT " + selected + " FROM OCIEMU_INSERTED_ROWS";
}

// INSERT INTO t [(columns)] VALUES (values): the values as WrapValue says, and
// the keys the table's key triggers assign (Sequences.h).
void InsertValues(const TTokens& tokens, const std::map<std::string, TColumns>& tables, sqlite3* db,
                  const TDateValues& dates, TEdits& edits) {
  std::size_t i = FirstSig(tokens);
  if (i == NoToken || !IsWord(tokens[i], "INSERT")) return;
  i = NextSig(tokens, i);
  if (i == NoToken || !IsWord(tokens[i], "INTO")) return;
  i = NextSig(tokens, i);
  if (i == NoToken) return;
  const auto table = tables.find(NameOf(tokens[i]));
  if (table == tables.end()) return;
  std::vector<std::string> names;
  std::size_t columnsClose = NoToken;
  i = NextSig(tokens, i);
  if (i != NoToken && IsSymbol(tokens[i], "(")) {
    columnsClose = MatchForward(tokens, i);
    for (std::size_t k = i + 1; k < columnsClose; ++k)
      if (IsName(tokens[k])) names.push_back(NameOf(tokens[k]));
    i = NextSig(tokens, columnsClose);
  } else {
    for (const TNamedColumn& column : table->second)
      names.push_back(column.Upper);
  }
  if (i != NoToken && IsWord(tokens[i], "SELECT")) {
    SelectedValues(tokens, i, table->second, names, dates, edits);
    return SelectedKeys(tokens, i, columnsClose, names, KeyTriggers(db, table->first), edits);
  }
  if (i == NoToken || !IsWord(tokens[i], "VALUES")) return;
  const std::size_t open = NextSig(tokens, i);
  if (open == NoToken || !IsSymbol(tokens[open], "(")) return;
  const std::size_t close = MatchForward(tokens, open);
  std::vector<std::vector<std::size_t>> values(1);
  int depth = 0;
  for (std::size_t k = open + 1; k < close; ++k) {
    if (depth == 0 && IsSymbol(tokens[k], ",")) {
      values.emplace_back();
      continue;
    }
    if (IsSymbol(tokens[k], "(")) ++depth;
    if (IsSymbol(tokens[k], ")")) --depth;
    if (!Skippable(tokens[k])) values.back().push_back(k);
  }
  const std::vector<TKeyTrigger> triggers = KeyTriggers(db, table->first);
  for (std::size_t column = 0; column < names.size() && column < values.size(); ++column) {
    const std::vector<std::size_t>& item = values[column];
    bool key = false;
    for (const TKeyTrigger& trigger : triggers)
      key = key || trigger.Column == names[column];
    for (const TNamedColumn& named : table->second)
      if (named.Upper == names[column] && !item.empty() && !key) WrapValue(tokens, named, item, dates, edits);
  }
  for (const TKeyTrigger& trigger : triggers) {
    const std::string next = "OCIEMU_NEXTVAL('" + trigger.Sequence + "')";
    const auto named = std::find(names.begin(), names.end(), trigger.Column);
    const auto column = static_cast<std::size_t>(named - names.begin());
    if (named == names.end() && columnsClose != NoToken) {
      edits.Before[columnsClose] += ", " + QuotedIdentifier(trigger.Column);
      edits.Before[close] += ", " + next;
    } else if (column < values.size() && !values[column].empty()) {
      const std::vector<std::size_t>& item = values[column];
      if (trigger.WhenNull) {
        edits.Before[item.front()] += "COALESCE(";
        edits.After[item.back()] += ", " + next + ")";
      } else {
        for (std::size_t k = item.front(); k <= item.back(); ++k)
          edits.Dropped.insert(k);
        edits.After[item.back()] += next;
      }
    }
  }
}

// DML through a view. Oracle changes a view's base rows when the view is the
// columns of one table: DISTINCT, grouping, aggregates, set operators or
// ROWNUM make it ORA-01732, a join ORA-01779, and writing a column that an
// expression makes ORA-01733. Such a statement is rewritten onto the table
// (SQLite changes no view): the view's names become the table's, an INSERT
// without a column list names the view's columns, and an UPDATE or DELETE
// keeps to the rows the view's WHERE lets through. What that rewriting
// cannot do for sure (a renamed column in a statement with a subquery, an
// aliased statement over a view with a WHERE) is refused with ORA-03001
// rather than risk changing other rows.
struct TViewShape {
  std::string Base, Alias;          // the table and its alias in the view's query
  std::vector<std::string> Columns; // the view's columns, as the catalogue names them
  std::vector<std::string> Sources; // each one's column of the table; "" for an expression
  std::string Where;                // the view's condition, as SQLite keeps it
};

EOciError Unimplemented(const char* what) {
  return EOciError(OraUnimplementedFeature, std::string("unimplemented feature: ") + what);
}

std::string ViewSql(sqlite3* db, const std::string& name) {
  int rc = SQLITE_OK;
  const TSqliteStatement query = PrepareStatement(
      db, "SELECT SQL FROM SQLITE_SCHEMA WHERE TYPE = 'view' AND NAME = ? COLLATE NOCASE", rc);
  if (rc != SQLITE_OK) return {};
  sqlite3_bind_text(query.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(query.get()) != SQLITE_ROW) return {};
  const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0));
  return sql != nullptr ? sql : "";
}

std::vector<std::string> CatalogueColumns(sqlite3* db, const std::string& name) {
  std::vector<std::string> columns;
  int rc = SQLITE_OK;
  const TSqliteStatement query = PrepareStatement(db, "SELECT NAME FROM PRAGMA_TABLE_INFO(?)", rc);
  if (rc != SQLITE_OK) return columns;
  sqlite3_bind_text(query.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(query.get()) == SQLITE_ROW) {
    const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0));
    columns.emplace_back(column != nullptr ? column : "");
  }
  return columns;
}

bool IsAggregate(const TTokens& tokens, std::size_t i) {
  static const char* const aggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "GROUP_CONCAT", "TOTAL"};
  const std::size_t next = NextSig(tokens, i);
  if (next == NoToken || !IsSymbol(tokens[next], "(")) return false;
  for (const char* aggregate : aggregates)
    if (IsWord(tokens[i], aggregate)) return true;
  return false;
}

// The shape of the view's query, or the error any DML through it gets.
TViewShape ViewShape(sqlite3* db, const std::string& view, const std::string& sql) {
  const TTokens tokens = Tokens(sql);
  std::size_t select = NoToken;
  for (std::size_t i = 0; i < tokens.size() && select == NoToken; ++i) {
    if (IsSymbol(tokens[i], "(")) i = MatchForward(tokens, i); // the view's column list
    if (IsWord(tokens[i], "AS")) select = NextSig(tokens, i);
  }
  if (select == NoToken || !IsWord(tokens[select], "SELECT")) throw EOciError(OraViewNotChangeable);
  const std::size_t first = NextSig(tokens, select);
  if (first != NoToken && (IsWord(tokens[first], "DISTINCT") || IsWord(tokens[first], "UNIQUE")))
    throw EOciError(OraViewNotChangeable);
  std::size_t from = NoToken, fromEnd = tokens.size(), where = NoToken, whereEnd = tokens.size();
  bool join = false;
  int depth = 0;
  for (std::size_t i = select; i < tokens.size(); ++i) {
    // Anywhere in the select list; the WHERE's subqueries may aggregate.
    if ((from == NoToken || depth == 0) && (IsWord(tokens[i], "OVER") || IsAggregate(tokens, i)))
      throw EOciError(OraViewNotChangeable);
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth != 0) continue;
    for (const char* word : {"UNION", "INTERSECT", "EXCEPT", "MINUS", "GROUP", "HAVING", "LIMIT", "CONNECT"})
      if (IsWord(tokens[i], word)) throw EOciError(OraViewNotChangeable);
    if (from == NoToken && IsWord(tokens[i], "FROM")) from = i;
    if (from != NoToken && where == NoToken && IsWord(tokens[i], "WHERE")) {
      fromEnd = i;
      where = i;
    }
    if (IsWord(tokens[i], "ORDER")) {
      if (where == NoToken && fromEnd == tokens.size()) fromEnd = i;
      whereEnd = i;
    }
    if (from != NoToken && fromEnd == tokens.size() &&
        (IsSymbol(tokens[i], ",") || IsWord(tokens[i], "JOIN")))
      join = true;
  }
  if (join) throw EOciError(OraNotKeyPreserved);
  const std::size_t table = from == NoToken ? NoToken : NextSig(tokens, from);
  if (table == NoToken || !IsName(tokens[table])) throw EOciError(OraViewNotChangeable);
  TViewShape shape;
  shape.Base = NameOf(tokens[table]);
  std::size_t alias = NextSig(tokens, table);
  if (alias != NoToken && alias < fromEnd && IsWord(tokens[alias], "AS")) alias = NextSig(tokens, alias);
  if (alias != NoToken && alias < fromEnd) {
    if (!IsName(tokens[alias]) || NextSig(tokens, alias) < fromEnd) throw EOciError(OraNotKeyPreserved);
    shape.Alias = NameOf(tokens[alias]);
  }
  if (where != NoToken)
    shape.Where = Join(
        TTokens(tokens.begin() + static_cast<long>(where) + 1, tokens.begin() + static_cast<long>(whereEnd)));
  const std::vector<std::string> baseColumns = CatalogueColumns(db, shape.Base);
  const auto isBase = [&](const TToken& token) {
    if (!IsName(token)) return false;
    for (const std::string& column : baseColumns)
      if (UpperText(column) == UpperText(NameOf(token))) return true;
    return false;
  };
  const auto qualifier = [&](const TToken& token) {
    return IsName(token) && (NameOf(token) == shape.Base || NameOf(token) == shape.Alias);
  };
  for (const std::vector<std::size_t>& item :
       ListItems(tokens, select, NoToken, [](const TToken& token) { return IsWord(token, "FROM"); })) {
    const std::size_t n = item.size();
    const auto at = [&](std::size_t k) -> const TToken& { return tokens[item[k]]; };
    if (n >= 1 && IsSymbol(at(n - 1), "*")) {
      shape.Sources.insert(shape.Sources.end(), baseColumns.begin(), baseColumns.end());
      continue;
    }
    // column [[AS] alias], or qualifier.column [[AS] alias]
    const bool qualified = n >= 3 && IsSymbol(at(1), ".") && qualifier(at(0));
    const std::size_t column = qualified ? 2 : 0;
    const std::size_t rest = n - column - 1;
    const bool plain = n > column && isBase(at(column)) &&
                       (rest == 0 || (rest == 1 && IsName(at(n - 1))) ||
                        (rest == 2 && IsWord(at(column + 1), "AS") && IsName(at(n - 1))));
    shape.Sources.push_back(plain ? NameOf(at(column)) : "");
  }
  shape.Columns = CatalogueColumns(db, view);
  if (shape.Columns.size() != shape.Sources.size()) throw Unimplemented("this change through a view");
  return shape;
}

std::size_t DmlTarget(const TTokens& tokens) {
  const std::size_t verb = FirstSig(tokens);
  if (verb == NoToken) return NoToken;
  std::size_t target = NextSig(tokens, verb);
  if (IsWord(tokens[verb], "INSERT") || IsWord(tokens[verb], "DELETE")) {
    if (target != NoToken && (IsWord(tokens[target], "INTO") || IsWord(tokens[target], "FROM")))
      target = NextSig(tokens, target);
  } else if (!IsWord(tokens[verb], "UPDATE")) {
    return NoToken;
  }
  return target != NoToken && IsName(tokens[target]) ? target : NoToken;
}

// A DML statement through a view, rewritten onto its table (above); any
// other statement as it is.
TTokens ThroughView(const TTokens& tokens, sqlite3* db) {
  const std::size_t target = DmlTarget(tokens);
  // A name with an owner is one the translation did not make the session's own.
  if (target == NoToken ||
      (NextSig(tokens, target) != NoToken && IsSymbol(tokens[NextSig(tokens, target)], ".")))
    return tokens;
  const std::string view = NameOf(tokens[target]);
  const std::string sql = ViewSql(db, view);
  if (sql.empty()) return tokens;
  const TViewShape shape = ViewShape(db, view, sql);
  const std::size_t verb = FirstSig(tokens);
  const bool insert = IsWord(tokens[verb], "INSERT");
  const auto source = [&](const std::string& name) -> const std::string* {
    for (std::size_t k = 0; k < shape.Columns.size(); ++k)
      if (UpperText(shape.Columns[k]) == UpperText(name)) return &shape.Sources[k];
    return nullptr;
  };
  // The columns the statement writes: none of them an expression.
  std::vector<std::size_t> written;
  std::size_t after = NextSig(tokens, target);
  const bool columnList = insert && after != NoToken && IsSymbol(tokens[after], "(");
  if (columnList)
    for (std::size_t k = after + 1; k < MatchForward(tokens, after); ++k)
      if (IsName(tokens[k])) written.push_back(k);
  for (std::size_t i = 0; !insert && i < tokens.size(); ++i) {
    if (!IsSymbol(tokens[i], "=") || !IsAssignment(tokens, i)) continue;
    const std::size_t name = PrevSig(tokens, i);
    if (!IsSymbol(tokens[name], ")")) {
      written.push_back(name);
      continue;
    }
    for (std::size_t k = MatchBackward(tokens, name) + 1; k < name; ++k)
      if (IsName(tokens[k])) written.push_back(k);
  }
  for (std::size_t k : written) {
    const std::string* column = source(NameOf(tokens[k]));
    if (column == nullptr)
      throw EOciError(OraInvalidIdentifier, "\"" + NameOf(tokens[k]) + "\": invalid identifier");
    if (column->empty()) throw EOciError(OraViewVirtualColumn);
  }
  if (insert && !columnList)
    for (const std::string& column : shape.Sources)
      if (column.empty()) throw EOciError(OraViewVirtualColumn);

  // An INSERT names the view's columns only in its column list; its SELECT
  // reads tables of its own.
  const std::size_t end = !insert ? tokens.size() : columnList ? MatchForward(tokens, after) : target;
  bool subquery = false, renamed = false;
  for (std::size_t i = NextSig(tokens, target); i != NoToken && i < end; i = NextSig(tokens, i))
    subquery = subquery || IsWord(tokens[i], "SELECT");
  for (std::size_t k = 0; k < shape.Columns.size(); ++k)
    renamed =
        renamed || (!shape.Sources[k].empty() && UpperText(shape.Sources[k]) != UpperText(shape.Columns[k]));
  if (subquery && renamed) throw Unimplemented("a subquery in a change of a view's renamed columns");
  // An alias the statement gives the view (UPDATE v AS x, as the DML alias
  // rewriting leaves it).
  std::size_t alias = NextSig(tokens, target);
  if (alias != NoToken && IsWord(tokens[alias], "AS"))
    alias = NextSig(tokens, alias);
  else
    alias = NoToken;
  const std::vector<std::string> baseColumns = CatalogueColumns(db, shape.Base);
  const auto IsBaseColumn = [&](const std::string& name) {
    return std::any_of(baseColumns.begin(), baseColumns.end(),
                       [&](const std::string& column) { return UpperText(column) == UpperText(name); });
  };
  const bool bounded = !insert && !shape.Where.empty();
  if (bounded && alias != NoToken) throw Unimplemented("an alias of a view with a WHERE clause");

  TEdits edits;
  edits.Dropped.insert(target);
  edits.After[target] = QuotedIdentifier(shape.Base);
  if (bounded && !shape.Alias.empty()) edits.After[target] += " AS " + QuotedIdentifier(shape.Alias);
  const std::string qualifier = QuotedIdentifier(bounded && !shape.Alias.empty() ? shape.Alias : shape.Base);
  for (std::size_t i = NextSig(tokens, target); i != NoToken && i < end; i = NextSig(tokens, i)) {
    if (i == alias || !IsName(tokens[i])) continue;
    const std::size_t next = NextSig(tokens, i);
    if (next != NoToken && IsSymbol(tokens[next], "(")) continue; // a function
    if (next != NoToken && IsSymbol(tokens[next], ".")) {
      if (NameOf(tokens[i]) == view) {
        edits.Dropped.insert(i);
        edits.After[i] = qualifier;
      }
      continue;
    }
    const std::string* column = source(NameOf(tokens[i]));
    if (column == nullptr) {
      // A column of the table that the view does not show is none of the
      // statement's, though SQLite would find it in the table.
      const bool qualified = IsSymbol(tokens[PrevSig(tokens, i)], ".");
      if (qualified || !IsBaseColumn(NameOf(tokens[i]))) continue;
      if (subquery) throw Unimplemented("a subquery naming a column a view does not show");
      throw EOciError(OraInvalidIdentifier, "\"" + NameOf(tokens[i]) + "\": invalid identifier");
    }
    if (column->empty()) throw Unimplemented("a view's expression column in a change through the view");
    edits.Dropped.insert(i);
    edits.After[i] = QuotedIdentifier(*column);
  }
  std::size_t last = tokens.size();
  while (last > 0 && (Skippable(tokens[last - 1]) || IsSymbol(tokens[last - 1], ";")))
    --last;
  if (insert && !columnList) {
    std::string names;
    for (const std::string& column : shape.Sources)
      names += (names.empty() ? "" : ", ") + QuotedIdentifier(column);
    edits.After[target] += " (" + names + ")";
  }
  if (bounded) {
    std::size_t where = NoToken;
    int depth = 0;
    for (std::size_t i = target; i < tokens.size(); ++i) {
      if (IsSymbol(tokens[i], "(")) ++depth;
      if (IsSymbol(tokens[i], ")")) --depth;
      if (depth == 0 && where == NoToken && IsWord(tokens[i], "WHERE")) where = i;
    }
    if (where != NoToken) {
      edits.After[where] += " (";
      edits.After[last - 1] += ") AND (" + shape.Where + ")";
    } else {
      edits.After[last - 1] += " WHERE " + shape.Where;
    }
  }
  // A view over a view: on down to the table.
  return ThroughView(edits.Apply(tokens), db);
}

// Oracle compares a CHAR column with a literal blank-padded: the literal as
// the column keeps it, padded to its size, or without the trailing blanks
// that pass it.
std::string PaddedLiteral(const std::string& literal, int size) {
  std::string text = literal.substr(1, literal.size() - 2);
  std::size_t bytes = 0; // of the value: a doubled quote is one byte
  for (std::size_t i = 0; i < text.size(); ++i, ++bytes)
    if (text[i] == '\'') ++i;
  const auto width = static_cast<std::size_t>(size);
  if (bytes < width) return "'" + text + std::string(width - bytes, ' ') + "'";
  while (bytes > width && !text.empty() && text.back() == ' ') {
    text.pop_back();
    --bytes;
  }
  return "'" + text + "'";
}

// The types of the columns the statement's tables hold, by upper-cased name;
// a name whose columns disagree is left out.
std::map<std::string, TColumnType> AgreedColumns(const std::map<std::string, TColumns>& tables) {
  std::map<std::string, TColumnType> types;
  std::set<std::string> mixed;
  for (const auto& [table, columns] : tables)
    for (const TNamedColumn& column : columns) {
      const auto [it, added] = types.emplace(column.Upper, column.Type);
      const bool same = column.Typed && it->second.DataType == column.Type.DataType &&
                        it->second.DataSize == column.Type.DataSize;
      if (!same) mixed.insert(column.Upper);
    }
  for (const std::string& name : mixed)
    types.erase(name);
  return types;
}

void PadLiteral(const TTokens& tokens, std::size_t literal, int size, TEdits& edits) {
  if (tokens[literal].Kind != TSqlTokenKind::String) return;
  edits.Dropped.insert(literal);
  edits.After[literal] += PaddedLiteral(tokens[literal].Text, size);
}

// A quoted name keeps its case: "id" names no column ID. SQLite would match
// it regardless, so a quoted reference that matches only a column of another
// case is refused here, unless the statement gives it as an alias. Only
// upper-case catalogue names are sure to be Oracle's own.
} // namespace

void CheckQuotedNames(const TTokens& tokens, sqlite3* db) {
  bool lowerCase = false;
  for (const TToken& token : tokens)
    lowerCase = lowerCase || (token.Kind == TSqlTokenKind::QuotedName && UpperText(token.Text) != token.Text);
  if (!lowerCase) return;
  const std::map<std::string, TColumns> tables = NamedTables(tokens, db);
  std::set<std::string> aliases;
  std::vector<std::size_t> references;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].Kind != TSqlTokenKind::QuotedName) continue;
    const std::size_t previous = PrevSig(tokens, i);
    const bool alias =
        previous != NoToken &&
        (IsWord(tokens[previous], "AS") || IsName(tokens[previous]) || IsSymbol(tokens[previous], ")") ||
         tokens[previous].Kind == TSqlTokenKind::String || tokens[previous].Kind == TSqlTokenKind::Number);
    if (alias)
      aliases.insert(NameOf(tokens[i]));
    else
      references.push_back(i);
  }
  for (std::size_t i : references) {
    const std::string name = NameOf(tokens[i]);
    const std::string upper = UpperText(name);
    if (upper == name || aliases.count(name) == 1) continue;
    bool exact = false, otherCase = false;
    for (const auto& [table, columns] : tables)
      for (const TNamedColumn& column : columns) {
        exact = exact || column.Name == name;
        otherCase = otherCase || column.Name == upper;
      }
    if (otherCase && !exact) throw EOciError(OraInvalidIdentifier, "\"" + name + "\": invalid identifier");
  }
}

namespace {

std::set<std::string> DateColumnsOf(const std::map<std::string, TColumns>& tables) {
  std::set<std::string> dateColumns;
  for (const auto& [table, columns] : tables)
    for (const TNamedColumn& column : columns)
      if (column.IsDate()) dateColumns.insert(column.Upper);
  return dateColumns;
}

} // namespace

std::set<std::string> DateColumns(const TTokens& tokens, sqlite3* db) {
  return DateColumnsOf(NamedTables(tokens, db));
}

std::map<std::string, TColumnType> StatementColumnTypes(const TTokens& tokens, sqlite3* db) {
  return AgreedColumns(NamedTables(tokens, db));
}

std::map<std::string, TColumnType> ViewExpressionTypes(const TTokens& tokens, sqlite3* db) {
  std::map<std::string, TColumnType> types;
  for (const TToken& token : tokens)
    if (IsName(token)) types.merge(ViewColumnTypes(db, NameOf(token)));
  return types;
}

std::set<std::string> TextColumns(const TTokens& tokens, sqlite3* db) {
  std::set<std::string> textColumns;
  for (const auto& [name, type] : AgreedColumns(NamedTables(tokens, db)))
    if (type.DataType == OraTypeVarchar2 || type.DataType == OraTypeChar) textColumns.insert(name);
  return textColumns;
}

std::set<std::string> ObjectColumns(const TTokens& tokens, sqlite3* db) {
  std::set<std::string> objectColumns;
  for (const auto& [table, columns] : NamedTables(tokens, db))
    for (const TNamedColumn& column : columns)
      if (!column.Typed && IsObjectDeclaration(db, column.Declared)) objectColumns.insert(column.Upper);
  return objectColumns;
}

TTokens RewriteColumns(const TTokens& statement, sqlite3* db, const TBindTypes& binds) {
  const TTokens tokens = ThroughView(statement, db);
  const std::map<std::string, TColumns> tables = NamedTables(tokens, db);
  const std::set<std::string> dateColumns = DateColumnsOf(tables);
  const std::map<std::string, TColumnType> agreed = AgreedColumns(tables);
  TEdits edits;
  const TDateValues dates{dateColumns, binds.Date};
  InsertValues(tokens, tables, db, dates, edits);
  std::set<std::size_t> assignments;
  UpdateValues(tokens, tables, dates, edits, assignments);
  // A value compared with a column, as Oracle converts it: a text read as a
  // DATE, a literal blank-padded for a CHAR column, a text read as a number
  // for a NUMBER column (ORA-01722 when it is none, where SQLite would only
  // find no row), and a text column read as a number against a number
  // literal (once: `wrapped`). False when `column` is no column of those
  // types.
  std::set<std::size_t> wrapped;
  const auto convert = [&](std::size_t column, std::size_t value) {
    if (!IsName(tokens[column])) return false;
    const std::string name = NameOf(tokens[column]);
    if (dateColumns.count(name) == 1) {
      if (IsTextValue(tokens[value])) WrapDate(edits, value);
      return true;
    }
    const auto type = agreed.find(name);
    if (type == agreed.end()) return false;
    const bool text = type->second.DataType == OraTypeChar || type->second.DataType == OraTypeVarchar2;
    if (text && tokens[value].Kind == TSqlTokenKind::Number) {
      // Oracle compares a text with a number as numbers.
      if (wrapped.insert(column).second) {
        edits.Before[QualifiedStart(tokens, column)] += "TO_NUMBER(";
        edits.After[column] += ")";
      }
      return true;
    }
    if (type->second.DataType == OraTypeChar) {
      PadLiteral(tokens, value, type->second.DataSize, edits);
      if (tokens[value].Kind == TSqlTokenKind::Placeholder &&
          binds.Char.count(PlaceholderName(tokens[value].Text)) == 1) {
        edits.Before[value] += "OCIEMU_CHAR_VALUE(";
        edits.After[value] += ", " + std::to_string(type->second.DataSize) + ")";
      }
      return true;
    }
    if (type->second.DataType != OraTypeNumber) return false;
    if (IsTextValue(tokens[value])) {
      edits.Before[value] += "TO_NUMBER(";
      edits.After[value] += ")";
    }
    return true;
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::size_t left = PrevSig(tokens, i);
    std::size_t right = NextSig(tokens, i);
    if (left == NoToken || right == NoToken) continue;
    if ((IsWord(tokens[i], "IN") || IsWord(tokens[i], "BETWEEN")) && IsWord(tokens[left], "NOT"))
      left = PrevSig(tokens, left);
    if (left == NoToken) continue;
    // A qualified column on the right: its last name is the column.
    if (IsName(tokens[right])) right = QualifiedEnd(tokens, right);
    const std::size_t first = NextSig(tokens, right);
    if (IsWord(tokens[i], "IN") && IsSymbol(tokens[right], "(") && first != NoToken &&
        !IsWord(tokens[first], "SELECT")) {
      // Each value of the list that stands alone.
      const std::size_t close = MatchForward(tokens, right);
      for (std::size_t k = first; k != NoToken && k < close; k = NextSig(tokens, k)) {
        const std::size_t after = NextSig(tokens, k);
        const std::size_t before = PrevSig(tokens, k);
        const bool alone = (before == right || IsSymbol(tokens[before], ",")) &&
                           (after == close || IsSymbol(tokens[after], ","));
        if (alone && !convert(left, k)) break;
      }
      continue;
    }
    if (IsWord(tokens[i], "BETWEEN")) {
      // col BETWEEN low AND high, each bound a single value.
      const std::size_t low = right;
      const std::size_t conjunction = NextSig(tokens, low);
      const std::size_t high = conjunction == NoToken ? NoToken : NextSig(tokens, conjunction);
      if (high == NoToken || !IsWord(tokens[conjunction], "AND")) continue;
      const std::size_t after = NextSig(tokens, high);
      const bool alone = after == NoToken || tokens[after].Kind == TSqlTokenKind::Word ||
                         IsSymbol(tokens[after], ")") || IsSymbol(tokens[after], ";");
      if (alone && convert(left, low)) convert(left, high);
      continue;
    }
    // An assignment's column stays as it is.
    if (IsComparison(tokens[i]) && (assignments.count(i) == 1 || !convert(left, right))) convert(right, left);
  }
  return edits.Apply(tokens);
}
