#include "oci-emulator/server/AlterSession.h"

#include "oci-emulator/server/Dictionary.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/NlsDates.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/TextCase.h"

#include <vector>

namespace {

struct TWord {
  TSqlTokenKind Kind;
  std::string Text;
};

std::vector<TWord> SignificantTokens(std::string_view sql) {
  std::vector<TWord> words;
  for (const TSqlToken& token : TokenizeSql(sql))
    if (token.Kind != TSqlTokenKind::Space && token.Kind != TSqlTokenKind::Comment)
      words.push_back({token.Kind, std::string(sql.substr(token.Offset, token.Length))});
  while (!words.empty() && words.back().Text == ";")
    words.pop_back();
  return words;
}

std::string Value(const TWord& word) {
  if (word.Kind != TSqlTokenKind::String) return word.Text;
  std::string value;
  for (std::size_t i = 1; i + 1 < word.Text.size(); ++i) {
    value += word.Text[i];
    if (word.Text[i] == '\'') ++i; // a doubled quote
  }
  return value;
}

} // namespace

bool AlterSession(std::string_view sql, TSessionState& session) {
  const std::vector<TWord> words = SignificantTokens(sql);
  if (words.size() < 2 || UpperText(words[0].Text) != "ALTER" || UpperText(words[1].Text) != "SESSION")
    return false;
  if (words.size() < 6 || UpperText(words[2].Text) != "SET") throw EOciError(OraMissingOption);
  // Checked in full before anything changes.
  TSessionState changed = session;
  for (std::size_t i = 3; i < words.size(); i += 3) {
    if (i + 2 >= words.size() || words[i + 1].Text != "=" || words[i].Kind != TSqlTokenKind::Word)
      throw EOciError(OraMissingOption);
    const std::string parameter = UpperText(words[i].Text);
    // An unquoted language of two words ("BRAZILIAN PORTUGUESE") is no value.
    const std::string value = Value(words[i + 2]);
    if (parameter == "NLS_DATE_FORMAT") {
      CheckDateFormat(value);
      changed.DateFormat = value;
    } else if (parameter == "NLS_DATE_LANGUAGE") {
      if (!DateLanguageFromName(value, changed.DateLanguage)) throw EOciError(OraNlsEnvironment);
    } else {
      throw EOciError(OraInvalidSessionOption);
    }
  }
  session = changed;
  return true;
}
