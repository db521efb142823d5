#include "oci-emulator/sql/PlSqlBlocks.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/TextCase.h"

namespace {

struct TWord {
  TSqlTokenKind Kind;
  std::string Upper; // upper-cased text
  std::size_t Offset, Length;
};

std::vector<TWord> Significant(std::string_view sql) {
  std::vector<TWord> words;
  for (const TSqlToken& token : TokenizeSql(sql))
    if (token.Kind != TSqlTokenKind::Space && token.Kind != TSqlTokenKind::Comment)
      words.push_back(
          {token.Kind, UpperText(sql.substr(token.Offset, token.Length)), token.Offset, token.Length});
  return words;
}

bool Starts(const std::vector<TWord>& words, std::initializer_list<const char*> expected) {
  std::size_t i = 0;
  for (const char* word : expected) {
    if (i >= words.size() || words[i].Upper != word) return false;
    ++i;
  }
  return true;
}

std::string PlaceholderName(const TWord& word) {
  std::string name = word.Upper.substr(1);
  if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
  return name;
}

EOciError Unsupported() {
  return EOciError(OraPlSqlCompile, "line 1, column 1:\nPLS-00103: this server runs only the blocks "
                                    "BEGIN SELECT ... INTO :variables FROM ...; END; of anonymous PL/SQL");
}

} // namespace

TBlockPlan PlanBlock(std::string_view sql) {
  const std::vector<TWord> words = Significant(sql);
  TBlockPlan plan;
  if (Starts(words, {"DECLARE", "CURSOR", "CUR", "IS", "SELECT", "LINE", ",", "POSITION", ",", "TEXT", "FROM",
                     "USER_ERRORS"})) {
    for (const TWord& word : words)
      if (word.Kind == TSqlTokenKind::Placeholder && PlaceholderName(word) == "RES") {
        plan.Targets = {"RES"};
        plan.CompileErrors = true;
        return plan;
      }
    throw Unsupported();
  }
  // BEGIN SELECT ... INTO :a, :b FROM ... ; END ;
  if (!Starts(words, {"BEGIN", "SELECT"})) throw Unsupported();
  std::size_t end = words.size();
  if (end > 0 && words[end - 1].Upper == ";") --end;
  if (end < 3 || words[end - 1].Upper != "END" || words[end - 2].Upper != ";") throw Unsupported();
  const std::size_t last = end - 2; // the statement's ";"
  std::size_t into = 0;
  int depth = 0;
  for (std::size_t i = 1; i < last && into == 0; ++i) {
    if (words[i].Upper == "(") ++depth;
    if (words[i].Upper == ")") --depth;
    if (depth == 0 && words[i].Upper == "INTO") into = i;
  }
  if (into == 0) throw Unsupported();
  std::size_t from = into + 1;
  while (from < last && words[from].Kind == TSqlTokenKind::Placeholder) {
    plan.Targets.push_back(PlaceholderName(words[from]));
    ++from;
    if (from < last && words[from].Upper == ",") ++from;
  }
  if (plan.Targets.empty() || from >= last || words[from].Upper != "FROM") throw Unsupported();
  plan.Query = std::string(sql.substr(words[1].Offset, words[into].Offset - words[1].Offset)) +
               std::string(sql.substr(words[from].Offset, words[last].Offset - words[from].Offset));
  return plan;
}
