// Filter expressions of TData: a parser over TBoolParser's lexemes that builds
// an expression tree, its evaluation against one record, and the wildcard match
// of text comparisons.
//
// A filter is typed by a user, so its size is not ours to choose: thousands of
// terms or deep nesting must not exhaust the machine stack. The parser, the
// evaluator and the wildcard match therefore keep what they still have to do on
// a heap stack of their own instead of recursing.

#include "dataaccess/core/MemData.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* IllegalFilter = "Illegal filter expression";

void FreeNodes(TExpressionNode* Node) {
  while (Node != nullptr)
    delete std::exchange(Node, Node->Next);
}

// Bytes of the UTF-8 character that starts at Text[At], so that "_" stands for
// one character, not for one byte of it.
std::size_t CharLength(std::string_view Text, std::size_t At) {
  std::size_t End = At + 1;
  while (End < Text.size() && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
    ++End;
  return End - At;
}

TExpressionNodeType ComparisonNode(int Code) {
  switch (Code) {
  case blEqual:
    return ntEqual;
  case blGreater:
    return ntMore;
  case blLess:
    return ntLess;
  case blGreaterEqual:
    return ntMoreEqual;
  case blLessEqual:
    return ntLessEqual;
  case blNotEqual:
    return ntNoEqual;
  default:
    throw Exception(IllegalFilter);
  }
}

// The comparison that holds with its operands swapped.
TExpressionNodeType Mirrored(TExpressionNodeType NodeType) {
  switch (NodeType) {
  case ntMore:
    return ntLess;
  case ntLess:
    return ntMore;
  case ntMoreEqual:
    return ntLessEqual;
  case ntLessEqual:
    return ntMoreEqual;
  default:
    return NodeType;
  }
}

bool IsLogic(TExpressionNodeType NodeType) {
  return NodeType == ntAnd || NodeType == ntOr || NodeType == ntNot;
}

bool IsNumberType(std::uint16_t DataType) {
  switch (DataType) {
  case dtSmallint:
  case dtInteger:
  case dtWord:
  case dtLargeint:
  case dtFloat:
  case dtExtended:
    return true;
  default:
    return false;
  }
}

// The text of a string value upper-cased; any other value as it is.
Variant UpperCased(const Variant& Value) {
  return VarIsStr(Value) ? Variant(AnsiUpperCase(Value.AsString())) : Value;
}

} // namespace

// The classic backtracking match: only the last star is ever taken back, as
// whatever an earlier star would have matched the later one matches too.
// Literal runs between stars make its worst case the product of the lengths,
// never exponential, and it needs no stack.
int MaskMatch(std::string_view Str, std::string_view Mask) {
  constexpr std::size_t NoStar = std::string_view::npos;
  std::size_t S = 0;
  std::size_t M = 0;
  std::size_t StarM = NoStar; // the mask after the last star passed
  std::size_t StarS = 0;      // how far into the string that star reaches
  for (;;) {
    if (M < Mask.size() && Mask[M] == '*') {
      while (M < Mask.size() && Mask[M] == '*')
        ++M;
      if (M == Mask.size()) return 1;
      StarM = M;
      StarS = S;
      continue;
    }
    if (S == Str.size()) return M == Mask.size() ? 1 : 2;
    if (M < Mask.size() && (Mask[M] == '_' || Mask[M] == Str[S])) {
      S += Mask[M] == '_' ? CharLength(Str, S) : 1;
      ++M;
      continue;
    }
    // A mismatch, or the mask ended before the string: the last star takes
    // one more character.
    if (StarM == NoStar) return 0;
    StarS += CharLength(Str, StarS);
    S = StarS;
    M = StarM;
  }
}

bool MatchesMask(std::string_view Str, std::string_view Mask) {
  return MaskMatch(Str, Mask) == 1;
}

void TData::FreeFilter() {
  FreeNodes(std::exchange(FFilterNodes, nullptr));
  FFilterExpression = nullptr;
  NewFilterGeneration();
}

void TData::NewFilterGeneration() {
  FGenerationCaseInsensitive = FilterCaseInsensitive;
  FGenerationNoPartialCompare = FilterNoPartialCompare;
  if (++FFilterGeneration != 0) return;
  FFilterGeneration = 1;
  ForgetFilterVerdicts();
}

// The new tree collects its nodes in a chain of its own, so that the expression
// in force keeps filtering until the whole text has parsed.
void TData::ParseFilter(const std::string& Text) {
  if (Trim(Text).empty()) {
    FreeFilter();
    return;
  }
  TExpressionNode* const Previous = std::exchange(FFilterNodes, nullptr);
  TExpressionNode* Root = nullptr;
  try {
    FParser = std::make_unique<TBoolParser>(Text.c_str());
    NextLexem();
    Root = Expression();
    if (FCode != lcEnd) throw Exception(IllegalFilter);
  } catch (...) {
    FParser.reset();
    FreeNodes(std::exchange(FFilterNodes, Previous));
    throw;
  }
  FParser.reset();
  FreeNodes(Previous);
  FFilterExpression = Root;
  NewFilterGeneration();
}

