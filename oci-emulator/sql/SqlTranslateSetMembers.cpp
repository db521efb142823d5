// Members of a set operation written in parentheses (SqlTranslate.h).

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/SqlTokens.h"

namespace {

// The parenthesis at open begins a query: SELECT, or another parenthesis
// that does.
bool OpensQuery(const TTokens& tokens, std::size_t open) {
  const std::size_t next = NextSig(tokens, open);
  if (next == NoToken) return false;
  return IsWord(tokens[next], "SELECT") || (IsSymbol(tokens[next], "(") && OpensQuery(tokens, next));
}

// Whether the query in parentheses at open is a member of a set operation:
// one follows an operator (UNION [ALL] ...), or one begins its query (at the
// statement's start, inside parentheses or after AS) and an operator follows.
bool IsSetMember(const TTokens& tokens, std::size_t open) {
  std::size_t previous = PrevSig(tokens, open);
  if (previous != NoToken && IsWord(tokens[previous], "ALL")) previous = PrevSig(tokens, previous);
  if (previous != NoToken && IsSetOperator(tokens[previous])) return true;
  const bool beginsQuery =
      previous == NoToken || IsSymbol(tokens[previous], "(") || IsWord(tokens[previous], "AS");
  const std::size_t after = NextSig(tokens, MatchForward(tokens, open));
  return beginsQuery && after != NoToken && IsSetOperator(tokens[after]);
}

// Oracle's parser takes no ORDER BY inside a member: it wants the member's
// closing parenthesis there.
void RefuseMemberOrder(const TTokens& tokens, std::size_t open) {
  const std::size_t close = MatchForward(tokens, open);
  int depth = 0;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth == 0 && IsWord(tokens[i], "ORDER")) throw EOciError(OraMissingRightParenthesis);
  }
}

} // namespace

TTokens OpenSetMembers(const TTokens& tokens) {
  TEdits edits;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!IsSymbol(tokens[i], "(") || !OpensQuery(tokens, i) || !IsSetMember(tokens, i)) continue;
    RefuseMemberOrder(tokens, i);
    edits.Before[i] += "SELECT * FROM ";
  }
  return edits.Apply(tokens);
}
