// Outer joins written with (+) (SqlTranslate.h). In Oracle's older join
// syntax, every condition of the WHERE clause that marks the columns of a
// table with (+) belongs to that table's outer join: the table is the
// optional side, and a row of the others with no partner in it gets NULLs.
// SQLite writes that as a LEFT JOIN:
//
//   FROM a, b, c WHERE a.x = b.x(+) AND b.y(+) = 1 AND a.z = c.z
//   FROM a, c LEFT JOIN b ON a.x = b.x AND b.y = 1 WHERE 1 = 1 AND 1 = 1
//        AND a.z = c.z
//
// The tables that no condition marks keep their order; each marked one
// follows the table it is joined to. Oracle's rules hold: (+) under OR or
// IN is ORA-01719, a condition marking two tables ORA-01468, a table outer
// joined to two others ORA-01417, two tables outer joined to each other
// ORA-01416. A marked table joined to no other, and a marked column whose
// table cannot be told, are ORA-03001.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

EOciError Unimplemented(const std::string& what) {
  return EOciError(OraUnimplementedFeature, "unimplemented feature: " + what);
}

// The "(" of a (+) mark at i, or false.
bool IsMark(const TTokens& tokens, std::size_t i) {
  if (!IsSymbol(tokens[i], "(")) return false;
  const std::size_t plus = NextSig(tokens, i);
  const std::size_t close = plus == NoToken ? NoToken : NextSig(tokens, plus);
  return close != NoToken && IsSymbol(tokens[plus], "+") && IsSymbol(tokens[close], ")");
}

// One source of the FROM clause, and the name its columns are qualified by.
struct TSource {
  std::size_t First, Last; // its tokens
  std::string Name;        // the alias, else the table's name (upper-cased)
  std::string Table;       // the table or view, "" for a subquery
};

std::vector<TSource> Sources(const TTokens& tokens, const TBlock& block) {
  std::vector<TSource> sources;
  std::size_t first = NoToken;
  int depth = 0;
  for (std::size_t i = block.From + 1; i <= block.FromEnd; ++i) {
    const bool end = i == block.FromEnd || (depth == 0 && IsSymbol(tokens[i], ","));
    if (!end) {
      if (IsSymbol(tokens[i], "(")) ++depth;
      if (IsSymbol(tokens[i], ")")) --depth;
      if (IsWord(tokens[i], "JOIN")) throw Unimplemented("(+) with a JOIN");
      if (first == NoToken && !Skippable(tokens[i])) first = i;
      continue;
    }
    if (first == NoToken) throw EOciError(OraMissingExpression);
    TSource source{first, PrevSig(tokens, i), "", ""};
    std::size_t nameAt = source.Last;
    if (!IsSymbol(tokens[first], "(")) {
      std::size_t table = first;
      while (NextSig(tokens, table) < i && IsSymbol(tokens[NextSig(tokens, table)], "."))
        table = NextSig(tokens, NextSig(tokens, table));
      source.Table = NameOf(tokens[table]);
    }
    if (IsName(tokens[nameAt])) source.Name = NameOf(tokens[nameAt]);
    sources.push_back(source);
    first = NoToken;
  }
  return sources;
}

std::vector<std::string> ColumnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> columns;
  int rc = SQLITE_OK;
  const TSqliteStatement stmt = PrepareStatement(db, "SELECT NAME FROM PRAGMA_TABLE_INFO(?)", rc);
  if (rc != SQLITE_OK) return columns;
  sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(stmt.get()) == SQLITE_ROW)
    columns.push_back(UpperText(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0))));
  return columns;
}

// A top-level term of the WHERE clause.
struct TTerm {
  std::size_t First, Last;
  std::vector<std::size_t> Marks; // the "(" of each (+)
};

