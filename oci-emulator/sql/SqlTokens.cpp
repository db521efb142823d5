/*
 * Turns SQL text into lexer tokens that carry their own text, and gives the translation passes
 * their helpers over those tokens. Tokens joins two-character operators and closes "--" comments
 * with a line feed; SignificantTokens also drops blanks, comments and trailing semicolons. The
 * helpers work by index into one token vector: NextSig, PrevSig and FirstSig answer NoToken past
 * its ends. A pass records edits by index in TEdits, and Apply rebuilds the text and re-tokenizes
 * it, so every index is renumbered for the next pass.
 */
#include "oci-emulator/sql/SqlTokens.h"

#include "oci-emulator/sql/TextCase.h"

TTokens Tokens(std::string_view sql) {
  TTokens tokens;
  for (const TSqlToken& token : TokenizeSql(sql)) {
    std::string text(sql.substr(token.Offset, token.Length));
    // Only symbols with no token between them join: "a<>b" gives "<>", but "a< >b" keeps "<" and
    // ">" apart because a Space token lies between them.
    if (token.Kind == TSqlTokenKind::Symbol && !tokens.empty() &&
        tokens.back().Kind == TSqlTokenKind::Symbol) {
      const std::string pair = tokens.back().Text + text;
      if (pair == "||" || pair == "<=" || pair == ">=" || pair == "<>" || pair == "!=") {
        tokens.back().Text = pair;
        continue;
      }
    }
    // SQLite ends a "--" comment only at a line feed: one that a lone CR
    // ends gets a line feed of its own, or SQLite would read on in it.
    const std::size_t end = token.Offset + token.Length;
    // For example, "-- x\rSELECT" gets a "\n" after its comment, while "-- x\r\nSELECT" and a
    // comment at the very end of the text are left as they are.
    if (token.Kind == TSqlTokenKind::Comment && text.compare(0, 2, "--") == 0 && end < sql.size() &&
        sql[end] != '\n' && (sql[end] != '\r' || end + 1 >= sql.size() || sql[end + 1] != '\n'))
      text += '\n';
    tokens.push_back({token.Kind, std::move(text)});
  }
  return tokens;
}

TTokens SignificantTokens(std::string_view sql) {
  TTokens tokens;
  for (TToken& token : Tokens(sql))
    if (!Skippable(token)) tokens.push_back(std::move(token));
  // Blanks are already gone here, so "SELECT 1; ;" also loses both semicolons.
  while (!tokens.empty() && tokens.back().Text == ";")
    tokens.pop_back();
  return tokens;
}

std::string Join(const TTokens& tokens) {
  // Join(Tokens(sql)) gives back sql except for the line feeds that Tokens adds after comments.
  std::string sql;
  for (const TToken& token : tokens)
    sql += token.Text;
  return sql;
}

bool Skippable(const TToken& token) {
  return token.Kind == TSqlTokenKind::Space || token.Kind == TSqlTokenKind::Comment;
}

bool IsWord(const TToken& token, const char* word) {
  // The word is compared with the upper-cased text, so callers pass it in upper case: "select"
  // matches "SELECT".
  return token.Kind == TSqlTokenKind::Word && UpperText(token.Text) == word;
}

bool IsSymbol(const TToken& token, const char* symbol) {
  return token.Kind == TSqlTokenKind::Symbol && token.Text == symbol;
}

bool IsKeyword(const TToken& token) {
  static const std::set<std::string> keywords = {
      "SELECT",  "FROM",   "WHERE", "AND",   "OR",      "NOT",   "IN",     "IS",     "NULL",      "LIKE",
      "BETWEEN", "AS",     "ON",    "BY",    "ORDER",   "GROUP", "HAVING", "UNION",  "ALL",       "DISTINCT",
      "UNIQUE",  "CASE",   "WHEN",  "THEN",  "ELSE",    "END",   "SET",    "VALUES", "INTO",      "INSERT",
      "UPDATE",  "DELETE", "JOIN",  "LEFT",  "RIGHT",   "INNER", "OUTER",  "FULL",   "CROSS",     "EXISTS",
      "ASC",     "DESC",   "PRIOR", "START", "CONNECT", "FOR",   "NOWAIT", "MINUS",  "INTERSECT", "ESCAPE"};
  return token.Kind == TSqlTokenKind::Word && keywords.count(UpperText(token.Text)) == 1;
}

std::size_t NextSig(const TTokens& tokens, std::size_t i) {
  for (++i; i < tokens.size(); ++i)
    if (!Skippable(tokens[i])) return i;
  return NoToken;
}

std::size_t PrevSig(const TTokens& tokens, std::size_t i) {
  // The scan starts at i - 1, so i = 0 gives NoToken at once.
  while (i-- > 0)
    if (!Skippable(tokens[i])) return i;
  return NoToken;
}

std::vector<std::vector<std::size_t>> ListItems(const TTokens& tokens, std::size_t open, std::size_t close,
                                                bool (*stop)(const TToken&)) {
  // Starts with one empty item, so an empty range yields one empty item, and a trailing comma
  // yields an empty last item.
  std::vector<std::vector<std::size_t>> items(1);
  int depth = 0;
  for (std::size_t k = NextSig(tokens, open); k != NoToken && k < close; k = NextSig(tokens, k)) {
    // The stop test runs only at depth 0 and before the comma test, so a stop token inside
    // parentheses is kept in the item.
    if (depth == 0 && stop && stop(tokens[k])) break;
    if (depth == 0 && IsSymbol(tokens[k], ",")) {
      items.emplace_back();
      continue;
    }
    // Parentheses are kept in the item, so "(a, f(b, c))" yields [a] and [f ( b , c )], because
    // the inner comma is at depth 1.
    if (IsSymbol(tokens[k], "(")) ++depth;
    if (IsSymbol(tokens[k], ")")) --depth;
    items.back().push_back(k);
  }
  return items;
}

