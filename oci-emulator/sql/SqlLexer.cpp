/*
 * Splits Oracle SQL text into tokens that cover every byte, and builds the server's front-end
 * checks on that token list: classifying a statement by its leading keywords, rewriting
 * placeholders to SQLite's numbered parameters, refusing stray semicolons and lexical errors, and
 * splitting scripts. Each public function tokenizes the text it is given afresh, and they share no
 * state beyond constant tables. IsPlSqlUnit decides which statements keep their semicolons: it
 * exempts blocks and stored units from RefuseSemicolon and RefuseLexicalErrors, and SplitSqlScript
 * uses it to hold a unit open until a "/" line.
 */
#include "oci-emulator/sql/SqlLexer.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Bytes of 0x80 and above start and continue names, so a UTF-8 letter stays inside one Word token.
bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c));
}

// The end of a quoted run that starts at pos (on the opening quote); a doubled
// quote stays inside. An unclosed run ends with the text.
std::size_t QuotedEnd(std::string_view sql, std::size_t pos) {
  // The quote is whichever character sits at pos, so the same scan serves string literals and
  // quoted names.
  const char quote = sql[pos];
  std::size_t i = pos + 1;
  while (i < sql.size()) {
    if (sql[i] != quote) {
      ++i;
      continue;
    }
    // A doubled quote is skipped as a pair: for 'it''s' the run ends after the last quote.
    if (i + 1 < sql.size() && sql[i + 1] == quote) {
      i += 2;
      continue;
    }
    return i + 1;
  }
  // An unclosed run swallows the rest of the text; RefuseLexicalErrors finds it by its odd count
  // of quotes.
  return sql.size();
}

std::size_t NameEnd(std::string_view sql, std::size_t pos) {
  while (pos < sql.size() && IsNameChar(sql[pos]))
    ++pos;
  return pos;
}

std::size_t NumberEnd(std::string_view sql, std::size_t pos) {
  // Any mix of digits and dots is one Number, so "1.2.3" is one token.
  while (pos < sql.size() && (IsDigit(sql[pos]) || sql[pos] == '.'))
    ++pos;
  if (pos < sql.size() && (sql[pos] == 'e' || sql[pos] == 'E')) {
    std::size_t exponent = pos + 1;
    if (exponent < sql.size() && (sql[exponent] == '+' || sql[exponent] == '-')) ++exponent;
    // The exponent is taken only when a digit follows: "1e5" is one Number, while "1ex" is the
    // Number "1" followed by the Word "ex".
    if (exponent < sql.size() && IsDigit(sql[exponent])) {
      pos = exponent;
      while (pos < sql.size() && IsDigit(sql[pos]))
        ++pos;
    }
  }
  return pos;
}

