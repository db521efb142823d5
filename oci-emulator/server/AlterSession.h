#pragma once
// ALTER SESSION SET, as far as the server keeps session settings:
// NLS_DATE_FORMAT (a date format model, NlsDates.h) and NLS_DATE_LANGUAGE
// (AMERICAN or BRAZILIAN PORTUGUESE), each given as 'text' or as a word.
// A setting does not take part in transactions. Other parameters are
// ORA-02248, an unknown language ORA-12705, a bad model ORA-01821; an
// unparseable statement ORA-00922.

#include "oci-emulator/server/SessionState.h"

#include <string_view>

// False when sql is no ALTER SESSION statement.
bool AlterSession(std::string_view sql, TSessionState& session);
