#pragma once
// The server's own objects that every session sees: DUAL, the session's
// parameters and the data dictionary views clients read
// (PRODUCT_COMPONENT_VERSION, ALL_TAB_COLUMNS, USER_ERRORS). They are server
// views (ServerViews.h) computed from the session's state, SQLite's own
// catalogue and the server's catalogue tables.
//
// USER_ERRORS shows the errors an administrator put into the database for the
// session's account (CompileErrors.h): the server compiles no stored PL/SQL.

#include "oci-emulator/server/SessionState.h"

#include <sqlite3.h>

// Registers the views on a newly opened connection; state must outlive it.
void InstallDictionary(sqlite3* db, const TSessionState& state);

// The text of NLS_DATE_LANGUAGE for a language, and the reverse (false for a
// language the server does not know).
const char* DateLanguageName(TDateLanguage language);
bool DateLanguageFromName(const std::string& name, TDateLanguage& language);