TSqlToken NextToken(std::string_view sql, std::size_t pos) {
  // Requires pos < sql.size(). Every token returned is at least one byte long, which lets
  // TokenizeSql always advance.
  const char c = sql[pos];
  auto token = [&](TSqlTokenKind kind, std::size_t end) { return TSqlToken{kind, pos, end - pos}; };
  if (std::isspace(static_cast<unsigned char>(c))) {
    std::size_t end = pos;
    while (end < sql.size() && std::isspace(static_cast<unsigned char>(sql[end])))
      ++end;
    return token(TSqlTokenKind::Space, end);
  }
  if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') {
    // A line ends at LF, CR LF or a lone CR, whichever the client's editor wrote.
    const std::size_t eol = sql.find_first_of("\r\n", pos);
    // The comment stops before the line break, which then becomes a Space token.
    return token(TSqlTokenKind::Comment, eol == std::string_view::npos ? sql.size() : eol);
  }
  if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') {
    const std::size_t close = sql.find("*/", pos + 2);
    // An unclosed block comment runs to the end of the text.
    return token(TSqlTokenKind::Comment, close == std::string_view::npos ? sql.size() : close + 2);
  }
  if (c == '\'') return token(TSqlTokenKind::String, QuotedEnd(sql, pos));
  if (c == '"') return token(TSqlTokenKind::QuotedName, QuotedEnd(sql, pos));
  // A colon at the very end of the text falls through to a one-byte Symbol.
  if (c == ':' && pos + 1 < sql.size()) {
    const char next = sql[pos + 1];
    if (next == '"') {
      // A placeholder needs a name: ':""' and an unclosed quote are left for
      // the server to refuse as the syntax error they are.
      const std::size_t end = QuotedEnd(sql, pos + 1);
      // The length must exceed 3 (colon, two quotes and at least one name byte), and the run must
      // end on a quote. For ':"a' the end is the text's end and its last byte is no quote, so the
      // colon becomes a Symbol and a QuotedName follows.
      if (end - pos > 3 && sql[end - 1] == '"') return token(TSqlTokenKind::Placeholder, end);
    }
    // Names, digits and keywords all qualify, so ":1", ":x" and ":select" are placeholders.
    if (IsNameChar(next)) return token(TSqlTokenKind::Placeholder, NameEnd(sql, pos + 1));
  }
  if (IsNameStart(c)) return token(TSqlTokenKind::Word, NameEnd(sql, pos));
  // ".5" is a Number; any other "." is a Symbol.
  if (IsDigit(c) || (c == '.' && pos + 1 < sql.size() && IsDigit(sql[pos + 1])))
    return token(TSqlTokenKind::Number, NumberEnd(sql, pos));
  // Every other byte is its own Symbol: "<=" becomes two tokens, and a control character other
  // than a blank also lands here.
  return token(TSqlTokenKind::Symbol, pos + 1);
}

// The first few keywords of the statement, upper-cased, skipping comments and
// opening parentheses (a parenthesised query is still a query).
std::vector<std::string> LeadingWords(std::string_view sql, std::size_t count) {
  std::vector<std::string> words;
  for (const TSqlToken& token : TokenizeSql(sql)) {
    if (words.size() == count) break;
    if (token.Kind == TSqlTokenKind::Space || token.Kind == TSqlTokenKind::Comment) continue;
    const std::string_view text = sql.substr(token.Offset, token.Length);
    // A "(" is skipped only before the first word; any other non-word token stops the scan.
    if (token.Kind == TSqlTokenKind::Symbol && text == "(" && words.empty()) continue;
    if (token.Kind != TSqlTokenKind::Word) break;
    words.push_back(UpperText(text));
  }
  return words;
}

struct TCodeOfObject {
  const char* Object;
  int Code;
};

// SQL command codes of CREATE, DROP and ALTER by object kind.
int ObjectCommandCode(const std::string& verb, const std::string& object) {
  // The UNIQUE and BITMAP rows cover CREATE UNIQUE INDEX and CREATE BITMAP INDEX, where that word
  // stands where the object kind would.
  static const TCodeOfObject creates[] = {
      {"TABLE", 1},       {"VIEW", 10},      {"SEQUENCE", 13},  {"INDEX", 20},    {"UNIQUE", 20},
      {"BITMAP", 20},     {"SYNONYM", 30},   {"PROCEDURE", 24}, {"FUNCTION", 91}, {"PACKAGE", 94},
      {"TRIGGER", 59},    {"USER", 19},      {"ROLE", 12},      {"TYPE", 77},     {"CLUSTER", 18},
      {"TABLESPACE", 49}, {"DIRECTORY", 157}};
  static const TCodeOfObject drops[] = {
      {"TABLE", 8},      {"VIEW", 7},      {"SEQUENCE", 16}, {"INDEX", 21},      {"SYNONYM", 31},
      {"PROCEDURE", 68}, {"FUNCTION", 93}, {"PACKAGE", 96},  {"TRIGGER", 61},    {"USER", 11},
      {"ROLE", 6},       {"TYPE", 78},     {"CLUSTER", 22},  {"TABLESPACE", 51}, {"DIRECTORY", 158}};
  static const TCodeOfObject alters[] = {{"TABLE", 26},   {"SEQUENCE", 14},   {"INDEX", 41},
                                         {"SESSION", 52}, {"USER", 53},       {"PROCEDURE", 25},
                                         {"TRIGGER", 60}, {"TABLESPACE", 50}, {"SYSTEM", 49}};
  const auto find = [&](const auto& table) {
    for (const TCodeOfObject& entry : table)
      if (object == entry.Object) return entry.Code;
    return 0;
  };
  if (verb == "CREATE") return find(creates);
  if (verb == "DROP") return find(drops);
  // Every verb other than CREATE and DROP is looked up among the ALTER codes. An object kind that
  // no table lists gives 0.
  return find(alters);
}

