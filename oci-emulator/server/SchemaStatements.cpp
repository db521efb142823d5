/*
 * Recognises the DDL the server handles itself and runs it. RunSchemaStatement passes the text
 * through RunOwnStatement, which strips the session's own schema, splits the text into upper-cased
 * significant words and dispatches on the verb and the object kind (after any OR REPLACE) to the
 * sequence, trigger, view, directory, type or table handler. When a handler ran, SQLite's schema
 * version is bumped. A false result leaves the statement to the caller.
 */
#include "oci-emulator/server/SchemaStatements.h"

#include "oci-emulator/server/Directories.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectTables.h"
#include "oci-emulator/server/ObjectTypes.h"
#include "oci-emulator/server/Sequences.h"
#include "oci-emulator/server/ViewColumns.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/SqlTranslate.h"
#include "oci-emulator/sql/TextCase.h"

#include <cstdlib>
#include <regex>
#include <vector>

namespace {

// The words are joined by single spaces, so the trigger pattern matches whatever spacing, comments
// or letter case the client used; for example, the words NEW, . and ID become "NEW . ID".
std::string Normalized(const std::vector<TWord>& words) {
  std::string text;
  for (const TWord& word : words)
    text += (text.empty() ? "" : " ") + word.Upper;
  return text;
}

EOciError Unsupported(const std::string& what) {
  return EOciError(OraPlSqlCompile, "line 1, column 1:\nPLS-00103: this server does not compile " + what);
}

// words[2] is the sequence name. Options start at index 3, and any option other than START WITH
// and INCREMENT BY is skipped.
void CreateSequenceStatement(TSequenceStore& sequences, const std::vector<TWord>& words) {
  if (words.size() < 3) throw EOciError(OraMissingOption);
  sqlite3_int64 start = 1, increment = 1;
  for (std::size_t i = 3; i < words.size(); ++i) {
    const auto number = [&](std::size_t at) {
      if (at >= words.size()) throw EOciError(OraMissingOption);
      // A sign arrives as its own word before the number: in "START WITH - 5", i skips to the "5",
      // and the "-" before it gives -5.
      return std::strtoll(words[at].Upper.c_str(), nullptr, 10) * (words[at - 1].Upper == "-" ? -1 : 1);
    };
    // The i + 2 bound ensures a word follows WITH or BY before it is looked at.
    if (words[i].Upper == "START" && i + 2 < words.size() && words[i + 1].Upper == "WITH") {
      i += words[i + 2].Upper == "-" ? 3 : 2;
      start = number(i);
    } else if (words[i].Upper == "INCREMENT" && i + 2 < words.size() && words[i + 1].Upper == "BY") {
      i += words[i + 2].Upper == "-" ? 3 : 2;
      increment = number(i);
    }
  }
  // strtoll gives 0 for a non-numeric word, so such an increment is refused here too.
  if (increment == 0) throw EOciError(OraMissingOption);
  sequences.Create(words[2].Upper, start, increment);
}

// The two trigger bodies the server knows, over the normalized text.
void CreateTriggerStatement(TDatabase& database, const std::vector<TWord>& words) {
  // Groups: 1 OR REPLACE, 2 name, 3 table, 4 WHEN clause, 5 its column, 7/8 sequence and column of
  // the SELECT INTO body, 9/10 column and sequence of the assignment body.
  static const std::regex form("CREATE (OR REPLACE )?TRIGGER (\\S+) BEFORE INSERT ON (\\S+) FOR EACH ROW "
                               "(WHEN \\( NEW \\. (\\S+) IS NULL \\) )?BEGIN "
                               "(SELECT (\\S+) \\. NEXTVAL INTO :NEW \\. (\\S+) FROM DUAL|:NEW \\. (\\S+) : "
                               "= (\\S+) \\. NEXTVAL) ; END");
  std::smatch match;
  const std::string text = Normalized(words);
  if (!std::regex_match(text, match, form))
    throw Unsupported("this trigger: only BEFORE INSERT triggers that take a key from a sequence");
  TKeyTrigger trigger;
  trigger.Name = match[2];
  trigger.Table = match[3];
  // Only one body alternative matches, so each field comes from that one.
  trigger.Sequence = match[7].matched ? match[7] : match[10];
  trigger.Column = match[8].matched ? match[8] : match[9];
  trigger.WhenNull = match[4].matched;
  if (trigger.WhenNull && match[5] != trigger.Column)
    throw Unsupported("this trigger: its WHEN clause must test the column it assigns");
  if (!database.Sequences().Exists(trigger.Sequence)) throw EOciError(OraSequenceNotFound);
  CreateKeyTrigger(database.Handle(), trigger, match[1].matched);
}

void CreateViewStatement(TDatabase& database, std::string_view sql, const std::vector<TWord>& words,
                         std::size_t view) {
  // as starts after the view name. A column list is skipped to its ")" before AS is searched for,
  // so the list is copied into head unchanged.
  std::size_t as = view + 2;
  if (as < words.size() && words[as].Upper == "(")
    while (as < words.size() && words[as].Upper != ")")
      ++as;
  while (as < words.size() && words[as].Upper != "AS")
    ++as;
  if (as + 1 >= words.size()) throw EOciError(OraMissingOption);
  // head runs from VIEW up to AS, so a FORCE before VIEW is left out of what SQLite sees.
  const std::string head(sql.substr(words[view].Offset, words[as].Offset - words[view].Offset));
  const TTranslation query =
      TranslateSql(sql.substr(words[as + 1].Offset), database.Handle(), database.State());
  // The SQL function code picks Oracle's words for a name a table holds.
  constexpr int CreateViewCode = 10;
  // SQLite has no CREATE OR REPLACE VIEW, so the old view is dropped first.
  if (words[1].Upper == "OR")
    database.Execute("DROP VIEW IF EXISTS " + words[view + 1].Upper, CreateViewCode);
  database.Execute("CREATE " + head + "AS " + query.Sql);
  KeepViewColumnTypes(database.Handle(), words[view + 1].Upper, query.ExpressionTypes);
}

} // namespace

