#include "oci-emulator/sql/SqlTranslate.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/TextCase.h"

#include <atomic>

namespace {

bool HasSchemaObject(sqlite3* db, const char* type, const std::string& name) {
  int rc = SQLITE_OK;
  const TSqliteStatement stmt =
      PrepareStatement(db, "SELECT 1 FROM SQLITE_SCHEMA WHERE TYPE = ? AND NAME = ? COLLATE NOCASE", rc);
  if (rc != SQLITE_OK) return false;
  sqlite3_bind_text(stmt.get(), 1, type, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

bool IsTable(sqlite3* db, const std::string& name) {
  return HasSchemaObject(db, "table", name);
}

// The session's own objects named with their owner (SCOTT.T, SCOTT.T.COLUMN,
// SCOTT.S.NEXTVAL) are the ones the database holds under their own names.
// Another owner's name stays, for SQLite to find no such table: the emulator
// keeps one schema and grants nothing. Where the account's name also names a
// table or an alias of the statement, only a qualifier of a table, view or
// sequence that exists is the owner.
TTokens DropOwnSchema(const TTokens& tokens, sqlite3* db, const TSessionState& session) {
  if (session.Account.empty()) return tokens;
  const auto isAccount = [&](std::size_t i) {
    return IsName(tokens[i]) && NameOf(tokens[i]) == session.Account;
  };
  bool nameInUse = IsTable(db, session.Account) || HasSchemaObject(db, "view", session.Account);
  for (std::size_t i = 0; i < tokens.size() && !nameInUse; ++i) {
    const std::size_t next = NextSig(tokens, i);
    nameInUse = isAccount(i) && (next == NoToken || !IsSymbol(tokens[next], "."));
  }
  TEdits edits;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::size_t dot = NextSig(tokens, i);
    const std::size_t name = dot == NoToken ? NoToken : NextSig(tokens, dot);
    const std::size_t previous = PrevSig(tokens, i);
    if (name == NoToken || !isAccount(i) || !IsSymbol(tokens[dot], ".") || !IsName(tokens[name]) ||
        (previous != NoToken && IsSymbol(tokens[previous], ".")))
      continue;
    const std::size_t memberDot = NextSig(tokens, name);
    const std::size_t member = memberDot == NoToken ? NoToken : NextSig(tokens, memberDot);
    const bool sequence = member != NoToken && IsSymbol(tokens[memberDot], ".") &&
                          (IsWord(tokens[member], "NEXTVAL") || IsWord(tokens[member], "CURRVAL"));
    const std::string object = NameOf(tokens[name]);
    if (nameInUse && !sequence && !IsTable(db, object) && !HasSchemaObject(db, "view", object)) continue;
    for (std::size_t k = i; k <= dot; ++k)
      edits.Dropped.insert(k);
  }
  return edits.Apply(tokens);
}

} // namespace

std::string WithoutOwnSchema(std::string_view sql, sqlite3* db, const TSessionState& session) {
  return Join(DropOwnSchema(Tokens(sql), db, session));
}

namespace {

// ROWID compared with a text reads the text as a ROWID (keeping SQLite's
// lookup by rowid); anywhere else it is the ROWID's text.
void RewriteRowid(const TTokens& tokens, std::size_t at, TEdits& edits) {
  // After a column name it is the column type of CREATE TABLE.
  const std::size_t owner = PrevSig(tokens, at);
  if (owner != NoToken && IsName(tokens[owner])) return;
  const std::size_t next = NextSig(tokens, at);
  const std::size_t value = next == NoToken ? NoToken : NextSig(tokens, next);
  if (value != NoToken && IsSymbol(tokens[next], "=") && IsTextValue(tokens[value])) {
    edits.Before[value] += "OCIEMU_ROWID_IN(";
    edits.After[value] += ")";
    return;
  }
  std::size_t start = at;
  const std::size_t dot = PrevSig(tokens, at);
  if (dot != NoToken && IsSymbol(tokens[dot], ".") && PrevSig(tokens, dot) != NoToken)
    start = PrevSig(tokens, dot);
  const std::size_t previous = PrevSig(tokens, start);
  const std::size_t before = previous == NoToken ? NoToken : PrevSig(tokens, previous);
  if (before != NoToken && IsSymbol(tokens[previous], "=") && IsTextValue(tokens[before])) {
    edits.Before[before] += "OCIEMU_ROWID_IN(";
    edits.After[before] += ")";
    return;
  }
  edits.Before[start] += "OCIEMU_ROWID_TEXT(";
  edits.After[at] += ")";
}

} // namespace

// Oracle keeps unquoted names upper-cased, so a table is created with them
// so: its columns then come out of the catalogue as Oracle names them.
TTokens UpperCaseCreatedNames(TTokens tokens) {
  const std::size_t create = FirstSig(tokens);
  const std::size_t table = create == NoToken ? NoToken : NextSig(tokens, create);
  if (table == NoToken || !IsWord(tokens[create], "CREATE") || !IsWord(tokens[table], "TABLE")) return tokens;
  for (TToken& token : tokens)
    if (token.Kind == TSqlTokenKind::Word) token.Text = UpperText(token.Text);
  return tokens;
}

namespace {

// Where PRIMARY KEY stands in an item at its own depth, else NoToken.
std::size_t PrimaryKeyAt(const TTokens& tokens, const std::vector<std::size_t>& item) {
  int depth = 0;
  for (std::size_t k = 0; k + 1 < item.size(); ++k) {
    if (IsSymbol(tokens[item[k]], "(")) ++depth;
    if (IsSymbol(tokens[item[k]], ")")) --depth;
    if (depth == 0 && IsWord(tokens[item[k]], "PRIMARY") && IsWord(tokens[item[k + 1]], "KEY")) return k;
  }
  return NoToken;
}

bool HasNotNull(const TTokens& tokens, const std::vector<std::size_t>& item) {
  for (std::size_t k = 0; k + 1 < item.size(); ++k)
    if (IsWord(tokens[item[k]], "NOT") && IsWord(tokens[item[k + 1]], "NULL")) return true;
  return false;
}

} // namespace

// SQLite lets a NULL into a primary key that is not a rowid, and numbers the
// row itself when the key is a lone INTEGER column; Oracle refuses NULL in
// every key column (ORA-01400). So each key column is NOT NULL, and an
// INTEGER key is declared INT, which SQLite keeps as an ordinary column of
// the same type.
TTokens KeyColumnsNotNull(const TTokens& tokens) {
  const std::size_t create = FirstSig(tokens);
  const std::size_t table = create == NoToken ? NoToken : NextSig(tokens, create);
  if (table == NoToken || !IsWord(tokens[create], "CREATE") || !IsWord(tokens[table], "TABLE")) return tokens;
  const std::size_t name = NextSig(tokens, table);
  const std::size_t open = name == NoToken ? NoToken : NextSig(tokens, QualifiedEnd(tokens, name));
  if (open == NoToken || !IsSymbol(tokens[open], "(")) return tokens;
  const std::vector<std::vector<std::size_t>> items = ListItems(tokens, open, MatchForward(tokens, open));
  std::set<std::string> keys;
  std::vector<const std::vector<std::size_t>*> columns;
  for (const std::vector<std::size_t>& item : items) {
    if (item.empty()) continue;
    const std::size_t key = PrimaryKeyAt(tokens, item);
    const TToken& first = tokens[item.front()];
    const bool constraint = IsWord(first, "CONSTRAINT") || IsWord(first, "PRIMARY") ||
                            IsWord(first, "UNIQUE") || IsWord(first, "CHECK") || IsWord(first, "FOREIGN");
    if (!constraint) {
      columns.push_back(&item);
      if (key != NoToken) keys.insert(NameOf(first));
      continue;
    }
    if (key == NoToken || key + 2 >= item.size() || !IsSymbol(tokens[item[key + 2]], "(")) continue;
    const std::size_t close = MatchForward(tokens, item[key + 2]);
    for (std::size_t k = item[key + 2] + 1; k < close; ++k)
      if (IsName(tokens[k])) keys.insert(NameOf(tokens[k]));
  }
  TEdits edits;
  for (const std::vector<std::size_t>* column : columns) {
    if (keys.count(NameOf(tokens[column->front()])) == 0) continue;
    if (column->size() > 1 && IsWord(tokens[(*column)[1]], "INTEGER")) {
      edits.Dropped.insert((*column)[1]);
      edits.After[(*column)[1]] = "INT";
    }
    if (!HasNotNull(tokens, *column)) edits.After[column->back()] += " NOT NULL";
  }
  return edits.Apply(tokens);
}

namespace {

// The member (NEXTVAL, CURRVAL) a sequence is named with at i, else NoToken.
std::size_t SequenceMember(const TTokens& tokens, std::size_t i) {
  const std::size_t dot = NextSig(tokens, i);
  if (!IsName(tokens[i]) || dot == NoToken || !IsSymbol(tokens[dot], ".")) return NoToken;
  const std::size_t member = NextSig(tokens, dot);
  if (member == NoToken || !(IsWord(tokens[member], "NEXTVAL") || IsWord(tokens[member], "CURRVAL")))
    return NoToken;
  return member;
}

// Where Oracle takes no sequence value (ORA-02287): in a subquery, in the
// WHERE clause of a query, in a query that is grouped, ordered, DISTINCT or
// a member of a set operation.
void CheckSequencePlace(const TTokens& tokens, std::size_t at) {
  const std::size_t select = OwnerSelect(tokens, at);
  if (select == NoToken) return;
  int depth = 0;
  for (std::size_t i = 0; i < select; ++i)
    depth += IsSymbol(tokens[i], "(") ? 1 : IsSymbol(tokens[i], ")") ? -1 : 0;
  const TBlock block = BlockAt(tokens, select);
  const bool inWhere = block.Where != NoToken && at > block.Where && at < block.WhereEnd;
  if (depth > 0 || inWhere || block.Compound || !block.Plain) throw EOciError(OraSequenceNotAllowed);
}

// The calls of seq.NEXTVAL and seq.CURRVAL (Sequences.h). Each NEXTVAL
// carries its occurrence and the translation's own number, so that one value
// serves a row however often it names the sequence; CURRVAL in a statement
// that names NEXTVAL of its sequence is that row's value too.
class TSequenceCalls {
public:
  explicit TSequenceCalls(const TTokens& tokens)
      : FStatement(++GTranslations),
        FRowKey(FirstSig(tokens) != NoToken && IsWord(tokens[FirstSig(tokens)], "UPDATE") ? ", ROWID" : "") {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::size_t member = SequenceMember(tokens, i);
      if (member == NoToken) continue;
      CheckSequencePlace(tokens, i);
      if (IsWord(tokens[member], "NEXTVAL")) FAdvanced.insert(NameOf(tokens[i]));
    }
  }

