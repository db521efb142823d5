/*
 * Applies ALTER SESSION SET to the session's date format and date language. The tokens after SET
 * are read as repeated triples of parameter, equals sign and value. Each triple is applied to a
 * copy of the session, which replaces the original only after every triple has passed.
 */
#include "oci-emulator/server/AlterSession.h"

#include "oci-emulator/server/Dictionary.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/NlsDates.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/TextCase.h"

#include <vector>

bool AlterSession(std::string_view sql, TSessionState& session) {
  const TTokens words = SignificantTokens(sql);
  // Returning false, not throwing, lets other statements fall through to other handlers.
  if (words.size() < 2 || UpperText(words[0].Text) != "ALTER" || UpperText(words[1].Text) != "SESSION")
    return false;
  if (words.size() < 6 || UpperText(words[2].Text) != "SET") throw EOciError(OraMissingOption);
  // Checked in full before anything changes.
  TSessionState changed = session;
  // Triples start at token 3: in SET A = 'x' B = y, i is 3 and then 6. A trailing incomplete
  // triple fails.
  for (std::size_t i = 3; i < words.size(); i += 3) {
    if (i + 2 >= words.size() || words[i + 1].Text != "=" || words[i].Kind != TSqlTokenKind::Word)
      throw EOciError(OraMissingOption);
    const std::string parameter = UpperText(words[i].Text);
    // An unquoted language of two words ("BRAZILIAN PORTUGUESE") is no value.
    const std::string value =
        words[i + 2].Kind == TSqlTokenKind::String ? LiteralValue(words[i + 2]) : words[i + 2].Text;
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
