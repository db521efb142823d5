// CAST(expression AS VARCHAR2(n)) as Oracle runs it (SqlTranslate.h). SQLite
// reads any type name after AS and would keep the value whole and unconverted:
// a number in its own form, a DATE in the stored form.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/SqlTokens.h"

#include <string>

namespace {

constexpr int MaxVarchar2Bytes = 4000;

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

// The size of VARCHAR2(n [BYTE]) written from `left`, its "(", to the CAST's
// closing parenthesis.
int Varchar2Size(const TTokens& tokens, std::size_t left, std::size_t close) {
  if (left == NoToken || !IsSymbol(tokens[left], "(")) throw EOciError(OraMissingLeftParenthesis);
  const std::size_t number = NextSig(tokens, left);
  std::size_t right = number == NoToken ? NoToken : NextSig(tokens, number);
  const bool bytes = right != NoToken && IsWord(tokens[right], "BYTE");
  const bool characters = right != NoToken && IsWord(tokens[right], "CHAR");
  if (bytes || characters) right = NextSig(tokens, right);
  const bool integer = number != NoToken && tokens[number].Kind == TSqlTokenKind::Number &&
                       tokens[number].Text.find_first_not_of("0123456789") == std::string::npos;
  if (!integer || right == NoToken || !IsSymbol(tokens[right], ")") || NextSig(tokens, right) != close)
    throw EOciError(OraMissingRightParenthesis);
  if (tokens[number].Text.size() > 5 || std::stoi(tokens[number].Text) > MaxVarchar2Bytes)
    throw EOciError(OraLengthTooLong);
  const int size = std::stoi(tokens[number].Text);
  // A size in characters would be up to four times as many bytes of UTF-8,
  // and a cut by characters; the emulator's texts are sized in bytes only.
  if (size == 0 || characters)
    throw EOciError(OraUnimplementedFeature,
                    "unimplemented feature: the emulator casts to VARCHAR2 of 1 to 4000 bytes only");
  return size;
}

// Oracle casts texts, numbers and dates to VARCHAR2 as it converts them
// anywhere; a LOB, LONG, RAW or object column it converts otherwise, or
// refuses, which the emulator does not follow.
void RefuseOperand(const TTokens& tokens, const std::vector<std::size_t>& sig,
                   const std::map<std::string, TColumnType>& columns) {
  const bool column = sig.size() == 1 || (sig.size() == 3 && IsSymbol(tokens[sig[1]], "."));
  if (!column || !IsName(tokens[sig.back()])) return;
  const auto type = columns.find(NameOf(tokens[sig.back()]));
  if (type == columns.end()) return;
  const int kind = type->second.DataType;
  if (kind == OraTypeVarchar2 || kind == OraTypeChar || kind == OraTypeNumber || kind == OraTypeDate) return;
  throw EOciError(OraUnimplementedFeature,
                  "unimplemented feature: the emulator casts only texts, numbers and dates to VARCHAR2");
}

} // namespace

bool Varchar2Cast(const TTokens& tokens, std::size_t cast, TVarchar2Cast& found) {
  if (!IsWord(tokens[cast], "CAST")) return false;
  const std::size_t open = NextSig(tokens, cast);
  if (open == NoToken || !IsSymbol(tokens[open], "(")) return false;
  const std::size_t close = MatchForward(tokens, open);
  if (!IsSymbol(tokens[close], ")")) return false;
  const std::size_t as = CastAs(tokens, open, close);
  if (as == NoToken) return false;
  const std::size_t type = NextSig(tokens, as);
  if (type == NoToken || !IsWord(tokens[type], "VARCHAR2")) return false;
  if (NextSig(tokens, open) == as) throw EOciError(OraMissingExpression);
  found = {open, as, close, Varchar2Size(tokens, NextSig(tokens, type), close)};
  return true;
}

TTokens RewriteCasts(const TTokens& tokens, const std::set<std::string>& dateColumns,
                     const std::set<std::string>& dateBinds,
                     const std::map<std::string, TColumnType>& columns) {
  TEdits edits;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    TVarchar2Cast cast;
    if (!Varchar2Cast(tokens, i, cast)) continue;
    std::vector<std::size_t> sig;
    for (std::size_t k = cast.Open + 1; k < cast.As; ++k)
      if (!Skippable(tokens[k])) sig.push_back(k);
    RefuseOperand(tokens, sig, columns);
    edits.Dropped.insert(i);
    edits.Before[i] += "OCIEMU_VARCHAR2";
    // A DATE becomes text in the session's format, as Oracle writes it.
    if (IsDateExpression(tokens, sig, dateColumns, dateBinds)) {
      edits.Before[sig.front()] += "TO_CHAR(";
      edits.After[sig.back()] += ")";
    }
    for (std::size_t k = cast.As; k < cast.Close; ++k)
      edits.Dropped.insert(k);
    edits.Before[cast.Close] += ", " + std::to_string(cast.Size);
  }
  return edits.Apply(tokens);
}