  std::string Call(const std::string& sequence, const TToken& member) {
    if (IsWord(member, "CURRVAL") && FAdvanced.count(sequence) == 0)
      return "OCIEMU_CURRVAL(" + QuotedText(sequence) + ")";
    return NextCall(sequence);
  }

  // INSERT ... SELECT makes all its rows in one step and names no row, so a
  // row begins where an occurrence comes again; one in a CASE branch that
  // only some rows take would give two rows one value. So the first item
  // of the select list takes each sequence's value first, in every row.
  void MarkRows(const TTokens& tokens, TEdits& edits) {
    const std::size_t insert = FirstSig(tokens);
    if (FAdvanced.empty() || insert == NoToken || !IsWord(tokens[insert], "INSERT")) return;
    std::size_t select = insert;
    int depth = 0;
    for (; select < tokens.size() && !(depth == 0 && IsWord(tokens[select], "SELECT")); ++select)
      depth += IsSymbol(tokens[select], "(") ? 1 : IsSymbol(tokens[select], ")") ? -1 : 0;
    const std::size_t first = select < tokens.size() ? NextSig(tokens, select) : NoToken;
    if (first == NoToken) return;
    // The first item's expression, without the name the select list gave it.
    std::vector<std::size_t> item;
    for (std::size_t i = first; i != NoToken; i = NextSig(tokens, i)) {
      if (depth == 0 && (IsSymbol(tokens[i], ",") || IsWord(tokens[i], "FROM"))) break;
      depth += IsSymbol(tokens[i], "(") ? 1 : IsSymbol(tokens[i], ")") ? -1 : 0;
      item.push_back(i);
    }
    if (item.size() > 2 && IsWord(tokens[item[item.size() - 2]], "AS")) item.resize(item.size() - 2);
    if (item.empty() || IsSymbol(tokens[item.back()], "*")) return;
    std::string taken;
    for (const std::string& sequence : FAdvanced)
      taken += NextCall(sequence) + " IS NULL OR ";
    edits.Before[item.front()] += "CASE WHEN " + taken + "0 = 1 THEN NULL ELSE ";
    edits.After[item.back()] += " END";
  }

private:
  std::string NextCall(const std::string& sequence) {
    return "OCIEMU_NEXTVAL(" + QuotedText(sequence) + ", " + std::to_string(FOccurrences++) + ", " +
           std::to_string(FStatement) + FRowKey + ")";
  }