// True for the statements whose body holds ";" of its own, which SQL*Plus
// ends only at a "/" line.
bool IsPlSqlUnit(std::string_view statement) {
  // Five words are enough for the longest case, CREATE OR REPLACE followed by the object kind.
  std::vector<std::string> words = LeadingWords(statement, 5);
  if (words.empty()) return false;
  if (words[0] == "BEGIN" || words[0] == "DECLARE") return true;
  if (words[0] != "CREATE") return false;
  std::size_t i = 1;
  if (i + 1 < words.size() && words[i] == "OR" && words[i + 1] == "REPLACE") i += 2;
  if (i >= words.size()) return false;
  const std::string& object = words[i];
  return object == "PROCEDURE" || object == "FUNCTION" || object == "PACKAGE" || object == "TYPE" ||
         object == "TRIGGER";
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Every token of the statement but blanks and comments, upper-cased, without
// a closing ";".
std::vector<std::string> SignificantTokens(std::string_view sql) {
  std::vector<std::string> tokens;
  for (const TSqlToken& token : TokenizeSql(sql))
    if (token.Kind != TSqlTokenKind::Space && token.Kind != TSqlTokenKind::Comment)
      tokens.push_back(UpperText(sql.substr(token.Offset, token.Length)));
  // Only one trailing ";" is dropped; a second one stays as a token.
  if (!tokens.empty() && tokens.back() == ";") tokens.pop_back();
  return tokens;
}

// COMMIT and ROLLBACK take nothing but an optional WORK here.
bool VerbWithOptionalWork(std::string_view sql) {
  const std::vector<std::string> tokens = SignificantTokens(sql);
  // "COMMIT WORK;" gives the tokens COMMIT and WORK and passes; "COMMIT COMMENT 'x'" does not, and
  // ClassifySql reports it as Invalid.
  return tokens.size() == 1 || (tokens.size() == 2 && tokens[1] == "WORK");
}

bool HasContent(std::string_view statement) {
  for (const TSqlToken& token : TokenizeSql(statement))
    if (token.Kind != TSqlTokenKind::Space && token.Kind != TSqlTokenKind::Comment) return true;
  return false;
}

} // namespace

std::vector<TSqlToken> TokenizeSql(std::string_view sql) {
  std::vector<TSqlToken> tokens;
  std::size_t pos = 0;
  while (pos < sql.size()) {
    // Token offsets are contiguous, so concatenating the tokens rebuilds the text.
    tokens.push_back(NextToken(sql, pos));
    pos += tokens.back().Length;
  }
  return tokens;
}

