// CAST(expression AS type) as Oracle runs it (SqlTranslate.h). SQLite reads
// any type name after AS and converts without a check: a number in its own
// form, a DATE in the stored form, 'abc' as the number 0. So each CAST the
// emulator can run as Oracle does becomes a call of its own functions, and
// every other one is refused.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectTypes.h"
#include "oci-emulator/sql/SqlTokens.h"

#include <string>

namespace {

constexpr int MaxVarchar2Bytes = 4000;
constexpr int MaxCharBytes = 2000;
constexpr int MaxNumberPrecision = 38;
constexpr int MinNumberScale = -84;
constexpr int MaxNumberScale = 127;
constexpr int MaxFloatPrecision = 126; // binary digits
constexpr int NumberBytes = 22;

// The AS of the CAST whose parentheses are open and close, at their own depth.
std::size_t CastAs(const TTokens& tokens, std::size_t open, std::size_t close) {
  int depth = 0;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth == 0 && IsWord(tokens[i], "AS")) return i;
  }
  return NoToken;
}

bool IsUnsigned(const TToken& token) {
  return token.Kind == TSqlTokenKind::Number &&
         token.Text.find_first_not_of("0123456789") == std::string::npos;
}

// An unsigned integer token's value, held to a size no type reaches.
int SmallInteger(const TToken& token) {
  return token.Text.size() > 5 ? 99999 : std::stoi(token.Text);
}

// The size of VARCHAR2(n [BYTE]) or CHAR(n [BYTE]) written from `left`, its
// "(", to the CAST's closing parenthesis.
int TextSize(const TTokens& tokens, std::size_t left, std::size_t close, int maximum) {
  if (left == NoToken || !IsSymbol(tokens[left], "(")) throw EOciError(OraMissingLeftParenthesis);
  const std::size_t number = NextSig(tokens, left);
  std::size_t right = number == NoToken ? NoToken : NextSig(tokens, number);
  const bool bytes = right != NoToken && IsWord(tokens[right], "BYTE");
  const bool characters = right != NoToken && IsWord(tokens[right], "CHAR");
  if (bytes || characters) right = NextSig(tokens, right);
  if (number == NoToken || !IsUnsigned(tokens[number]) || right == NoToken || !IsSymbol(tokens[right], ")") ||
      NextSig(tokens, right) != close)
    throw EOciError(OraMissingRightParenthesis);
  const int size = SmallInteger(tokens[number]);
  if (size > maximum) throw EOciError(OraLengthTooLong);
  // A size in characters would be up to four times as many bytes of UTF-8,
  // and a cut by characters; the emulator's texts are sized in bytes only.
  if (size == 0 || characters)
    throw EOciError(OraUnimplementedFeature,
                    "unimplemented feature: the emulator casts to texts sized in bytes, from 1 byte, only");
  return size;
}

// The numbers of "(p)" or "(p, s)" written from `left` to the CAST's closing
// parenthesis, a signed scale; none when nothing is written there.
std::vector<int> NumberArguments(const TTokens& tokens, std::size_t left, std::size_t close) {
  std::vector<int> numbers;
  if (left == close) return numbers;
  if (!IsSymbol(tokens[left], "(")) throw EOciError(OraMissingRightParenthesis);
  std::size_t k = NextSig(tokens, left);
  while (k != NoToken && k < close) {
    const bool negative = IsSymbol(tokens[k], "-");
    if (negative) k = NextSig(tokens, k);
    if (k == NoToken || !IsUnsigned(tokens[k]) || (negative && numbers.empty()))
      throw EOciError(OraMissingRightParenthesis);
    numbers.push_back(negative ? -SmallInteger(tokens[k]) : SmallInteger(tokens[k]));
    k = NextSig(tokens, k);
    if (k != NoToken && IsSymbol(tokens[k], ",") && numbers.size() == 1) {
      k = NextSig(tokens, k);
      continue;
    }
    if (k == NoToken || !IsSymbol(tokens[k], ")") || NextSig(tokens, k) != close)
      throw EOciError(OraMissingRightParenthesis);
    return numbers;
  }
  throw EOciError(OraMissingRightParenthesis);
}

