#pragma once
// How Oracle values are kept in the SQLite database, and the conversions
// between those stored values and the client's external forms.
//
// Storage conventions (every module that reads or writes table data follows
// them):
//
//   Oracle type          stored as
//   VARCHAR2, CHAR,      TEXT, UTF-8; sizes are byte sizes. A CHAR(n) value
//   LONG, CLOB           is blank-padded to n bytes (ColumnChecks.h).
//   NUMBER               INTEGER when the value is integral and fits 64 bits,
//                        REAL otherwise, of 15 significant digits (Numbers.h);
//                        NUMBER(p, s) rounded to s places.
//   DATE                 TEXT "YYYY-MM-DD HH:MM:SS" (years 0001-9999), so that
//                        text order is date order; a text of "YYYY-MM-DD"
//                        alone reads as midnight, and is stored whole.
//   RAW, LONG RAW, BLOB  BLOB
//   NULL and ''          NULL: Oracle has no empty string, so an empty text
//                        bind is a NULL.
//
// The 7-byte external DATE (SQLT_DAT), byte by byte:
//
//   0  century + 100     (2024 -> 120)
//   1  year of century + 100  (2024 -> 124)
//   2  month 1-12
//   3  day 1-31
//   4  hour + 1          (0-23 -> 1-24)
//   5  minute + 1
//   6  second + 1

#include <cstdint>
#include <string>
#include <string_view>

constexpr int OciDateSize = 7;

// Throws ORA-01841, ORA-01843, ORA-01847 or ORA-0185x for a field out of
// range, ORA-01839 for a day the month does not have (31 February).
void CheckDate(int year, int month, int day, int hour, int minute, int second);
int DaysInMonth(int year, int month);

// Both throw EOciError for a value that is not a date (ORA-01841 and
// neighbours, ORA-01861 for text).
std::string DateTextFromOci(const unsigned char* date);
void OciDateFromText(std::string_view text, unsigned char* date);

// Uppercase hexadecimal, two digits a byte (RAW shown as text).
std::string HexText(const void* data, std::size_t size);

// The longest prefix of text of at most maxBytes bytes that does not split a
// UTF-8 character.
std::size_t Utf8Prefix(std::string_view text, std::size_t maxBytes);