TSqlClass ClassifySql(std::string_view sql) {
  const std::vector<std::string> words = LeadingWords(sql, 4);
  if (words.empty()) return {};
  const std::string& verb = words[0];
  // SQLite's conflict clauses (INSERT OR REPLACE, UPDATE OR IGNORE ...) are
  // no Oracle syntax.
  const bool conflictClause = words.size() > 1 && words[1] == "OR";
  if (verb == "SELECT" || verb == "WITH") return {TSqlKind::Query, 1, 4};
  if (verb == "UPDATE" && !conflictClause) return {TSqlKind::Dml, 2, 5};
  if (verb == "DELETE" && !conflictClause) return {TSqlKind::Dml, 3, 9};
  if (verb == "INSERT" && words.size() > 1 && words[1] == "INTO") return {TSqlKind::Dml, 4, 3};
  if (verb == "BEGIN") return {TSqlKind::PlSql, 8, 34};
  if (verb == "DECLARE") return {TSqlKind::PlSql, 9, 34};
  if (verb == "COMMIT") return {VerbWithOptionalWork(sql) ? TSqlKind::Commit : TSqlKind::Invalid, 0, 54};
  if (verb == "ROLLBACK") {
    // ROLLBACK TO SAVEPOINT keeps the transaction open.
    if ((words.size() > 1 && words[1] == "TO") ||
        (words.size() > 2 && words[1] == "WORK" && words[2] == "TO"))
      return {TSqlKind::Other, 0, 55};
    return {VerbWithOptionalWork(sql) ? TSqlKind::Rollback : TSqlKind::Invalid, 0, 55};
  }
  if (verb == "CREATE" || verb == "DROP" || verb == "ALTER") {
    std::size_t object = 1;
    // After CREATE OR REPLACE the object kind is the fourth word. A missing or unknown kind gives
    // the command code 0, but the statement is still Ddl.
    if (verb == "CREATE" && words.size() > 2 && words[1] == "OR" && words[2] == "REPLACE") object = 3;
    const int code = object < words.size() ? ObjectCommandCode(verb, words[object]) : 0;
    const int type = verb == "CREATE" ? 5 : verb == "DROP" ? 6 : 7;
    // ALTER SESSION changes the session, not the schema, and commits nothing.
    const bool session =
        verb == "ALTER" && words.size() > 1 && (words[1] == "SESSION" || words[1] == "SYSTEM");
    return {session ? TSqlKind::Other : TSqlKind::Ddl, type, code};
  }
  if (verb == "TRUNCATE") return {TSqlKind::Ddl, 0, 85};
  if (verb == "RENAME") return {TSqlKind::Ddl, 0, 37};
  if (verb == "COMMENT") return {TSqlKind::Ddl, 0, 38};
  if (verb == "GRANT") return {TSqlKind::Ddl, 0, 28};
  if (verb == "REVOKE") return {TSqlKind::Ddl, 0, 29};
  if (verb == "SAVEPOINT") return {TSqlKind::Other, 0, 56};
  return {};
}

std::string PlaceholderName(std::string_view placeholder) {
  std::string_view name = placeholder.substr(1);
  // The quotes are stripped only when the name both starts and ends with one. A quoted name is
  // upper-cased as well, so :"ab" and :AB share one parameter.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return UpperText(name);
}

TPlaceholderText RewritePlaceholders(std::string_view sql) {
  TPlaceholderText result;
  std::size_t copied = 0;
  for (const TSqlToken& token : TokenizeSql(sql)) {
    if (token.Kind != TSqlTokenKind::Placeholder) continue;
    const std::string key = PlaceholderName(sql.substr(token.Offset, token.Length));
    // A repeated name reuses its first number: "a = :x OR b = :X AND c = :y" becomes "a = ?1 OR b
    // = ?1 AND c = ?2" with Names {X, Y}.
    auto it = std::find(result.Names.begin(), result.Names.end(), key);
    if (it == result.Names.end()) it = result.Names.insert(result.Names.end(), key);
    // The text between placeholders is copied unchanged; a colon inside a string or comment
    // belongs to that token and is never rewritten.
    result.Sql.append(sql.substr(copied, token.Offset - copied));
    result.Sql += "?" + std::to_string(it - result.Names.begin() + 1);
    copied = token.Offset + token.Length;
  }
  result.Sql.append(sql.substr(copied));
  return result;
}

void RefuseSemicolon(std::string_view sql) {
  if (IsPlSqlUnit(sql)) return;
  for (const TSqlToken& token : TokenizeSql(sql))
    if (token.Kind == TSqlTokenKind::Symbol && sql[token.Offset] == ';') throw EOciError(OraInvalidCharacter);
}