TColumnType NumberType(const TTokens& tokens, std::size_t type, std::size_t close) {
  const std::vector<int> numbers = NumberArguments(tokens, NextSig(tokens, type), close);
  if (IsWord(tokens[type], "INTEGER") || IsWord(tokens[type], "INT") || IsWord(tokens[type], "SMALLINT")) {
    if (!numbers.empty()) throw EOciError(OraMissingRightParenthesis);
    return {OraTypeNumber, NumberBytes, MaxNumberPrecision, 0};
  }
  if (IsWord(tokens[type], "FLOAT")) {
    if (numbers.size() > 1) throw EOciError(OraMissingRightParenthesis);
    const int precision = numbers.empty() ? MaxFloatPrecision : numbers[0];
    if (precision < 1 || precision > MaxFloatPrecision) throw EOciError(OraFloatPrecisionRange);
    return {OraTypeNumber, NumberBytes, precision, -127};
  }
  if (numbers.empty()) return DefaultNumberColumn();
  if (numbers[0] < 1 || numbers[0] > MaxNumberPrecision) throw EOciError(OraNumberPrecisionRange);
  const int scale = numbers.size() > 1 ? numbers[1] : 0;
  if (scale < MinNumberScale || scale > MaxNumberScale) throw EOciError(OraNumberScaleRange);
  return {OraTypeNumber, NumberBytes, numbers[0], scale};
}

bool IsNumberTypeName(const TToken& token) {
  for (const char* name : {"NUMBER", "NUMERIC", "DECIMAL", "INTEGER", "INT", "SMALLINT", "FLOAT"})
    if (IsWord(token, name)) return true;
  return false;
}

// Oracle's own types the emulator does not cast to.
bool IsOtherOracleType(const TToken& token) {
  for (const char* name :
       {"NVARCHAR2",    "NCHAR",         "VARCHAR", "CHARACTER", "LONG",   "RAW",       "CLOB",
        "NCLOB",        "BLOB",          "BFILE",   "ROWID",     "UROWID", "TIMESTAMP", "INTERVAL",
        "BINARY_FLOAT", "BINARY_DOUBLE", "REAL",    "DOUBLE",    "DEC",    "NATIONAL"})
    if (IsWord(token, name)) return true;
  return false;
}

// Oracle converts texts, numbers and dates as it converts them anywhere; a
// LOB, LONG, RAW or object column it converts otherwise, or refuses, which
// the emulator does not follow.
void RefuseOperand(const TTokens& tokens, const std::vector<std::size_t>& sig,
                   const std::map<std::string, TColumnType>& columns) {
  const bool column = sig.size() == 1 || (sig.size() == 3 && IsSymbol(tokens[sig[1]], "."));
  if (!column || !IsName(tokens[sig.back()])) return;
  const auto type = columns.find(NameOf(tokens[sig.back()]));
  if (type == columns.end()) return;
  const int kind = type->second.DataType;
  if (kind == OraTypeVarchar2 || kind == OraTypeChar || kind == OraTypeNumber || kind == OraTypeDate) return;
  throw EOciError(OraUnimplementedFeature,
                  "unimplemented feature: the emulator casts only texts, numbers and dates");
}

// A CAST the emulator does not run: ORA-03001 for a type Oracle has (its
// own, or an object or collection type the session finds), ORA-00902 for a
// name that is none.
[[noreturn]] void RefuseCast(const TTokens& tokens, std::size_t as, sqlite3* db,
                             const TSessionState& session) {
  const std::size_t type = NextSig(tokens, as);
  if (type == NoToken || !IsName(tokens[type])) throw EOciError(OraInvalidDatatype);
  const std::size_t last = QualifiedEnd(tokens, type);
  const std::string schema = last == type ? std::string() : NameOf(tokens[type]);
  if (IsOtherOracleType(tokens[type]) || FindObjectType(db, session.Account, schema, NameOf(tokens[last])))
    throw EOciError(OraUnimplementedFeature,
                    "unimplemented feature: the emulator casts only to VARCHAR2, CHAR, NUMBER and DATE");
  throw EOciError(OraInvalidDatatype);
}

} // namespace