std::vector<TTerm> Terms(const TTokens& tokens, const TBlock& block) {
  std::vector<TTerm> terms;
  TTerm term{NoToken, NoToken, {}};
  int depth = 0;
  bool between = false;
  for (std::size_t i = block.Where + 1; i <= block.WhereEnd; ++i) {
    const bool end = i == block.WhereEnd || (depth == 0 && IsWord(tokens[i], "AND") && !between);
    if (end) {
      if (term.First == NoToken) throw EOciError(OraMissingExpression);
      term.Last = PrevSig(tokens, i);
      terms.push_back(term);
      term = {NoToken, NoToken, {}};
      continue;
    }
    if (depth == 0 && IsWord(tokens[i], "AND")) between = false;
    if (depth == 0 && IsWord(tokens[i], "BETWEEN")) between = true;
    if (IsMark(tokens, i)) term.Marks.push_back(i);
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (term.First == NoToken && !Skippable(tokens[i])) term.First = i;
  }
  return terms;
}

// What an outer-joined source needs: its conditions and the sources they
// join it to.
struct TOuterJoin {
  std::vector<const TTerm*> Terms;
  std::set<std::size_t> Partners; // indexes into the sources
};

class TBlockJoins {
public:
  TBlockJoins(const TTokens& tokens, const TBlock& block, sqlite3* db)
      : FTokens(tokens), FBlock(block), FDb(db), FSources(Sources(tokens, block)) {}

  void Rewrite(TEdits& edits) {
    const std::vector<TTerm> terms = Terms(FTokens, FBlock);
    std::map<std::size_t, TOuterJoin> joins; // by the optional source
    for (const TTerm& term : terms) {
      if (term.Marks.empty()) continue;
      for (std::size_t i = term.First; i <= term.Last; ++i)
        if (IsWord(FTokens[i], "OR") || IsWord(FTokens[i], "IN")) throw EOciError(OraOuterJoinWithOr);
      std::set<std::size_t> marked;
      for (std::size_t mark : term.Marks)
        marked.insert(SourceOfColumn(PrevSig(FTokens, mark)));
      if (marked.size() > 1) throw EOciError(OraOuterJoinBothSides);
      TOuterJoin& join = joins[*marked.begin()];
      join.Terms.push_back(&term);
      for (std::size_t source : ReferencedSources(term))
        if (source != *marked.begin()) join.Partners.insert(source);
    }
    for (const auto& [source, join] : joins) {
      if (join.Partners.size() > 1) throw EOciError(OraOuterJoinToTwoTables);
      if (join.Partners.empty()) throw Unimplemented("(+) on a table joined to no other");
    }
    edits.After[FBlock.From] += " " + FromClause(joins) + " ";
    for (std::size_t i = FBlock.From + 1; i < FBlock.FromEnd; ++i)
      edits.Dropped.insert(i);
    for (const auto& [source, join] : joins)
      for (const TTerm* term : join.Terms) {
        for (std::size_t i = term->First; i <= term->Last; ++i)
          edits.Dropped.insert(i);
        edits.After[term->Last] += "1 = 1";
      }
  }

private:
  // The source of the column reference that ends at `last`.
  std::size_t SourceOfColumn(std::size_t last) {
    if (last == NoToken || !IsName(FTokens[last])) throw Unimplemented("(+) after an expression");
    const std::size_t dot = PrevSig(FTokens, last);
    if (dot != NoToken && IsSymbol(FTokens[dot], ".")) {
      const std::size_t source = SourceNamed(NameOf(FTokens[PrevSig(FTokens, dot)]));
      if (source == NoToken) throw EOciError(OraInvalidIdentifier);
      return source;
    }
    const std::size_t source = SourceHolding(NameOf(FTokens[last]));
    if (source == NoToken) throw Unimplemented("(+) on a column of no known table");
    return source;
  }

  std::size_t SourceNamed(const std::string& name) const {
    for (std::size_t i = 0; i < FSources.size(); ++i)
      if (FSources[i].Name == name) return i;
    return NoToken;
  }