// Every trailing ";" is removed, so "x;;" leaves just x.
std::vector<TWord> Significant(std::string_view sql) {
  std::vector<TWord> words;
  for (const TSqlToken& token : TokenizeSql(sql))
    if (token.Kind != TSqlTokenKind::Space && token.Kind != TSqlTokenKind::Comment)
      words.push_back({UpperText(sql.substr(token.Offset, token.Length)), token.Offset});
  while (!words.empty() && words.back().Upper == ";")
    words.pop_back();
  return words;
}

namespace {

bool RunOwnStatement(TDatabase& database, std::string_view sql) {
  const std::string own = WithoutOwnSchema(sql, database.Handle(), database.State());
  // The words' offsets refer to the rewritten text, so sql is rebound to it; own must outlive
  // every use of sql.
  sql = own;
  const std::vector<TWord> words = Significant(sql);
  if (words.size() < 2) return false;
  sqlite3* db = database.Handle();
  const std::string& verb = words[0].Upper;
  // Example: CREATE OR REPLACE VIEW V gives object 3 and kind VIEW; CREATE VIEW V gives object 1.
  const std::size_t object =
      words.size() > 3 && words[1].Upper == "OR" && words[2].Upper == "REPLACE" ? 3 : 1;
  const std::string& kind = words[object].Upper;
  if (verb == "CREATE" && kind == "SEQUENCE") {
    CreateSequenceStatement(database.Sequences(), words);
    return true;
  }
  if (verb == "DROP" && kind == "SEQUENCE" && words.size() > 2) {
    database.Sequences().Drop(words[2].Upper);
    return true;
  }
  if (verb == "CREATE" && kind == "TRIGGER") {
    CreateTriggerStatement(database, words);
    return true;
  }
  if (verb == "DROP" && kind == "TRIGGER" && words.size() > 2) {
    if (!DropKeyTrigger(db, words[2].Upper)) throw EOciError(OraTriggerNotFound);
    return true;
  }
  // With FORCE, the VIEW keyword is one word further on.
  if (verb == "CREATE" && (kind == "VIEW" || kind == "FORCE")) {
    CreateViewStatement(database, sql, words, kind == "FORCE" ? object + 1 : object);
    return true;
  }
  if (verb == "DROP" && kind == "VIEW" && words.size() > 2) {
    constexpr int DropViewCode = 7;
    // The DROP itself goes to SQLite; only the kept column types are removed here.
    database.Execute(std::string(sql), DropViewCode);
    ForgetViewColumnTypes(db, words[2].Upper);
    return true;
  }
  if ((verb == "CREATE" || verb == "DROP") && kind == "DIRECTORY") {
    RunDirectoryStatement(database, sql, words, object);
    return true;
  }
  if ((verb == "CREATE" || verb == "DROP") && kind == "TYPE") {
    RunTypeStatement(database, sql, words, object);
    return true;
  }
  if (verb == "CREATE" && (kind == "PROCEDURE" || kind == "FUNCTION" || kind == "PACKAGE"))
    throw Unsupported("stored PL/SQL units");
  // Every CREATE TABLE is handled here, not only the object-table forms.
  if (verb == "CREATE" && kind == "TABLE") {
    RunCreateTable(database, sql, words);
    return true;
  }
  return false;
}

} // namespace

bool RunSchemaStatement(TDatabase& database, std::string_view sql) {
  // A handler that throws stops before the schema bump, so a failed statement leaves the version
  // unchanged.
  if (!RunOwnStatement(database, sql)) return false;
  // The server's own catalogue (sequences, key triggers, types, directories)
  // is not SQLite's schema: a change to it moves SQLite's schema version too,
  // so that the translations kept for every connection to the file, in any
  // process, see it (TranslationCache.h).
  database.Execute("CREATE TABLE IF NOT EXISTS OCIEMU_CATALOGUE_CHANGE (X)");
  database.Execute("DROP TABLE IF EXISTS OCIEMU_CATALOGUE_CHANGE");
  return true;
}