bool CastAt(const TTokens& tokens, std::size_t cast, TCast& found) {
  if (!IsWord(tokens[cast], "CAST")) return false;
  const std::size_t open = NextSig(tokens, cast);
  if (open == NoToken || !IsSymbol(tokens[open], "(")) return false;
  const std::size_t close = MatchForward(tokens, open);
  if (!IsSymbol(tokens[close], ")")) return false;
  const std::size_t as = CastAs(tokens, open, close);
  if (as == NoToken) return false;
  const std::size_t type = NextSig(tokens, as);
  if (type == NoToken) return false;
  found = {open, as, close, {}};
  if (IsWord(tokens[type], "VARCHAR2")) {
    found.Type = {OraTypeVarchar2, TextSize(tokens, NextSig(tokens, type), close, MaxVarchar2Bytes)};
  } else if (IsWord(tokens[type], "CHAR")) {
    const std::size_t left = NextSig(tokens, type);
    found.Type = {OraTypeChar, left == close ? 1 : TextSize(tokens, left, close, MaxCharBytes)};
  } else if (IsNumberTypeName(tokens[type])) {
    found.Type = NumberType(tokens, type, close);
  } else if (IsWord(tokens[type], "DATE")) {
    if (NextSig(tokens, type) != close) throw EOciError(OraMissingRightParenthesis);
    found.Type = {OraTypeDate, 7};
  } else {
    return false;
  }
  if (NextSig(tokens, open) == as) throw EOciError(OraMissingExpression);
  return true;
}

TTokens RewriteCasts(const TTokens& tokens, sqlite3* db, const TSessionState& session,
                     const std::set<std::string>& dateColumns, const std::set<std::string>& dateBinds,
                     const std::map<std::string, TColumnType>& columns) {
  TEdits edits;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    TCast cast;
    if (!CastAt(tokens, i, cast)) {
      const std::size_t open = IsWord(tokens[i], "CAST") ? NextSig(tokens, i) : NoToken;
      if (open == NoToken || !IsSymbol(tokens[open], "(")) continue;
      const std::size_t as = CastAs(tokens, open, MatchForward(tokens, open));
      if (as != NoToken) RefuseCast(tokens, as, db, session);
      continue;
    }
    std::vector<std::size_t> sig;
    for (std::size_t k = cast.Open + 1; k < cast.As; ++k)
      if (!Skippable(tokens[k])) sig.push_back(k);
    RefuseOperand(tokens, sig, columns);
    const bool date = IsDateExpression(tokens, sig, dateColumns, dateBinds);
    const int kind = cast.Type.DataType;
    const std::string size = std::to_string(cast.Type.DataSize);
    edits.Dropped.insert(i);
    for (std::size_t k = cast.As; k < cast.Close; ++k)
      edits.Dropped.insert(k);
    if (kind == OraTypeNumber) {
      if (date) throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected NUMBER got DATE");
      edits.Before[i] += "OCIEMU_NUMBER_VALUE";
      edits.Before[cast.Close] +=
          ", " + std::to_string(cast.Type.Precision) + ", " + std::to_string(cast.Type.Scale);
      continue;
    }
    if (kind == OraTypeDate) {
      edits.Before[i] += "OCIEMU_DATE_VALUE";
      continue;
    }
    // To a text: a DATE in the session's format, as Oracle writes it.
    if (date) {
      edits.Before[sig.front()] += "TO_CHAR(";
      edits.After[sig.back()] += ")";
    }
    edits.Before[i] += kind == OraTypeChar ? "OCIEMU_CHAR_VALUE(OCIEMU_VARCHAR2" : "OCIEMU_VARCHAR2";
    edits.Before[cast.Close] += ", " + size;
    if (kind == OraTypeChar) edits.After[cast.Close] += ", " + size + ")";
  }
  return edits.Apply(tokens);
}