  static inline std::atomic<long long> GTranslations{0};
  std::set<std::string> FAdvanced;
  const long long FStatement;
  const std::string FRowKey; // ", ROWID" in an UPDATE, whose rows SQLite makes in one step
  int FOccurrences = 0;
};

} // namespace

TTokens RewriteWords(const TTokens& tokens) {
  TEdits edits;
  TSequenceCalls sequences(tokens);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TToken& token = tokens[i];
    const std::size_t next = NextSig(tokens, i);
    const std::size_t previous = PrevSig(tokens, i);
    const bool qualified = previous != NoToken && IsSymbol(tokens[previous], ".");
    if (IsWord(token, "SYS") && next != NoToken && IsSymbol(tokens[next], ".")) {
      for (std::size_t k = i; k <= next; ++k)
        edits.Dropped.insert(k);
    } else if (IsWord(token, "SYSDATE") && !qualified && (next == NoToken || !IsSymbol(tokens[next], "("))) {
      // A column default must be a literal or a parenthesised expression.
      const bool isDefault = previous != NoToken && IsWord(tokens[previous], "DEFAULT");
      edits.Before[i] = isDefault ? "(" : "";
      edits.After[i] = isDefault ? "())" : "()";
    } else if (const std::size_t member = SequenceMember(tokens, i); member != NoToken) {
      for (std::size_t k = i; k <= member; ++k)
        edits.Dropped.insert(k);
      edits.After[member] = sequences.Call(NameOf(token), tokens[member]);
      i = member;
    } else if (IsWord(token, "ROWID")) {
      RewriteRowid(tokens, i, edits);
    } else if (IsWord(token, "MINUS")) {
      edits.Dropped.insert(i);
      edits.After[i] = "EXCEPT";
    } else if (token.Kind == TSqlTokenKind::String && token.Text == "''") {
      edits.Dropped.insert(i);
      edits.After[i] = "NULL";
    }
  }
  sequences.MarkRows(tokens, edits);
  return edits.Apply(tokens);
}