TExpressionNode* TData::AllocNode(TExpressionNodeType NodeType, TExpressionNode* Left,
                                  TExpressionNode* Right) {
  auto* Node = new TExpressionNode;
  Node->NodeType = NodeType;
  Node->Left = Left;
  Node->Right = Right;
  Node->Next = FFilterNodes;
  FFilterNodes = Node;
  return Node;
}

void TData::NextLexem() {
  FCode = FParser->GetNext(FLexem);
}

// The grammar, loosest first; AND and OR are left-associative:
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | "(" expression ")" | condition
//   condition  := operand comparison operand | TRUE | FALSE
// What the text has begun and not yet finished waits on Pending: an open
// parenthesis, a NOT before its factor, an AND or OR with its left side. Each
// condition read closes, from the top, the NOTs before it, then the AND and the
// OR it ends, then a parenthesis the text closes, and so on outwards.
TExpressionNode* TData::Expression() {
  enum TKind : std::uint8_t { pkOpen, pkNot, pkAnd, pkOr };
  struct TPending {
    TKind Kind;
    TExpressionNode* Left; // of an AND or OR
  };
  std::vector<TPending> Pending;
  const auto Top = [&Pending](TKind Kind) { return !Pending.empty() && Pending.back().Kind == Kind; };
  // Right joined to the left side of a pending AND or OR of that kind, if any.
  const auto Joined = [&](TKind Kind, TExpressionNodeType NodeType, TExpressionNode* Right) {
    if (!Top(Kind)) return Right;
    TExpressionNode* Left = Pending.back().Left;
    Pending.pop_back();
    return AllocNode(NodeType, Left, Right);
  };
  for (;;) {
    while (FCode == blNot || FCode == blOpen) {
      Pending.push_back({FCode == blNot ? pkNot : pkOpen, nullptr});
      NextLexem();
    }
    TExpressionNode* Node = Condition();
    for (;;) {
      for (; Top(pkNot); Pending.pop_back())
        Node = AllocNode(ntNot, Node);
      Node = Joined(pkAnd, ntAnd, Node);
      if (FCode == blAnd) break;
      Node = Joined(pkOr, ntOr, Node);
      if (FCode == blOr) break;
      if (Pending.empty()) return Node;
      // Only an open parenthesis can be left on top, and the expression inside
      // it is complete.
      QV_ASSERT(Top(pkOpen), "MemData");
      if (FCode != blClose) throw Exception(IllegalFilter);
      Pending.pop_back();
      NextLexem();
    }
    Pending.push_back({FCode == blAnd ? pkAnd : pkOr, Node});
    NextLexem();
  }
}

TExpressionNode* TData::Condition() {
  switch (FCode) {
  case lcString:
  case lcNumber:
  case lcIdent: {
    TExpressionNode* Left = Operand();
    const TExpressionNodeType Comparison = ComparisonNode(FCode);
    NextLexem();
    TExpressionNode* Node = AllocNode(Comparison, Left, Operand());
    PlanInPlace(Node);
    return Node;
  }
  case blTrue:
  case blFalse: {
    TExpressionNode* Node = AllocNode(FCode == blTrue ? ntTrue : ntFalse);
    NextLexem();
    return Node;
  }
  default:
    throw Exception(IllegalFilter);
  }
}

TExpressionNode* TData::Operand() {
  TExpressionNode* Node;
  switch (FCode) {
  case lcString:
    Node = AllocNode(ntValue);
    Node->Value = FLexem;
    break;
  case lcNumber:
    // Filter text is not shown to anyone: "." is its decimal separator whatever
    // the workstation writes.
    Node = AllocNode(ntValue);
    Node->Number = StrToFloat(FLexem, InvariantFormatSettings());
    Node->Value = Node->Number;
    break;
  case lcIdent: {
    const TFieldDesc* Field = FindField(FLexem);
    if (Field == nullptr) throw Exception(Format("Filed %s not found", FLexem.c_str()));
    Node = AllocNode(ntField);
    Node->Value = FLexem;
    Node->FieldNo = Field->FieldNo;
    break;
  }
  case blNull:
    Node = AllocNode(ntValue);
    Node->Value = Null();
    break;
  default:
    throw Exception(IllegalFilter);
  }
  NextLexem();
  return Node;
}