  // The one table of the FROM clause with that column; NoToken when none
  // has it, ORA-00918 when several do.
  std::size_t SourceHolding(const std::string& column) {
    std::size_t found = NoToken;
    for (std::size_t i = 0; i < FSources.size(); ++i) {
      if (FSources[i].Table.empty()) continue;
      std::vector<std::string>& columns = FColumns[FSources[i].Table];
      if (columns.empty()) columns = ColumnsOf(FDb, FSources[i].Table);
      if (std::find(columns.begin(), columns.end(), column) == columns.end()) continue;
      if (found != NoToken) throw EOciError(OraAmbiguousColumn);
      found = i;
    }
    return found;
  }

  // The sources whose columns the term names, qualified or not.
  std::set<std::size_t> ReferencedSources(const TTerm& term) {
    std::set<std::size_t> sources;
    for (std::size_t i = term.First; i <= term.Last; ++i) {
      if (!IsName(FTokens[i])) continue;
      const std::size_t next = NextSig(FTokens, i), previous = PrevSig(FTokens, i);
      if (next != NoToken && IsSymbol(FTokens[next], "(") && !IsMark(FTokens, next)) continue; // a call
      if (previous != NoToken && IsSymbol(FTokens[previous], ".")) continue;                   // a member
      const bool qualifier = next != NoToken && IsSymbol(FTokens[next], ".");
      const std::size_t source =
          qualifier ? SourceNamed(NameOf(FTokens[i])) : SourceHolding(NameOf(FTokens[i]));
      if (source != NoToken) sources.insert(source);
    }
    return sources;
  }

  std::string Text(std::size_t first, std::size_t last) const {
    std::string text;
    for (std::size_t i = first; i <= last; ++i) {
      if (IsMark(FTokens, i)) {
        i = NextSig(FTokens, NextSig(FTokens, i));
        continue;
      }
      text += FTokens[i].Text;
    }
    return text;
  }

  // The sources no condition marks, in their order, then each marked one as
  // a LEFT JOIN after the source it is joined to.
  std::string FromClause(const std::map<std::size_t, TOuterJoin>& joins) const {
    std::string from;
    std::set<std::size_t> placed;
    for (std::size_t i = 0; i < FSources.size(); ++i) {
      if (joins.count(i) == 1) continue;
      from += (from.empty() ? "" : ", ") + Text(FSources[i].First, FSources[i].Last);
      placed.insert(i);
    }
    for (std::size_t round = 0; round < joins.size(); ++round)
      for (const auto& [source, join] : joins) {
        if (placed.count(source) == 1 || placed.count(*join.Partners.begin()) == 0) continue;
        std::string on;
        for (const TTerm* term : join.Terms)
          on += (on.empty() ? "" : " AND ") + ("(" + Text(term->First, term->Last) + ")");
        from += " LEFT JOIN " + Text(FSources[source].First, FSources[source].Last) + " ON " + on;
        placed.insert(source);
      }
    // What is left is joined to a table that is itself waiting: a cycle.
    if (placed.size() != FSources.size()) throw EOciError(OraOuterJoinedToEachOther);
    return from;
  }

  const TTokens& FTokens;
  const TBlock& FBlock;
  sqlite3* FDb;
  const std::vector<TSource> FSources;
  std::map<std::string, std::vector<std::string>> FColumns;
};

} // namespace

TTokens RewriteOuterJoins(TTokens tokens, sqlite3* db) {
  // A block at a time, the first with a mark, until none is left.
  while (true) {
    std::size_t mark = 0;
    while (mark < tokens.size() && !IsMark(tokens, mark))
      ++mark;
    if (mark == tokens.size()) return tokens;
    const std::size_t select = OwnerSelect(tokens, mark);
    if (select == NoToken) throw Unimplemented("(+) outside a query");
    const TBlock block = BlockAt(tokens, select);
    if (block.Where == NoToken || mark < block.Where || mark >= block.WhereEnd)
      throw Unimplemented("(+) outside the WHERE clause");
    TEdits edits;
    TBlockJoins(tokens, block, db).Rewrite(edits);
    tokens = edits.Apply(tokens);
  }
}