namespace {

std::size_t OperandStart(const TTokens& tokens, std::size_t op) {
  std::size_t i = PrevSig(tokens, op);
  if (i == NoToken) return op;
  if (IsSymbol(tokens[i], ")")) {
    i = MatchBackward(tokens, i);
    const std::size_t function = PrevSig(tokens, i);
    if (function != NoToken && IsName(tokens[function])) i = function;
    return i;
  }
  while (true) {
    const std::size_t dot = PrevSig(tokens, i);
    if (dot == NoToken || !IsSymbol(tokens[dot], ".")) return i;
    const std::size_t qualifier = PrevSig(tokens, dot);
    if (qualifier == NoToken) return i;
    i = qualifier;
  }
}

std::size_t OperandEnd(const TTokens& tokens, std::size_t op) {
  std::size_t i = NextSig(tokens, op);
  if (i == NoToken) return op;
  if (IsSymbol(tokens[i], "-") || IsSymbol(tokens[i], "+")) i = NextSig(tokens, i);
  if (i == NoToken) return tokens.size() - 1;
  if (IsSymbol(tokens[i], "(")) return MatchForward(tokens, i);
  while (true) {
    const std::size_t next = NextSig(tokens, i);
    if (next != NoToken && IsSymbol(tokens[next], "(") && IsName(tokens[i]))
      return MatchForward(tokens, next);
    if (next == NoToken || !IsSymbol(tokens[next], ".")) return i;
    const std::size_t member = NextSig(tokens, next);
    if (member == NoToken) return next;
    i = member;
  }
}

} // namespace

