// Filter expressions of TData: a recursive-descent parser over TBoolParser's
// lexemes that builds an expression tree, its evaluation against one record,
// and the wildcard match of text comparisons.

#include "dataaccess/core/MemData.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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

// The text of a string value upper-cased; any other value as it is.
Variant UpperCased(const Variant& Value) {
  return VarIsStr(Value) ? Variant(AnsiUpperCase(Value.AsString())) : Value;
}

} // namespace

int MaskMatch(std::string_view Str, std::string_view Mask) {
  std::size_t S = 0;
  std::size_t M = 0;
  while ((S < Str.size() && M < Mask.size()) || (M < Mask.size() && Mask[M] == '*')) {
    if (Mask[M] != '*') {
      if (Mask[M] == '_') {
        S += CharLength(Str, S);
      } else if (Mask[M] == Str[S]) {
        ++S;
      } else {
        return 0;
      }
      ++M;
      continue;
    }
    // A run of stars matches what one star matches; taking it at once keeps the
    // recursion as deep as the number of runs.
    while (M < Mask.size() && Mask[M] == '*')
      ++M;
    if (M == Mask.size()) return 1;
    for (;;) {
      // Once the string has run out for the rest of the mask, a later start
      // cannot do better, which keeps the search from going exponential.
      if (int Result = MaskMatch(Str.substr(S), Mask.substr(M)); Result != 0) return Result;
      if (S == Str.size()) return 2;
      S += CharLength(Str, S);
    }
  }
  if (S < Str.size()) return 0;
  if (M < Mask.size()) return 2;
  return 1;
}

bool MatchesMask(std::string_view Str, std::string_view Mask) {
  return MaskMatch(Str, Mask) == 1;
}

bool TData::IsFiltered() const {
  return FilterFunc != nullptr || FFilterExpression != nullptr;
}

void TData::FreeFilter() {
  FreeNodes(std::exchange(FFilterNodes, nullptr));
  FFilterExpression = nullptr;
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
    Root = OrExpr();
    if (FCode != lcEnd) throw Exception(IllegalFilter);
  } catch (...) {
    FParser.reset();
    FreeNodes(std::exchange(FFilterNodes, Previous));
    throw;
  }
  FParser.reset();
  FreeNodes(Previous);
  FFilterExpression = Root;
}

TExpressionNode* TData::AllocNode(TExpressionNodeType NodeType) {
  auto* Node = new TExpressionNode;
  Node->NodeType = NodeType;
  Node->Next = FFilterNodes;
  FFilterNodes = Node;
  return Node;
}

void TData::NextLexem() {
  FCode = FParser->GetNext(FLexem);
}

TExpressionNode* TData::OrExpr() {
  TExpressionNode* Result = AndExpr();
  while (FCode == blOr) {
    NextLexem();
    TExpressionNode* Node = AllocNode(ntOr);
    Node->Left = Result;
    Node->Right = AndExpr();
    Result = Node;
  }
  return Result;
}

TExpressionNode* TData::AndExpr() {
  TExpressionNode* Result = Factor();
  while (FCode == blAnd) {
    NextLexem();
    TExpressionNode* Node = AllocNode(ntAnd);
    Node->Left = Result;
    Node->Right = Factor();
    Result = Node;
  }
  return Result;
}

TExpressionNode* TData::Factor() {
  switch (FCode) {
  case lcString:
  case lcNumber:
  case lcIdent: {
    TExpressionNode* Left = Operand();
    TExpressionNode* Node = AllocNode(ComparisonNode(FCode));
    NextLexem();
    Node->Left = Left;
    Node->Right = Operand();
    return Node;
  }
  case blNot: {
    NextLexem();
    TExpressionNode* Node = AllocNode(ntNot);
    Node->Left = Factor();
    return Node;
  }
  case blTrue:
  case blFalse: {
    TExpressionNode* Node = AllocNode(FCode == blTrue ? ntTrue : ntFalse);
    NextLexem();
    return Node;
  }
  case blOpen: {
    NextLexem();
    TExpressionNode* Node = OrExpr();
    if (FCode != blClose) throw Exception(IllegalFilter);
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
    Node->Value = StrToFloat(FLexem, InvariantFormatSettings());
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

bool TData::Evaluate(TExpressionNode* Node) {
  QV_ASSERT(Node != nullptr, "MemData");
  switch (Node->NodeType) {
  case ntEqual:
  case ntMore:
  case ntLess:
  case ntMoreEqual:
  case ntLessEqual:
  case ntNoEqual:
    break;
  case ntAnd:
    return Evaluate(Node->Left) && Evaluate(Node->Right);
  case ntOr:
    return Evaluate(Node->Left) || Evaluate(Node->Right);
  case ntNot:
    return !Evaluate(Node->Left);
  case ntTrue:
    return true;
  case ntFalse:
    return false;
  default:
    QV_ASSERT(false, "MemData");
  }

  QV_ASSERT(Node->Left != nullptr && Node->Right != nullptr, "MemData");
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

bool TData::FilterAccepts(void* RecBuf) {
  FFilterRecBuf = RecBuf;
  if (FilterFunc && !FilterFunc(RecBuf)) return false;
  return FFilterExpression == nullptr || Evaluate(FFilterExpression);
}
