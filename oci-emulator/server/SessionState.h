#pragma once
// What a session's statements read besides the database: its NLS date
// settings (ALTER SESSION SET NLS_DATE_FORMAT / NLS_DATE_LANGUAGE) and the
// account it is logged on as. One per session's database connection; the
// emulator's SQL functions and views reach it through their user data, on
// the thread that runs the session's call.

#include <map>
#include <string>

enum class TDateLanguage { BrazilianPortuguese, American };

// The value NEXTVAL gave a sequence for the row being made (Sequences.h).
struct TRowSequenceValue {
  long long Statement = -1;           // the translation whose calls made the row
  unsigned long long Step = 0;        // TSessionState::Steps when the row began
  long long Row = 0;                  // the rowid of the row an UPDATE makes, else 0
  unsigned long long Occurrences = 0; // bit k: occurrence k was evaluated for the row
  long long Value = 0;
};

struct TSessionState {
  std::string DateFormat = "DD/MM/YYYY";
  TDateLanguage DateLanguage = TDateLanguage::BrazilianPortuguese;
  std::string Account;                             // upper-cased; empty for the administration tool
  bool Oracle7 = false;                            // the server claims to be an Oracle7 one
  std::map<std::string, long long> SequenceValues; // CURRVAL of each sequence used
  std::map<std::string, TRowSequenceValue> RowSequenceValues;
  unsigned long long Steps = 0; // counts the steps of the client's statements: a new row each
  bool PeekSequences = false;   // a describe runs: NEXTVAL hands out no value
};