std::size_t MatchForward(const TTokens& tokens, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")") && --depth == 0) return i;
  }
  // An unclosed parenthesis gives the index of the last token.
  return tokens.size() - 1;
}

std::size_t MatchBackward(const TTokens& tokens, std::size_t close) {
  int depth = 0;
  // Counts down from close to 0 inclusive; an unmatched ")" gives 0.
  for (std::size_t i = close + 1; i-- > 0;) {
    if (IsSymbol(tokens[i], ")")) ++depth;
    if (IsSymbol(tokens[i], "(") && --depth == 0) return i;
  }
  return 0;
}

bool IsName(const TToken& token) {
  return (token.Kind == TSqlTokenKind::Word && !IsKeyword(token)) || token.Kind == TSqlTokenKind::QuotedName;
}

TTokens TEdits::Apply(const TTokens& tokens) const {
  std::string sql;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Before and After text is written even for a dropped token, and the result is re-lexed, so
    // inserted text may join its neighbours.
    if (const auto it = Before.find(i); it != Before.end()) sql += it->second;
    if (Dropped.count(i) == 0) sql += tokens[i].Text;
    if (const auto it = After.find(i); it != After.end()) sql += it->second;
  }
  return Tokens(sql);
}

bool IsComparison(const TToken& token) {
  static const std::set<std::string> operators = {"=", "<", ">", "<=", ">=", "<>", "!="};
  return token.Kind == TSqlTokenKind::Symbol && operators.count(token.Text) == 1;
}

bool IsTextValue(const TToken& token) {
  return token.Kind == TSqlTokenKind::String || token.Kind == TSqlTokenKind::Placeholder;
}

std::string QuotedIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string QuotedText(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

std::string LiteralValue(const TToken& token) {
  std::string value;
  // Skips the outer quotes, and after a quote skips the next character, so 'it''s' gives it's.
  for (std::size_t i = 1; i + 1 < token.Text.size(); ++i) {
    value += token.Text[i];
    if (token.Text[i] == '\'') ++i;
  }
  return value;
}

std::string NameOf(const TToken& token) {
  if (token.Kind == TSqlTokenKind::QuotedName) return token.Text.substr(1, token.Text.size() - 2);
  return UpperText(token.Text);
}

std::size_t FirstSig(const TTokens& tokens) {
  if (tokens.empty()) return NoToken;
  return Skippable(tokens[0]) ? NextSig(tokens, 0) : 0;
}

std::size_t QualifiedStart(const TTokens& tokens, std::size_t last) {
  std::size_t start = last;
  // For a . b . c ending at c, the start moves to b and then to a; it stops at a dot that no name
  // precedes.
  for (std::size_t dot = PrevSig(tokens, start), qualifier = NoToken;
       dot != NoToken && IsSymbol(tokens[dot], ".") && (qualifier = PrevSig(tokens, dot)) != NoToken &&
       IsName(tokens[qualifier]);
       dot = PrevSig(tokens, qualifier))
    start = qualifier;
  return start;
}

std::size_t QualifiedEnd(const TTokens& tokens, std::size_t first) {
  std::size_t last = first;
  for (std::size_t dot = NextSig(tokens, last), member = NoToken;
       dot != NoToken && IsSymbol(tokens[dot], ".") && (member = NextSig(tokens, dot)) != NoToken &&
       IsName(tokens[member]);
       dot = NextSig(tokens, member))
    last = member;
  return last;
}

bool IsAssignment(const TTokens& tokens, std::size_t equals) {
  const std::size_t first = FirstSig(tokens);
  // Only a statement whose first significant token is UPDATE can assign.
  if (!IsSymbol(tokens[equals], "=") || first == NoToken || !IsWord(tokens[first], "UPDATE")) return false;
  std::size_t target = PrevSig(tokens, equals);
  if (target == NoToken) return false;
  // A parenthesized target list such as "(a, b) =" is traced back to its "(".
  if (IsSymbol(tokens[target], ")"))
    target = MatchBackward(tokens, target);
  else if (IsName(tokens[target]))
    target = QualifiedStart(tokens, target);
  else
    return false;
  const std::size_t before = PrevSig(tokens, target);
  if (before == NoToken || !(IsWord(tokens[before], "SET") || IsSymbol(tokens[before], ","))) return false;
  // In the statement's own SET clause, not in a query or condition inside it.
  int depth = 0;
  bool set = false;
  // Tracks depth from the start up to the "=": in "UPDATE t SET a = f(x, y = 1)" the "=" after y
  // is preceded by a comma but stands at depth 1, so it compares rather than assigns.
  for (std::size_t i = first; i < equals; ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth == 0 && IsWord(tokens[i], "SET")) set = true;
    if (depth == 0 && IsWord(tokens[i], "WHERE")) return false;
  }
  return set && depth == 0;
}