// AND, OR and NOT wait on Waiting while a side of theirs is evaluated. AND and
// OR evaluate the left side first and skip the right one when the left decides.
bool TData::Evaluate(TExpressionNode* Node) {
  // Most filters are a single condition: no AND, OR or NOT to wait on.
  if (!IsLogic(Node->NodeType)) return EvaluateCondition(Node);
  struct TWaiting {
    const TExpressionNode* Node;
    bool OnRight; // its left side is done
  };
  std::vector<TWaiting> Waiting;
  for (;;) {
    QV_ASSERT(Node != nullptr, "MemData");
    for (; IsLogic(Node->NodeType); Node = Node->Left) {
      Waiting.push_back({Node, false});
      QV_ASSERT(Node->Left != nullptr, "MemData");
    }
    bool Value = EvaluateCondition(Node);
    for (;; Waiting.pop_back()) {
      if (Waiting.empty()) return Value;
      TWaiting& Top = Waiting.back();
      if (Top.Node->NodeType == ntNot) {
        Value = !Value;
        continue;
      }
      const bool Decided = Top.Node->NodeType == ntAnd ? !Value : Value;
      if (Top.OnRight || Decided) continue;
      Top.OnRight = true;
      Node = Top.Node->Right;
      break;
    }
  }
}

bool TData::EvaluateCondition(const TExpressionNode* Node) {
  switch (Node->NodeType) {
  case ntEqual:
  case ntMore:
  case ntLess:
  case ntMoreEqual:
  case ntLessEqual:
  case ntNoEqual:
    break;
  case ntTrue:
    return true;
  case ntFalse:
    return false;
  default:
    QV_ASSERT(false, "MemData");
  }

  QV_ASSERT(Node->Left != nullptr && Node->Right != nullptr, "MemData");
  return Node->InPlaceField != nullptr ? CompareNumberInPlace(*Node, FFilterRecBuf) : CompareValues(Node);
}

bool TData::CompareValues(const TExpressionNode* Node) {
  bool LeftIsDate = false;
  bool RightIsDate = false;
  const auto OperandValue = [this](const TExpressionNode* Operand, bool& IsDate) {
    if (Operand->NodeType != ntField) return Operand->Value;
    IsDate = FieldDesc(Operand->FieldNo)->DataType == dtDate;
    return GetFieldAsVariant(Operand->FieldNo, FFilterRecBuf);
  };
  Variant Left = OperandValue(Node->Left, LeftIsDate);
  Variant Right = OperandValue(Node->Right, RightIsDate);
  if (LeftIsDate && VarIsStr(Right)) Right = VarFromDateTime(StrToDateTime(Right.AsString()));
  if (RightIsDate && VarIsStr(Left)) Left = VarFromDateTime(StrToDateTime(Left.AsString()));
  if (FilterCaseInsensitive) {
    Left = UpperCased(Left);
    Right = UpperCased(Right);
  }

  switch (Node->NodeType) {
  case ntEqual:
  case ntNoEqual: {
    // Only text against text is a wildcard match: a number or Null on the right
    // compares by the variant rules, so Null never matches a text.
    const bool Equal = !FilterNoPartialCompare && VarIsStr(Left) && VarIsStr(Right)
                           ? MatchesMask(Left.AsString(), Right.AsString())
                           : Left == Right;
    return Node->NodeType == ntEqual ? Equal : !Equal;
  }
  case ntMore:
    return Left > Right;
  case ntLess:
    return Left < Right;
  case ntMoreEqual:
    return Left >= Right;
  default:
    return Left <= Right;
  }
}

// Filter constants that are numbers are doubles, so the variant rules compare
// them with any number field as doubles; a null field equals no number and
// orders against none, as a NaN.
void TData::PlanInPlace(TExpressionNode* Node) {
  const bool FieldOnLeft = Node->Left->NodeType == ntField;
  const TExpressionNode* FieldNode = FieldOnLeft ? Node->Left : Node->Right;
  const TExpressionNode* ValueNode = FieldOnLeft ? Node->Right : Node->Left;
  if (FieldNode->NodeType != ntField || ValueNode->NodeType != ntValue ||
      ValueNode->Value.Type() != varDouble)
    return;
  const TFieldDesc& Field = *FieldDesc(FieldNode->FieldNo);
  if (!IsNumberType(Field.DataType) || Field.HasParent()) return;
  Node->InPlaceField = &Field;
  Node->InPlaceOp = FieldOnLeft ? Node->NodeType : Mirrored(Node->NodeType);
  Node->InPlaceNumber = ValueNode->Number;
}

bool TData::FilterAccepts(void* RecBuf) {
  FFilterRecBuf = RecBuf;
  if (FilterFunc && !FilterFunc(RecBuf)) return false;
  return ExpressionAccepts(RecBuf);
}
