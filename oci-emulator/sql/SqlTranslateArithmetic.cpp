// Oracle's arithmetic operators as the emulator's functions (SqlTranslate.h).
//
// An arithmetic expression is a chain of operands joined by + - * / (and ||,
// which Oracle ranks with + and -). Operands are literals, placeholders,
// names (qualified or not), function calls, parenthesised expressions and
// CASE ... END, each with optional signs in front. A chain with an arithmetic
// operator becomes nested calls, * and / binding before + and -, each level
// left to right: a - b * c + d -> OCIEMU_ADD(OCIEMU_SUB(a, OCIEMU_MUL(b, c)), d).
// A || inside such a chain is parenthesised with its operands, for the
// concatenation pass; a minus before anything but a number literal is
// OCIEMU_SUB(0, x). Chains inside parentheses are chains of their own.

#include "oci-emulator/sql/SqlTokens.h"

#include <memory>
#include <vector>

namespace {

bool IsArithmetic(const TToken& token) {
  return IsSymbol(token, "+") || IsSymbol(token, "-") || IsSymbol(token, "*") || IsSymbol(token, "/");
}

bool IsChainOperator(const TToken& token) {
  return IsArithmetic(token) || IsSymbol(token, "||");
}

// The END closing the CASE at `at`.
std::size_t CaseEnd(const TTokens& tokens, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < tokens.size(); ++i) {
    if (IsWord(tokens[i], "CASE")) ++depth;
    if (IsWord(tokens[i], "END") && --depth == 0) return i;
  }
  return NoToken;
}

struct TOperandSpan {
  std::size_t First = NoToken, Last = NoToken;
  std::vector<std::size_t> Own;   // its tokens outside parentheses and CASE bodies
  std::vector<std::size_t> Signs; // the signs in front of it
  bool Negated = false;           // by an odd number of minus signs, before anything but a number

  bool IsNegated(const TTokens& tokens) const {
    int minus = 0;
    for (std::size_t sign : Signs)
      minus += IsSymbol(tokens[sign], "-") ? 1 : 0;
    return minus % 2 == 1;
  }
};

// The operand that starts at `at`; false when no operand starts there.
bool ReadOperand(const TTokens& tokens, std::size_t at, TOperandSpan& span) {
  span = {};
  span.First = at;
  std::size_t i = at;
  while (i != NoToken && (IsSymbol(tokens[i], "-") || IsSymbol(tokens[i], "+"))) {
    span.Own.push_back(i);
    span.Signs.push_back(i);
    i = NextSig(tokens, i);
  }
  if (i == NoToken) return false;
  const TToken& token = tokens[i];
  span.Own.push_back(i);
  // SQLite negates a text as 0 and a DATE as a number: Oracle's minus reads
  // either as a number (ORA-01722, ORA-00932).
  span.Negated = token.Kind != TSqlTokenKind::Number && span.IsNegated(tokens);
  if (IsSymbol(token, "(")) {
    span.Last = MatchForward(tokens, i);
    span.Own.push_back(span.Last);
    return IsSymbol(tokens[span.Last], ")");
  }
  if (IsWord(token, "CASE")) {
    span.Last = CaseEnd(tokens, i);
    if (span.Last == NoToken) return false;
    span.Own.push_back(span.Last);
    return true;
  }
  const bool literal = token.Kind == TSqlTokenKind::Number || token.Kind == TSqlTokenKind::String ||
                       token.Kind == TSqlTokenKind::Placeholder || IsWord(token, "NULL");
  if (literal) {
    span.Last = i;
    return true;
  }
  if (!IsName(token)) return false;
  span.Last = i;
  while (true) {
    const std::size_t next = NextSig(tokens, span.Last);
    if (next == NoToken) return true;
    if (IsSymbol(tokens[next], ".")) {
      const std::size_t member = NextSig(tokens, next);
      if (member == NoToken || !(IsName(tokens[member]) || IsSymbol(tokens[member], "*"))) return true;
      span.Own.push_back(next);
      span.Own.push_back(member);
      span.Last = member;
      continue;
    }
    if (IsSymbol(tokens[next], "(")) {
      span.Last = MatchForward(tokens, next);
      span.Own.push_back(next);
      span.Own.push_back(span.Last);
    }
    return true;
  }
}

