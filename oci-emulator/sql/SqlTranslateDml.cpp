// DATE and CHAR columns meeting text, quoted names, and the keys of key
// triggers (SqlTranslate.h).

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
  if (i != NoToken && IsWord(tokens[i], "SELECT"))
    return SelectedValues(tokens, i, table->second, names, dates, edits);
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

TTokens RewriteColumns(const TTokens& tokens, sqlite3* db, const TBindTypes& binds) {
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
