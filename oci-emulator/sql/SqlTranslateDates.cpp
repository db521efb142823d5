// A text compared with a DATE expression (SqlTranslate.h): Oracle reads the
// text as a DATE in the session's format, as it does for a DATE column
// (RewriteColumns, which this pass leaves the columns themselves to).

#include "oci-emulator/sql/SqlTokens.h"

namespace {

// A token of an operand chain outside parentheses: names, literals,
// placeholders and the operators that join them.
bool InExpression(const TToken& token) {
  return IsName(token) || token.Kind == TSqlTokenKind::Number || IsTextValue(token) || IsSymbol(token, ".") ||
         IsSymbol(token, "+") || IsSymbol(token, "-") || IsSymbol(token, "*") || IsSymbol(token, "/") ||
         IsSymbol(token, "||");
}

// The significant tokens of the expression that ends at `last` (walking
// back) or starts at `first` (walking on); parenthesised groups whole.
std::vector<std::size_t> ExpressionBefore(const TTokens& tokens, std::size_t last) {
  std::size_t start = NoToken;
  for (std::size_t i = last; i != NoToken; i = PrevSig(tokens, i)) {
    if (IsSymbol(tokens[i], ")"))
      i = MatchBackward(tokens, i);
    else if (!InExpression(tokens[i]))
      break;
    start = i;
  }
  std::vector<std::size_t> sig;
  for (std::size_t i = start; start != NoToken && i <= last; ++i)
    if (!Skippable(tokens[i])) sig.push_back(i);
  return sig;
}

std::vector<std::size_t> ExpressionAfter(const TTokens& tokens, std::size_t first) {
  std::vector<std::size_t> sig;
  for (std::size_t i = first; i != NoToken; i = NextSig(tokens, i)) {
    if (IsSymbol(tokens[i], "(")) {
      const std::size_t close = MatchForward(tokens, i);
      for (std::size_t k = i; k <= close; ++k)
        if (!Skippable(tokens[k])) sig.push_back(k);
      i = close;
      continue;
    }
    if (!InExpression(tokens[i])) break;
    sig.push_back(i);
  }
  return sig;
}

// A column, qualified or not: RewriteColumns converts what meets it.
bool IsColumn(const TTokens& tokens, const std::vector<std::size_t>& sig) {
  for (std::size_t k = 0; k < sig.size(); ++k)
    if (k % 2 == 0 ? !IsName(tokens[sig[k]]) : !IsSymbol(tokens[sig[k]], ".")) return false;
  return sig.size() % 2 == 1;
}

class TDateComparisons {
public:
  TDateComparisons(const TTokens& tokens, const std::set<std::string>& dateColumns)
      : FTokens(tokens), FDateColumns(dateColumns) {}

  TTokens Apply() {
    for (std::size_t i = 0; i < FTokens.size(); ++i) {
      if (IsComparison(FTokens[i])) Comparison(i);
      if (IsWord(FTokens[i], "BETWEEN")) Between(i);
      if (IsWord(FTokens[i], "IN")) InList(i);
    }
    return FEdits.Apply(FTokens);
  }

private:
  bool IsDate(const std::vector<std::size_t>& sig) const {
    return !sig.empty() && !IsColumn(FTokens, sig) && IsDateExpression(FTokens, sig, FDateColumns);
  }

  // A lone text value: a literal or placeholder with no operator after it.
  bool IsLoneText(const std::vector<std::size_t>& sig) const {
    return sig.size() == 1 && IsTextValue(FTokens[sig[0]]);
  }

  void Wrap(std::size_t value) {
    FEdits.Before[value] += "OCIEMU_DATE_IN(";
    FEdits.After[value] += ")";
  }

  // The expression before `keyword` (BETWEEN, IN), past a NOT.
  std::vector<std::size_t> Tested(std::size_t keyword) const {
    std::size_t last = PrevSig(FTokens, keyword);
    if (last != NoToken && IsWord(FTokens[last], "NOT")) last = PrevSig(FTokens, last);
    return last == NoToken ? std::vector<std::size_t>{} : ExpressionBefore(FTokens, last);
  }

  void Comparison(std::size_t op) {
    const std::size_t last = PrevSig(FTokens, op);
    const std::size_t first = NextSig(FTokens, op);
    if (last == NoToken || first == NoToken) return;
    const std::vector<std::size_t> left = ExpressionBefore(FTokens, last);
    const std::vector<std::size_t> right = ExpressionAfter(FTokens, first);
    if (IsLoneText(right) && IsDate(left)) Wrap(right[0]);
    if (IsLoneText(left) && IsDate(right)) Wrap(left[0]);
  }

  void Between(std::size_t between) {
    if (!IsDate(Tested(between))) return;
    const std::size_t low = NextSig(FTokens, between);
    const std::size_t conjunction = low == NoToken ? NoToken : NextSig(FTokens, low);
    if (conjunction == NoToken || !IsWord(FTokens[conjunction], "AND")) return;
    const std::size_t high = NextSig(FTokens, conjunction);
    if (high == NoToken) return;
    if (IsTextValue(FTokens[low])) Wrap(low);
    if (IsLoneText(ExpressionAfter(FTokens, high))) Wrap(high);
  }

  void InList(std::size_t in) {
    const std::size_t open = NextSig(FTokens, in);
    if (open == NoToken || !IsSymbol(FTokens[open], "(") || !IsDate(Tested(in))) return;
    const std::size_t first = NextSig(FTokens, open);
    if (first == NoToken || IsWord(FTokens[first], "SELECT")) return;
    const std::size_t close = MatchForward(FTokens, open);
    for (std::size_t k = first; k != NoToken && k < close; k = NextSig(FTokens, k)) {
      const std::size_t before = PrevSig(FTokens, k);
      const std::size_t after = NextSig(FTokens, k);
      const bool alone = (before == open || IsSymbol(FTokens[before], ",")) &&
                         (after == close || IsSymbol(FTokens[after], ","));
      if (alone && IsTextValue(FTokens[k])) Wrap(k);
    }
  }

  const TTokens& FTokens;
  const std::set<std::string>& FDateColumns;
  TEdits FEdits;
};

} // namespace

TTokens ConvertDateComparisons(const TTokens& tokens, const std::set<std::string>& dateColumns) {
  return TDateComparisons(tokens, dateColumns).Apply();
}