TTokens RewriteConcatenation(const TTokens& tokens, const std::set<std::string>& dateColumns,
                             const std::set<std::string>& dateBinds) {
  TEdits edits;
  // An operand as text: a DATE in the session's format, as Oracle writes it.
  const auto asText = [&](std::size_t first, std::size_t last) {
    std::vector<std::size_t> sig;
    for (std::size_t k = first; k <= last; ++k)
      if (!Skippable(tokens[k])) sig.push_back(k);
    edits.Before[first] +=
        IsDateExpression(tokens, sig, dateColumns, dateBinds) ? "IFNULL(TO_CHAR(" : "IFNULL(OCIEMU_TEXT(";
    edits.After[last] += "),'')";
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!IsSymbol(tokens[i], "||")) continue;
    // A "||" with nothing before it has no left operand to convert.
    if (PrevSig(tokens, i) == NoToken) throw EOciError(OraMissingExpression);
    const std::size_t chainStart = OperandStart(tokens, i);
    edits.Before[chainStart] += "NULLIF(";
    asText(chainStart, PrevSig(tokens, i));
    std::size_t op = i;
    std::size_t end = i;
    while (true) {
      if (NextSig(tokens, op) == NoToken) throw EOciError(OraMissingExpression);
      end = OperandEnd(tokens, op);
      asText(NextSig(tokens, op), end);
      const std::size_t next = NextSig(tokens, end);
      if (next == NoToken || !IsSymbol(tokens[next], "||")) break;
      op = next;
    }
    edits.After[end] += ",'')";
    i = end;
  }
  return edits.Apply(tokens);
}

namespace {

void OrderItem(const TTokens& tokens, std::size_t from, std::size_t to, TEdits& edits) {
  std::size_t last = NoToken;
  for (std::size_t i = from; i < to; ++i) {
    if (IsWord(tokens[i], "NULLS")) return;
    if (!Skippable(tokens[i])) last = i;
  }
  if (last == NoToken) return;
  edits.After[last] += IsWord(tokens[last], "DESC") ? " NULLS FIRST" : " NULLS LAST";
}

} // namespace

TTokens RewriteOrderBy(const TTokens& tokens) {
  TEdits edits;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!IsWord(tokens[i], "ORDER")) continue;
    const std::size_t by = NextSig(tokens, i);
    if (by == NoToken || !IsWord(tokens[by], "BY")) continue;
    int depth = 0;
    std::size_t itemStart = by + 1;
    std::size_t k = by + 1;
    for (; k < tokens.size(); ++k) {
      if (IsSymbol(tokens[k], "(")) ++depth;
      if (IsSymbol(tokens[k], ")") && --depth < 0) break;
      if (depth != 0) continue;
      if (IsSymbol(tokens[k], ";") || IsWord(tokens[k], "FOR") || IsWord(tokens[k], "LIMIT") ||
          IsWord(tokens[k], "UNION") || IsWord(tokens[k], "MINUS"))
        break;
      if (IsSymbol(tokens[k], ",")) {
        OrderItem(tokens, itemStart, k, edits);
        itemStart = k + 1;
      }
    }
    OrderItem(tokens, itemStart, k, edits);
    i = k;
  }
  return edits.Apply(tokens);
}

// UPDATE and DELETE of a table hand back the rowids of their rows, for the
// statement's OCI_ATTR_ROWID.
TTokens ReturnRowids(const TTokens& tokens, sqlite3* db) {
  std::size_t i = FirstSig(tokens);
  if (i == NoToken || !(IsWord(tokens[i], "UPDATE") || IsWord(tokens[i], "DELETE"))) return tokens;
  std::size_t target = NextSig(tokens, i);
  if (target != NoToken && IsWord(tokens[target], "FROM")) target = NextSig(tokens, target);
  if (target == NoToken || !IsName(tokens[target])) return tokens;
  if (!IsTable(db, NameOf(tokens[target]))) return tokens;
  std::size_t last = tokens.size();
  while (last > 0 && (Skippable(tokens[last - 1]) || IsSymbol(tokens[last - 1], ";")))
    --last;
  TEdits edits;
  edits.After[last - 1] = " RETURNING ROWID";
  return edits.Apply(tokens);
}

// Drops a trailing FOR UPDATE clause at depth 0 and says what it locks.
TTokens TakeForUpdate(const TTokens& tokens, TLockedRows& locked) {
  int depth = 0;
  std::size_t from = NoToken;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth != 0) continue;
    if (from == NoToken && IsWord(tokens[i], "FROM")) from = i;
    const std::size_t update = NextSig(tokens, i);
    if (!IsWord(tokens[i], "FOR") || update == NoToken || !IsWord(tokens[update], "UPDATE")) continue;
    locked.Active = true;
    for (std::size_t k = update; k < tokens.size(); ++k)
      locked.NoWait = locked.NoWait || IsWord(tokens[k], "NOWAIT");
    const TTokens kept(tokens.begin(), tokens.begin() + static_cast<long>(i));
    const std::size_t table = from == NoToken ? NoToken : NextSig(kept, from);
    if (table == NoToken || !IsName(kept[table])) return kept;
    locked.Table = NameOf(kept[table]);
    locked.RowidQuery = "SELECT ROWID " + Join(TTokens(kept.begin() + static_cast<long>(from), kept.end()));
    return kept;
  }
  return tokens;
}