struct TNode {
  std::size_t First, Last; // tokens of the whole subexpression
  std::size_t Operator = NoToken;
  std::unique_ptr<TNode> Left, Right;
  const TOperandSpan* Operand = nullptr; // of a leaf
};

std::unique_ptr<TNode> Leaf(const TOperandSpan& span) {
  auto node = std::make_unique<TNode>();
  node->First = span.First;
  node->Last = span.Last;
  node->Operand = &span;
  return node;
}

std::unique_ptr<TNode> Join(std::unique_ptr<TNode> left, std::size_t op, std::unique_ptr<TNode> right) {
  auto node = std::make_unique<TNode>();
  node->First = left->First;
  node->Last = right->Last;
  node->Operator = op;
  node->Left = std::move(left);
  node->Right = std::move(right);
  return node;
}

// operands[k] joined by operators[k - 1]: products first, then sums.
std::unique_ptr<TNode> Tree(const TTokens& tokens, const std::vector<TOperandSpan>& operands,
                            const std::vector<std::size_t>& operators) {
  std::vector<std::unique_ptr<TNode>> terms;
  std::vector<std::size_t> termOperators;
  terms.push_back(Leaf(operands[0]));
  for (std::size_t k = 0; k < operators.size(); ++k) {
    const std::size_t op = operators[k];
    if (IsSymbol(tokens[op], "*") || IsSymbol(tokens[op], "/")) {
      terms.back() = Join(std::move(terms.back()), op, Leaf(operands[k + 1]));
    } else {
      termOperators.push_back(op);
      terms.push_back(Leaf(operands[k + 1]));
    }
  }
  std::unique_ptr<TNode> tree = std::move(terms[0]);
  for (std::size_t k = 0; k < termOperators.size(); ++k)
    tree = Join(std::move(tree), termOperators[k], std::move(terms[k + 1]));
  return tree;
}

void Emit(const TTokens& tokens, const TNode& node, TEdits& edits) {
  if (node.Operator == NoToken) {
    if (!node.Operand->Negated) return;
    edits.Before[node.First] += "OCIEMU_SUB(0,";
    for (std::size_t sign : node.Operand->Signs)
      edits.Dropped.insert(sign);
    edits.After[node.Last] += ")";
    return;
  }
  const TToken& op = tokens[node.Operator];
  if (IsSymbol(op, "||")) {
    edits.Before[node.First] += "(";
    edits.After[node.Last] += ")";
  } else {
    const char* function = IsSymbol(op, "+")   ? "OCIEMU_ADD("
                           : IsSymbol(op, "-") ? "OCIEMU_SUB("
                           : IsSymbol(op, "*") ? "OCIEMU_MUL("
                                               : "OCIEMU_DIV(";
    edits.Before[node.First] += function;
    edits.Dropped.insert(node.Operator);
    edits.After[node.Operator] += ",";
    edits.After[node.Last] += ")";
  }
  Emit(tokens, *node.Left, edits);
  Emit(tokens, *node.Right, edits);
}

} // namespace

TTokens RewriteArithmetic(const TTokens& tokens) {
  TEdits edits;
  std::vector<bool> inChain(tokens.size(), false);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (Skippable(tokens[i]) || inChain[i]) continue;
    // An operand after an operator belongs to the chain that operator is in.
    const std::size_t previous = PrevSig(tokens, i);
    if (previous != NoToken && IsChainOperator(tokens[previous])) continue;
    std::vector<TOperandSpan> operands(1);
    if (!ReadOperand(tokens, i, operands[0])) continue;
    std::vector<std::size_t> operators;
    bool arithmetic = operands[0].Negated;
    while (true) {
      const std::size_t op = NextSig(tokens, operands.back().Last);
      if (op == NoToken || !IsChainOperator(tokens[op])) break;
      const std::size_t next = NextSig(tokens, op);
      TOperandSpan operand;
      if (next == NoToken || !ReadOperand(tokens, next, operand)) break;
      arithmetic = arithmetic || IsArithmetic(tokens[op]) || operand.Negated;
      operators.push_back(op);
      operands.push_back(std::move(operand));
    }
    if (!arithmetic) continue;
    for (const TOperandSpan& operand : operands)
      for (std::size_t k : operand.Own)
        inChain[k] = true;
    for (std::size_t op : operators)
      inChain[op] = true;
    Emit(tokens, *Tree(tokens, operands, operators), edits);
  }
  return edits.Apply(tokens);
}
