// A text compared with a DATE expression (SqlTranslate.h): Oracle reads the
// text as a DATE in the session's format, as it does for a DATE column
// (RewriteColumns, which this pass leaves the literals and placeholders met
// by a DATE column to). A text column is read so too, whatever DATE
// expression it meets, and so is one met by a placeholder bound as a DATE:
// its value reaches SQLite as the stored text of a date, which a text column
// would otherwise be compared with character by character.
//
// Where Oracle wants a text and meets a DATE (LIKE, the text arguments of
// the string functions) it writes the DATE in the session's format, as
// TO_CHAR does; SQLite would read the stored text.

#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/TextCase.h"

#include <map>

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
// SYSDATE reads as a name but is none.
bool IsColumn(const TTokens& tokens, const std::vector<std::size_t>& sig) {
  for (std::size_t k = 0; k < sig.size(); ++k)
    if (k % 2 == 0 ? !IsName(tokens[sig[k]]) : !IsSymbol(tokens[sig[k]], ".")) return false;
  return sig.size() % 2 == 1 && !IsWord(tokens[sig.back()], "SYSDATE");
}

class TDateComparisons {
public:
  TDateComparisons(const TTokens& tokens, const std::set<std::string>& dateColumns,
                   const std::set<std::string>& textColumns, const std::set<std::string>& dateBinds)
      : FTokens(tokens), FDateColumns(dateColumns), FTextColumns(textColumns), FDateBinds(dateBinds) {}

  TTokens Apply() {
    for (std::size_t i = 0; i < FTokens.size(); ++i) {
      if (IsComparison(FTokens[i])) Comparison(i);
      TextArguments(i);
      if (IsWord(FTokens[i], "BETWEEN")) Between(i);
      if (IsWord(FTokens[i], "IN")) InList(i);
      if (IsWord(FTokens[i], "LIKE")) Like(i);
    }
    return FEdits.Apply(FTokens);
  }

private:
  // A DATE expression other than a lone column.
  bool IsDate(const std::vector<std::size_t>& sig) const {
    return !sig.empty() && !IsColumn(FTokens, sig) && IsDateValued(sig);
  }

  // Any DATE expression, a lone DATE column or DATE bind too.
  bool IsDateValued(const std::vector<std::size_t>& sig) const {
    return !sig.empty() && IsDateExpression(FTokens, sig, FDateColumns, FDateBinds);
  }

  // A lone text value: a literal or placeholder with no operator after it.
  bool IsLoneText(const std::vector<std::size_t>& sig) const {
    return sig.size() == 1 && IsTextValue(FTokens[sig[0]]);
  }

  // A VARCHAR2 or CHAR column, qualified or not.
  bool IsTextColumn(const std::vector<std::size_t>& sig) const {
    return !sig.empty() && IsColumn(FTokens, sig) && FTextColumns.count(NameOf(FTokens[sig.back()])) == 1;
  }

  void Wrap(const std::vector<std::size_t>& sig) {
    FEdits.Before[sig.front()] += "OCIEMU_DATE_IN(";
    FEdits.After[sig.back()] += ")";
  }

  // A text operand compared with `other` read as a DATE: a literal or
  // placeholder when `other` is a DATE expression (RewriteColumns does it
  // for a DATE column), a text column when `other` is any DATE expression.
  void Convert(const std::vector<std::size_t>& text, const std::vector<std::size_t>& other) {
    if ((IsLoneText(text) && IsDate(other)) || (IsTextColumn(text) && IsDateValued(other))) Wrap(text);
  }

  // The expression before `keyword` (BETWEEN, IN), past a NOT.
  std::vector<std::size_t> Tested(std::size_t keyword) const {
    std::size_t last = PrevSig(FTokens, keyword);
    if (last != NoToken && IsWord(FTokens[last], "NOT")) last = PrevSig(FTokens, last);
    return last == NoToken ? std::vector<std::size_t>{} : ExpressionBefore(FTokens, last);
  }

  void Comparison(std::size_t op) {
    // UPDATE ... SET column = value converts the value to the column's type
    // (RewriteColumns).
    if (IsAssignment(FTokens, op)) return;
    const std::size_t last = PrevSig(FTokens, op);
    const std::size_t first = NextSig(FTokens, op);
    if (last == NoToken || first == NoToken) return;
    const std::vector<std::size_t> left = ExpressionBefore(FTokens, last);
    const std::vector<std::size_t> right = ExpressionAfter(FTokens, first);
    Convert(right, left);
    Convert(left, right);
  }

