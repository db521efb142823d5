// Long AND and OR chains regrouped into balanced trees (SqlTokens.h).
//
// SQLite parses "a AND b AND c ..." into a tree as deep as the chain is long
// and refuses one deeper than its expression limit (1,000), where Oracle
// answers a WHERE of thousands of conditions. AND and OR are associative in
// three-valued logic too, so parentheses that group a chain's operands in
// halves change nothing but the tree's depth, which becomes logarithmic.
// Only chains a statement cannot otherwise run are regrouped, and only those
// whose every operand the pass understands: an unknown word ends the chain
// unchanged, SQLite then answering as it does.

#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/TextCase.h"

#include <vector>

namespace {

// Chains shorter than this stay as written: SQLite takes them, and ordinary
// statements keep their text.
constexpr std::size_t BalancedChainOperands = 128;

// Tokens that begin or end an expression at their depth: a chain runs between
// two of them. The chained operator's weaker partner (OR for AND) is one too.
bool IsBoundary(const TToken& token, const char* weaker) {
  static const std::set<std::string> words = {
      "SELECT", "DISTINCT", "FROM",  "WHERE", "HAVING", "ON",      "USING",     "JOIN",   "LEFT",
      "RIGHT",  "FULL",     "INNER", "OUTER", "CROSS",  "NATURAL", "WHEN",      "THEN",   "ELSE",
      "GROUP",  "ORDER",    "BY",    "ASC",   "DESC",   "UNION",   "INTERSECT", "EXCEPT", "ALL",
      "LIMIT",  "OFFSET",   "AS",    "INTO",  "SET",    "VALUES",  "RETURNING", "WINDOW"};
  if (token.Kind == TSqlTokenKind::Symbol) return token.Text == ",";
  if (token.Kind != TSqlTokenKind::Word) return false;
  const std::string word = UpperText(token.Text);
  return (weaker != nullptr && word == weaker) || words.count(word) == 1;
}

// The keywords an operand of a chain may hold at its own depth; any other
// keyword leaves the chain as it is.
bool IsOperandWord(const std::string& word) {
  static const std::set<std::string> words = {"NOT",  "IS",      "NULL",   "IN",  "LIKE", "ESCAPE",
                                              "GLOB", "BETWEEN", "EXISTS", "AND", "OR"};
  return words.count(word) == 1;
}

struct TChain {
  std::vector<std::size_t> First, Last; // each operand's first and last significant token
  std::size_t Start = NoToken;          // the current operand's first token
  std::size_t End = NoToken;            // its last so far
  bool Valid = true;
  bool BetweenOpen = false; // a BETWEEN whose AND is still to come

  void Close() {
    if (Start != NoToken) {
      First.push_back(Start);
      Last.push_back(End);
    } else {
      Valid = false; // an operator with no operand before it
    }
    Start = End = NoToken;
  }
};

// Parentheses around halves of operands lo..hi (exclusive), recursively.
void Group(const TChain& chain, std::size_t lo, std::size_t hi, TEdits& edits, bool outer) {
  if (hi - lo < 2) return;
  if (!outer) {
    edits.Before[chain.First[lo]] += "(";
    edits.After[chain.Last[hi - 1]] += ")";
  }
  const std::size_t mid = lo + (hi - lo) / 2;
  Group(chain, lo, mid, edits, false);
  Group(chain, mid, hi, edits, false);
}

void Finish(TChain& chain, TEdits& edits) {
  if (chain.Start != NoToken) chain.Close();
  if (chain.Valid && !chain.BetweenOpen && chain.First.size() >= BalancedChainOperands)
    Group(chain, 0, chain.First.size(), edits, true);
  chain = TChain();
}

// One pass over the chains of `op` (AND or OR) at every depth. A
// parenthesised group and a CASE ... END are each one token of the operand
// around them, with chains of their own inside.
TTokens BalanceChains(const TTokens& tokens, const char* op, const char* weaker) {
  TEdits edits;
  std::vector<TChain> chains(1);
  const bool chainsAnd = std::string(op) == "AND";
  for (std::size_t i = FirstSig(tokens); i != NoToken; i = NextSig(tokens, i)) {
    const TToken& token = tokens[i];
    const std::string word = token.Kind == TSqlTokenKind::Word ? UpperText(token.Text) : std::string();
    if (IsSymbol(token, "(") || word == "CASE") {
      TChain& outer = chains.back();
      if (outer.Start == NoToken) outer.Start = i;
      chains.emplace_back();
      continue;
    }
    if (IsSymbol(token, ")") || word == "END") {
      if (chains.size() > 1) {
        Finish(chains.back(), edits);
        chains.pop_back();
      }
      chains.back().End = i;
      if (chains.back().Start == NoToken) chains.back().Start = i;
      continue;
    }
    TChain& chain = chains.back();
    if (IsBoundary(token, weaker)) {
      Finish(chain, edits);
      continue;
    }
    if (word == op && !(chainsAnd && chain.BetweenOpen)) {
      chain.Close();
      continue;
    }
    if (chainsAnd && word == "AND") chain.BetweenOpen = false;
    if (chainsAnd && word == "BETWEEN") chain.BetweenOpen = true;
    if (!word.empty() && IsKeyword(token) && !IsOperandWord(word)) chain.Valid = false;
    if (chain.Start == NoToken) chain.Start = i;
    chain.End = i;
  }
  while (!chains.empty()) {
    Finish(chains.back(), edits);
    chains.pop_back();
  }
  if (edits.Before.empty()) return tokens;
  return edits.Apply(tokens);
}

} // namespace

TTokens BalanceConditionChains(const TTokens& tokens) {
  // AND binds closer than OR: its chains are operands of OR's.
  return BalanceChains(BalanceChains(tokens, "AND", "OR"), "OR", nullptr);
}
