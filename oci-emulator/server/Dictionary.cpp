#include "oci-emulator/server/Dictionary.h"

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/CompileErrors.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ServerViews.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/server/ViewColumns.h"
#include "oci-emulator/sql/TextCase.h"

#include <cctype>

namespace {

// SQLite returns a null pointer for a NULL column, and building a std::string from a null pointer
// is undefined, so NULL becomes an empty string here.
std::string Text(const unsigned char* text) {
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

// With known false the view shows NULL, as Oracle does for a NUMBER with no precision given.
TViewValue NumberOrNull(int value, bool known) {
  return known ? TViewValue(sqlite3_int64(value)) : TViewValue();
}

// Any code not listed here reads as VARCHAR2.
const char* TypeName(int dataType) {
  switch (dataType) {
  case OraTypeNumber:
    return "NUMBER";
  case OraTypeLong:
    return "LONG";
  case OraTypeRowid:
    return "ROWID";
  case OraTypeDate:
    return "DATE";
  case OraTypeRaw:
    return "RAW";
  case OraTypeLongRaw:
    return "LONG RAW";
  case OraTypeChar:
    return "CHAR";
  case OraTypeClob:
    return "CLOB";
  case OraTypeBlob:
    return "BLOB";
  case OraTypeBfile:
    return "BFILE";
  default:
    return "VARCHAR2";
  }
}

// One row per column of every table and view of the schema, all owned by the
// session's account.
TViewRows TableColumns(sqlite3* db, const std::string& owner) {
  // CID counts from 0, so adding 1 gives Oracle's COLUMN_ID, which starts at 1. In LIKE an
  // underscore matches any character, so it is escaped to make the prefixes literal; this leaves
  // out SQLite's own tables and the server's OCIEMU_ catalogue tables.
  static const char* const query =
      "SELECT M.NAME, P.CID + 1, P.NAME, P.TYPE, P.\"NOTNULL\", P.DFLT_VALUE "
      "FROM SQLITE_SCHEMA M, PRAGMA_TABLE_INFO(M.NAME) P "
      "WHERE M.TYPE IN ('table', 'view') AND M.NAME NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND M.NAME NOT LIKE 'OCIEMU\\_%' ESCAPE '\\' ORDER BY M.NAME, P.CID";
  int rc = SQLITE_OK;
  const TSqliteStatement owned = PrepareStatement(db, query, rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  sqlite3_stmt* stmt = owned.get();
  TViewRows rows;
  std::string viewName;
  std::map<std::string, TColumnType> viewTypes; // of the view viewName
  // Rows come ordered by table and then column, so all of a view's columns arrive together, and
  // ViewColumnTypes runs once per view rather than once per column.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    TColumnType type;
    const std::string table = Text(sqlite3_column_text(stmt, 0));
    const std::string declared = Text(sqlite3_column_text(stmt, 3));
    // A declared type that ColumnTypeFromDeclared cannot read, which is often the case for view
    // columns, is looked up by upper-cased column name among the view's kept types. A name that is
    // not found gets the default text column.
    if (!ColumnTypeFromDeclared(declared, type)) {
      if (table != viewName) {
        viewName = table;
        viewTypes = ViewColumnTypes(db, table);
      }
      const auto kept = viewTypes.find(UpperText(Text(sqlite3_column_text(stmt, 2))));
      type = kept == viewTypes.end() ? DefaultTextColumn() : kept->second;
    }
    // Precision and scale are shown only for NUMBER. A precision of 0 and a scale of -127 both
    // read as NULL.
    const bool number = type.DataType == OraTypeNumber;
    std::string defaultText = Text(sqlite3_column_text(stmt, 5));
    // The one default the translator rewrites (DEFAULT SYSDATE) reads back as written.
    if (defaultText == "SYSDATE()") defaultText = "SYSDATE";
    // Whether a default exists is read from the column's type rather than its text, so a column
    // with no default shows NULL instead of an empty string.
    const bool hasDefault = sqlite3_column_type(stmt, 5) != SQLITE_NULL;
    // NOTNULL of 1 becomes NULLABLE 'N'. The values follow the column order of the ALL_TAB_COLUMNS
    // declaration in InstallDictionary.
    rows.push_back({owner, UpperText(table), UpperText(Text(sqlite3_column_text(stmt, 2))),
                    std::string(TypeName(type.DataType)), sqlite3_int64(type.DataSize),
                    NumberOrNull(type.Precision, number && type.Precision != 0),
                    NumberOrNull(type.Scale, number && type.Scale != -127),
                    std::string(sqlite3_column_int(stmt, 4) != 0 ? "N" : "Y"), sqlite3_column_int64(stmt, 1),
                    hasDefault ? TViewValue(defaultText) : TViewValue()});
  }
  // A step that stops on an error or an interrupt, and not on DONE, is thrown as an Oracle error.
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  return rows;
}

} // namespace

const char* DateLanguageName(TDateLanguage language) {
  // Every value other than American reads as BRAZILIAN PORTUGUESE.
  return language == TDateLanguage::American ? "AMERICAN" : "BRAZILIAN PORTUGUESE";
}

// The match ignores case, so "american" gives American. When it returns false, language is left as
// it was.
bool DateLanguageFromName(const std::string& name, TDateLanguage& language) {
  const std::string upper = UpperText(name);
  if (upper == "AMERICAN") {
    language = TDateLanguage::American;
    return true;
  }
  if (upper == "BRAZILIAN PORTUGUESE") {
    language = TDateLanguage::BrazilianPortuguese;
    return true;
  }
  return false;
}

void InstallDictionary(sqlite3* db, const TSessionState& state) {
  // The views capture a pointer, not a copy, so each read shows the session's current date format,
  // language and account, and state must outlive the connection.
  const TSessionState* session = &state;
  RegisterServerView(db,
                     {"DUAL", "DUMMY VARCHAR2(1)", [](sqlite3*) { return TViewRows{{std::string("X")}}; }});
  RegisterServerView(
      db, {"NLS_SESSION_PARAMETERS", "PARAMETER VARCHAR2(30), VALUE VARCHAR2(40)", [session](sqlite3*) {
             return TViewRows{
                 {std::string("NLS_DATE_FORMAT"), session->DateFormat},
                 {std::string("NLS_DATE_LANGUAGE"), std::string(DateLanguageName(session->DateLanguage))}};
           }});
  RegisterServerView(db,
                     {"PRODUCT_COMPONENT_VERSION",
                      "PRODUCT VARCHAR2(64), VERSION VARCHAR2(64), STATUS VARCHAR2(64)", [session](sqlite3*) {
                        // Oracle7 is read on every query, so both version and product follow the
                        // flag as it stands at that moment.
                        const std::string version = session->Oracle7 ? "7.3.4.0.0" : "8.1.7.0.0";
                        return TViewRows{
                            {std::string(session->Oracle7 ? "Oracle7 Server" : "Oracle8i Enterprise Edition"),
                             version, std::string("Production")},
                            {std::string("PL/SQL"), version, std::string("Production")},
                            {std::string("TNS for Linux: "), version, std::string("Production")}};
                      }});
  // These two use the connection the view is read on, with the session's account as the owner.
  RegisterServerView(db,
                     {"USER_ERRORS",
                      "NAME VARCHAR2(30), TYPE VARCHAR2(12), SEQUENCE NUMBER, LINE NUMBER, POSITION NUMBER, "
                      "TEXT VARCHAR2(4000)",
                      [session](sqlite3* db) { return CompileErrorRows(db, session->Account); }});
  RegisterServerView(db,
                     {"ALL_TAB_COLUMNS",
                      "OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), COLUMN_NAME VARCHAR2(30), DATA_TYPE "
                      "VARCHAR2(106), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, NULLABLE "
                      "VARCHAR2(1), COLUMN_ID NUMBER, DATA_DEFAULT LONG",
                      [session](sqlite3* db) { return TableColumns(db, session->Account); }});
}