  void WriteAsText(const std::vector<std::size_t>& sig) {
    if (!IsDateValued(sig)) return;
    FEdits.Before[sig.front()] += "TO_CHAR(";
    FEdits.After[sig.back()] += ")";
  }

  void Like(std::size_t like) {
    const std::size_t pattern = NextSig(FTokens, like);
    WriteAsText(Tested(like));
    if (pattern != NoToken) WriteAsText(ExpressionAfter(FTokens, pattern));
  }

  // The arguments of a string function that Oracle takes as texts.
  void TextArguments(std::size_t name) {
    static const std::map<std::string, std::set<int>> texts = {
        {"UPPER", {0}},    {"LOWER", {0}},    {"LENGTH", {0}}, {"SUBSTR", {0}},  {"INSTR", {0, 1}},
        {"LTRIM", {0, 1}}, {"RTRIM", {0, 1}}, {"TRIM", {0}},   {"LPAD", {0, 2}}, {"RPAD", {0, 2}}};
    const std::size_t open = NextSig(FTokens, name);
    const std::size_t previous = PrevSig(FTokens, name);
    if (FTokens[name].Kind != TSqlTokenKind::Word || open == NoToken || !IsSymbol(FTokens[open], "(") ||
        (previous != NoToken && IsSymbol(FTokens[previous], ".")))
      return;
    const auto function = texts.find(UpperText(FTokens[name].Text));
    if (function == texts.end()) return;
    const std::size_t close = MatchForward(FTokens, open);
    std::vector<std::size_t> argument;
    int index = 0, depth = 0;
    for (std::size_t k = NextSig(FTokens, open); k != NoToken && k <= close; k = NextSig(FTokens, k)) {
      if (depth == 0 && (k == close || IsSymbol(FTokens[k], ","))) {
        if (function->second.count(index++) == 1 && !argument.empty()) WriteAsText(argument);
        argument.clear();
        continue;
      }
      if (IsSymbol(FTokens[k], "(")) ++depth;
      if (IsSymbol(FTokens[k], ")")) --depth;
      argument.push_back(k);
    }
  }

  void Between(std::size_t between) {
    const std::vector<std::size_t> tested = Tested(between);
    const std::size_t first = NextSig(FTokens, between);
    if (tested.empty() || first == NoToken) return;
    const std::vector<std::size_t> low = ExpressionAfter(FTokens, first);
    const std::size_t conjunction = low.empty() ? NoToken : NextSig(FTokens, low.back());
    if (conjunction == NoToken || !IsWord(FTokens[conjunction], "AND")) return;
    const std::size_t high = NextSig(FTokens, conjunction);
    if (high == NoToken) return;
    const std::vector<std::size_t> highSig = ExpressionAfter(FTokens, high);
    if (highSig.empty()) return;
    Convert(low, tested);
    Convert(highSig, tested);
    // A text between two dates is compared with each as a date.
    if (IsTextColumn(tested) && IsDateValued(low) && IsDateValued(highSig)) Wrap(tested);
  }

  void InList(std::size_t in) {
    const std::size_t open = NextSig(FTokens, in);
    const std::vector<std::size_t> tested = Tested(in);
    if (open == NoToken || !IsSymbol(FTokens[open], "(") || tested.empty()) return;
    const std::size_t first = NextSig(FTokens, open);
    if (first == NoToken || IsWord(FTokens[first], "SELECT")) return;
    const std::size_t close = MatchForward(FTokens, open);
    // The members, split at the commas of the list itself.
    std::vector<std::vector<std::size_t>> members(1);
    int depth = 0;
    for (std::size_t k = first; k != NoToken && k < close; k = NextSig(FTokens, k)) {
      if (IsSymbol(FTokens[k], "(")) ++depth;
      if (IsSymbol(FTokens[k], ")")) --depth;
      if (depth == 0 && IsSymbol(FTokens[k], ","))
        members.emplace_back();
      else
        members.back().push_back(k);
    }
    bool allDates = true;
    for (const std::vector<std::size_t>& member : members) {
      Convert(member, tested);
      allDates = allDates && IsDateValued(member);
    }
    // A text in a list of dates is compared with each as a date.
    if (IsTextColumn(tested) && allDates) Wrap(tested);
  }

  const TTokens& FTokens;
  const std::set<std::string>& FDateColumns;
  const std::set<std::string>& FTextColumns;
  const std::set<std::string>& FDateBinds;
  TEdits FEdits;
};

} // namespace

TTokens ConvertDateComparisons(const TTokens& tokens, const std::set<std::string>& dateColumns,
                               const std::set<std::string>& textColumns, const std::set<std::string>& dateBinds) {
  return TDateComparisons(tokens, dateColumns, textColumns, dateBinds).Apply();
}