TTranslation TranslateSql(std::string_view sql, sqlite3* db, const TSessionState& session,
                          const TBindTypes& binds, TCursorItems cursors) {
  RefuseLexicalErrors(sql);
  TTranslation translation;
  TTokens tokens =
      TakeCursorItems(DropOwnSchema(Tokens(sql), db, session), db, session, cursors, translation);
  TObjectNames objects;
  objects.Calls = ObjectCallNames(tokens, db, session);
  RefuseSqliteSyntax(tokens, objects.Calls);
  CheckQuotedNames(tokens, db);
  tokens = UpperCaseCreatedNames(tokens);
  tokens = KeyColumnsNotNull(tokens);
  tokens = RewriteDmlAlias(tokens);
  tokens = RewriteOuterJoins(std::move(tokens), db);
  const std::set<std::string> dateColumns = DateColumns(tokens, db);
  const std::map<std::string, TColumnType> columns = StatementColumnTypes(tokens, db);
  objects.Columns = ObjectColumns(tokens, db);
  tokens = NameSelectList(tokens, session, dateColumns, columns, objects, translation);
  // A view's expression column has no type SQLite declares.
  for (auto& [name, type] : ViewExpressionTypes(tokens, db))
    translation.ExpressionTypes.emplace(name, type);
  tokens = RewriteObjectCalls(tokens, db, session, translation);
  tokens = RewriteCasts(tokens, db, session, dateColumns, binds.Date, columns);
  tokens = ConvertDateComparisons(tokens, dateColumns, TextColumns(tokens, db), binds.Date);
  tokens = RewriteWords(tokens);
  tokens = RewriteArithmetic(tokens);
  tokens = RewriteConcatenation(tokens, dateColumns, binds.Date);
  tokens = RewriteOrderBy(tokens);
  tokens = RewriteColumns(tokens, db, binds);
  tokens = RewriteRownum(tokens);
  tokens = ReturnRowids(tokens, db);
  tokens = OpenSetMembers(tokens);
  tokens = TakeForUpdate(tokens, translation.LockedRows);
  tokens = BalanceConditionChains(tokens);
  translation.Sql = Join(tokens);
  return translation;
}

bool AppendRowidColumn(std::string& sql, sqlite3* db) {
  const TTokens tokens = Tokens(sql);
  const std::size_t select = FirstSig(tokens);
  if (select == NoToken || !IsWord(tokens[select], "SELECT")) return false;
  const std::size_t first = NextSig(tokens, select);
  if (first == NoToken || IsWord(tokens[first], "DISTINCT") || IsWord(tokens[first], "UNIQUE")) return false;
  int depth = 0;
  std::size_t from = NoToken;
  for (std::size_t i = select; i < tokens.size(); ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth != 0) continue;
    if (IsWord(tokens[i], "UNION") || IsWord(tokens[i], "INTERSECT") || IsWord(tokens[i], "MINUS") ||
        IsWord(tokens[i], "EXCEPT"))
      return false;
    if (from == NoToken && IsWord(tokens[i], "FROM")) from = i;
  }
  const std::size_t table = from == NoToken ? NoToken : NextSig(tokens, from);
  if (table == NoToken || !IsName(tokens[table]) || !IsTable(db, NameOf(tokens[table]))) return false;
  std::size_t qualifier = table;
  std::size_t after = NextSig(tokens, table);
  if (after != NoToken && IsName(tokens[after])) {
    qualifier = after;
    after = NextSig(tokens, after);
  }
  // Anything else after the table (a comma, a JOIN) brings a second one.
  const bool alone = after == NoToken || IsWord(tokens[after], "WHERE") || IsWord(tokens[after], "ORDER") ||
                     IsWord(tokens[after], "GROUP") || IsSymbol(tokens[after], ";");
  if (!alone) return false;
  TEdits edits;
  edits.Before[from] = ", " + tokens[qualifier].Text + ".ROWID ";
  sql = Join(edits.Apply(tokens));
  return true;
}