void RefuseLexicalErrors(std::string_view sql) {
  if (IsPlSqlUnit(sql)) return;
  // Oracle's limits, in bytes of the database character set (UTF-8 here).
  constexpr std::size_t MaxNameBytes = 30;
  constexpr std::size_t MaxLiteralBytes = 4000;
  int depth = 0;
  for (const TSqlToken& token : TokenizeSql(sql)) {
    const std::string_view text = sql.substr(token.Offset, token.Length);
    // A quoted token's quotes, its doubled ones among them, come in pairs
    // when it is closed; the text it stands for counts a doubled one once.
    const auto quotes = [&] {
      // text[0] is the opening quote, so this counts quotes of that kind only. For 'it''s' there
      // are 4 quotes (closed), and quotedBytes is 7 - 2 - 1 = 4, the length of it's.
      return static_cast<std::size_t>(std::count(text.begin(), text.end(), text[0]));
    };
    const auto closed = [&] { return quotes() % 2 == 0; };
    const auto quotedBytes = [&] { return text.size() - 2 - (quotes() - 2) / 2; };
    switch (token.Kind) {
    case TSqlTokenKind::Symbol: {
      const auto c = static_cast<unsigned char>(text.front());
      // Tabs and line breaks are Space tokens; other bytes below 0x20, and DEL, reach this point
      // as Symbols.
      if (c < 0x20 || c == 0x7f) throw EOciError(OraInvalidCharacter);
      // Only an excess of "(" is refused, at the end; a surplus ")" passes here.
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      break;
    }
    case TSqlTokenKind::String: {
      if (!closed()) throw EOciError(OraUnclosedText);
      if (quotedBytes() > MaxLiteralBytes) throw EOciError(OraLiteralTooLong);
      break;
    }
    case TSqlTokenKind::QuotedName: {
      if (!closed()) throw EOciError(OraMissingDoubleQuote);
      // A pair of double quotes with nothing between them gives 0 bytes.
      if (quotedBytes() == 0) throw EOciError(OraZeroLengthIdentifier);
      if (quotedBytes() > MaxNameBytes) throw EOciError(OraIdentifierTooLong);
      break;
    }
    case TSqlTokenKind::Word:
      // The limit counts bytes, so a name with multi-byte UTF-8 letters reaches it in fewer
      // characters.
      if (text.size() > MaxNameBytes) throw EOciError(OraIdentifierTooLong);
      break;
    default:
      break;
    }
  }
  if (depth > 0) throw EOciError(OraMissingRightParenthesis);
}

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> statements;
  std::size_t start = 0;
  auto finish = [&](std::size_t end) {
    // Each statement is cut before its terminator, so neither the ";" nor the "/" is kept.
    const std::string_view statement = Trimmed(script.substr(start, end - start));
    if (HasContent(statement)) statements.emplace_back(statement);
  };
  const std::vector<TSqlToken> tokens = TokenizeSql(script);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TSqlToken& token = tokens[i];
    if (token.Kind != TSqlTokenKind::Symbol) continue;
    const char c = script[token.Offset];
    // IsPlSqlUnit is asked about the text gathered since the last split, so every ";" inside a
    // BEGIN ... END block or a CREATE PROCEDURE body is passed over until a "/" line.
    if (c == ';' && !IsPlSqlUnit(script.substr(start, token.Offset - start))) {
      finish(token.Offset);
      start = token.Offset + 1;
      continue;
    }
    if (c != '/') continue;
    // A "/" alone on its line: only blanks between it and the line ends.
    const std::size_t lineStart = script.find_last_of("\r\n", token.Offset);
    const std::size_t from = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    std::size_t lineEnd = script.find_first_of("\r\n", token.Offset);
    if (lineEnd == std::string_view::npos) lineEnd = script.size();
    // A "/" with anything else on its line, as in "a / b", is division and does not split.
    if (!Trimmed(script.substr(from, token.Offset - from)).empty() ||
        !Trimmed(script.substr(token.Offset + 1, lineEnd - token.Offset - 1)).empty())
      continue;
    // After "SELECT 1 FROM dual;" a following "/" line yields an empty piece, and finish drops it.
    finish(token.Offset);
    start = token.Offset + 1;
  }
  // The last statement needs no terminator; an empty or comment-only tail is dropped.
  finish(script.size());
  return statements;
}
