/*
 * Implements Oracle's scalar SQL functions as SQLite callbacks and registers them on a connection.
 * Each body reads its SQLite arguments, mostly returns NULL when an argument is NULL, and writes
 * its result through the ResultText and ResultNumber helpers or sqlite3_result calls. Failures are
 * thrown as EOciError, and the GuardedSqlFunction wrapper around every table entry turns them into
 * SQLite error messages. The Functions table drives both RegisterOracleFunctions, which registers
 * each entry once per allowed argument count, and IsOracleFunction, which tells which names the
 * server runs. Entries that read the session's settings or the clock are registered without
 * SQLITE_DETERMINISTIC.
 */
#include "oci-emulator/sql/OracleFunctions.h"

#include "oci-emulator/server/Bfiles.h"
#include "oci-emulator/server/ColumnChecks.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/Storage.h"
#include "oci-emulator/sql/ArithmeticFunctions.h"
#include "oci-emulator/sql/NlsDates.h"
#include "oci-emulator/sql/Numbers.h"
#include "oci-emulator/sql/SqlValues.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>

namespace {

// Oracle's number format models: 9 and 0 digits, "." or D, "," or G, FM.
std::string FormatNumber(double value, std::string model) {
  // FM turns off the padding to the model's width. The prefix is removed before the model's
  // characters are counted, so it never adds to that width.
  bool fill = false;
  if (model.size() >= 2 && (model.compare(0, 2, "FM") == 0 || model.compare(0, 2, "fm") == 0)) {
    fill = true;
    model.erase(0, 2);
  }
  // integerDigits and decimals count the 9s and 0s on each side of the point. zeroDigits first
  // holds the 1-based place of the first 0 among the integer digits, or 0 when there is none.
  int integerDigits = 0, zeroDigits = 0, decimals = 0;
  bool afterPoint = false, groups = false;
  for (char c : model) {
    if (c == '9' || c == '0') {
      if (afterPoint) {
        ++decimals;
      } else {
        ++integerDigits;
        if (c == '0' && zeroDigits == 0) zeroDigits = integerDigits;
      }
    } else if ((c == '.' || c == 'D' || c == 'd') && !afterPoint) {
      afterPoint = true;
    } else if ((c == ',' || c == 'G' || c == 'g') && !afterPoint) {
      groups = true;
    } else {
      // Any other character, a second point, or a group separator after the point makes the model
      // invalid.
      throw EOciError(OraInvalidNumberModel);
    }
  }
  // Turns that place into the number of integer digits that are always printed. In "9099" the
  // first 0 is the second of four digits, so 4 - 2 + 1 = 3, and 5 is written 005.
  if (zeroDigits != 0) zeroDigits = integerDigits - zeroDigits + 1;
  char digits[512];
  // printf rounds to the model's decimals on the magnitude alone. The sign is added back only at
  // the end, so it never counts among the digits.
  std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(value));
  std::string whole = digits, fraction;
  if (const auto point = whole.find('.'); point != std::string::npos) {
    fraction = whole.substr(point + 1);
    whole.erase(point);
  }
  // When the integer part has no 0 and the model has decimals, a zero whole part disappears: 0.5
  // in "9.99" gives ".50".
  if (whole == "0" && (zeroDigits == 0 && decimals > 0)) whole.clear();
  if (static_cast<int>(whole.size()) < zeroDigits) whole.insert(0, zeroDigits - whole.size(), '0');
  // More integer digits than the model holds fill the field with '#', one per model character plus
  // one for the sign: 1.5 in ".99" gives "####".
  if (static_cast<int>(whole.size()) > integerDigits) return std::string(model.size() + 1, '#');
  // Group separators go in every three digits, counted from the right of the whole part, so "1234"
  // becomes "1,234".
  if (groups)
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
      whole.insert(static_cast<std::size_t>(i), ",");
  std::string text = (value < 0 ? "-" : "") + whole + (decimals > 0 ? "." + fraction : "");
  // Without FM the text is right-aligned in the model's width plus one position for the sign.
  // 1234.5 in "9,999.99" gives "1,234.50", eight characters, padded with one blank to nine.
  if (!fill && text.size() < model.size() + 1) text.insert(0, model.size() + 1 - text.size(), ' ');
  return text;
}

// TO_CHAR writes a number with the model, or as its own text when there is no model. A text in the
// stored date form is formatted with the model, or else with the session's DATE format, in the
// session's language. Any other text is returned as it is; with a model it is first read as a
// number, so a text that is not numeric fails there.
void ToChar(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) return sqlite3_result_null(context);
  const std::string model = argc > 1 ? TextOf(argv[1]) : std::string();
  if (IsNumber(argv[0]))
    return ResultText(context,
                      argc > 1 ? FormatNumber(sqlite3_value_double(argv[0]), model) : TextOf(argv[0]));
  const std::string text = TextOf(argv[0]);
  TDateParts date;
  if (DatePartsFromStored(text, date)) {
    const TSessionState& session = SessionOf(context);
    return ResultText(context, FormatDate(date, argc > 1 ? model : session.DateFormat, session.DateLanguage));
  }
  ResultText(context, argc > 1 ? FormatNumber(NumberFromText(text), model) : text);
}

// TO_DATE always returns the stored date text. A one-argument call on a text already in stored
// form is rewritten without parsing. Otherwise the text is parsed with the given format, or else
// the session's default, in the session's language.
void ToDate(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) return sqlite3_result_null(context);
  const std::string text = TextOf(argv[0]);
  TDateParts date;
  if (argc == 1 && DatePartsFromStored(text, date)) return ResultText(context, StoredDateText(date));
  const TSessionState& session = SessionOf(context);
  ResultText(context, StoredDateText(ParseDate(text, argc > 1 ? TextOf(argv[1]) : session.DateFormat,
                                               session.DateLanguage)));
}

void DateIn(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  // A date in the short stored form is kept whole, so that stored texts
  // order as their dates do.
  ResultDate(context, DateOf(context, argv[0]));
}

// TO_NUMBER returns a number unchanged. A text that is an integer of at most 18 digits becomes an
// exact 64-bit integer. Any other text goes through NumberFromText, which throws the
// invalid-number error for text that is not a number.
void ToNumber(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  if (IsNumber(argv[0])) return sqlite3_result_value(context, argv[0]);
  const std::string text = TextOf(argv[0]);
  sqlite3_int64 integer = 0;
  if (IntegerFromText(text, integer)) return sqlite3_result_int64(context, integer);
  ResultNumber(context, NumberFromText(text));
}

void Sysdate(sqlite3_context* context, int, sqlite3_value**) {
  ResultText(context, StoredDateText(CurrentDate()));
}

// OCIEMU_TEXT(value): a number as the text the server converts it to, for
// the places SQLite would write its own.
void Text(sqlite3_context* context, int, sqlite3_value** argv) {
  // Only numbers are rewritten; NULLs, texts and blobs pass through unchanged.
  if (!IsNumber(argv[0])) return sqlite3_result_value(context, argv[0]);
  ResultText(context, TextOf(argv[0]));
}

// OCIEMU_VARCHAR2(value, bytes): CAST(value AS VARCHAR2(bytes)). A number
// is written as the server writes it; a longer text loses its end, cut where
// a character starts.
void Varchar2(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
    throw EOciError(OraUnimplementedFeature,
                    "unimplemented feature: the emulator casts only texts, numbers and dates to VARCHAR2");
  std::string text = TextOf(argv[0]);
  // The limit counts bytes, not characters.
  auto size = static_cast<std::size_t>(sqlite3_value_int(argv[1]));
  if (text.size() > size) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls where a character
    // starts. "aé" cut to 2 bytes keeps "a", because the byte at index 2 continues the é.
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
      --size;
    text.resize(size);
  }
  ResultText(context, text);
}

// An empty LOB is an empty value of the column's kind, never NULL (Lobs.h).
void EmptyClob(sqlite3_context* context, int, sqlite3_value**) {
  // A zero-length text with a static buffer, which SQLite keeps apart from NULL.
  sqlite3_result_text(context, "", 0, SQLITE_STATIC);
}

void EmptyBlob(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_zeroblob(context, 0);
}

void Nvl(sqlite3_context* context, int, sqlite3_value** argv) {
  // The second argument is returned only when the first is NULL, whatever the types of either.
  sqlite3_result_value(context, IsNull(argv[0]) ? argv[1] : argv[0]);
}

// DECODE's equality. Two NULLs match, and a NULL matches nothing else. Two numbers compare as
// doubles, a number and a text compare as numbers, and two texts must be identical.
bool SameValue(sqlite3_value* a, sqlite3_value* b) {
  if (IsNull(a) || IsNull(b)) return IsNull(a) && IsNull(b);
  if (IsNumber(a) && IsNumber(b)) return sqlite3_value_double(a) == sqlite3_value_double(b);
  if (IsNumber(a) || IsNumber(b)) return NumberOf(a) == NumberOf(b);
  return TextOf(a) == TextOf(b);
}

// DECODE(expr, search1, result1, ..., [default]); NULL matches NULL.
void Decode(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc < 3) throw EOciError(OraArgumentCount);
  // Arguments after the expression are taken in search/result pairs, and the first match wins.
  // DECODE(x, 1, 'a', 2, 'b', 'z') has argc 6: pairs start at 1 and 3, and the loop stops at 5.
  for (int i = 1; i + 1 < argc; i += 2)
    if (SameValue(argv[0], argv[i])) return sqlite3_result_value(context, argv[i + 1]);
  // An even argument count leaves one unpaired last argument, the default. With an odd count, no
  // match yields NULL.
  if (argc % 2 == 0) return sqlite3_result_value(context, argv[argc - 1]);
  sqlite3_result_null(context);
}

// LENGTH of the text Oracle converts the value to (a number's own text, a
// RAW's hexadecimal), in characters.
void Length(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
    return sqlite3_result_int64(context, 2LL * sqlite3_value_bytes(argv[0]));
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(CharacterCount(TextOf(argv[0]))));
}

void Upper(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  ResultText(context, UpperText(TextOf(argv[0])));
}

void Lower(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  ResultText(context, LowerText(TextOf(argv[0])));
}

// SUBSTR counts characters. CharacterCount gives the length in characters, and CharacterOffset
// turns a character index into the byte offset used for cutting.
void Substr(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (IsNull(argv[i])) return sqlite3_result_null(context);
  const std::string text = TextOf(argv[0]);
  const auto count = static_cast<sqlite3_int64>(CharacterCount(text));
  sqlite3_int64 start = IntegerOf(argv[1]);
  // Position 0 acts as 1. A negative position counts back from the end: in "hello", -3 becomes 5 -
  // 3 + 1 = 3.
  if (start == 0) start = 1;
  if (start < 0) start = count + start + 1;
  // A start outside the text yields NULL, Oracle's empty result.
  if (start < 1 || start > count) return sqlite3_result_null(context);
  sqlite3_int64 length = argc > 2 ? IntegerOf(argv[2]) : count;
  if (length < 1) return sqlite3_result_null(context);
  const std::size_t from = CharacterOffset(text, static_cast<std::size_t>(start - 1));
  // The end is clamped to the last character. SUBSTR('hello', -3, 2) is "ll", and a length past
  // the end takes the rest of the text.
  const std::size_t to = CharacterOffset(text, static_cast<std::size_t>(std::min(count, start - 1 + length)));
  ResultText(context, text.substr(from, to - from));
}

// INSTR(text, search, [position, [occurrence]]): a negative position searches
// backwards from that character counted from the end.
void Instr(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (IsNull(argv[i])) return sqlite3_result_null(context);
  const std::string text = TextOf(argv[0]);
  const std::string search = TextOf(argv[1]);
  const sqlite3_int64 position = argc > 2 ? IntegerOf(argv[2]) : 1;
  const sqlite3_int64 occurrence = argc > 3 ? IntegerOf(argv[3]) : 1;
  // Position 0 or an occurrence below 1 finds nothing.
  if (position == 0 || occurrence < 1) return sqlite3_result_int(context, 0);
  const auto count = static_cast<sqlite3_int64>(CharacterCount(text));
  std::size_t found = std::string::npos;
  if (position > 0) {
    std::size_t from = CharacterOffset(text, static_cast<std::size_t>(position - 1));
    // Each further search starts one byte after the last match, so matches may overlap: 'aa'
    // occurs twice in 'aaa', at 1 and then at 2.
    for (sqlite3_int64 n = 0; n < occurrence && from <= text.size(); ++n) {
      found = text.find(search, from);
      if (found == std::string::npos) break;
      from = found + 1;
    }
  } else {
    // A negative position before the text's start, such as -4 in a three-character text, finds
    // nothing.
    if (count + position < 0) return sqlite3_result_int(context, 0);
    // Position -1 gives the byte offset of the last character. rfind accepts matches starting at
    // or before that offset, and each further occurrence searches from one byte before the
    // previous match.
    std::size_t from = CharacterOffset(text, static_cast<std::size_t>(count + position));
    for (sqlite3_int64 n = 0; n < occurrence; ++n) {
      found = text.rfind(search, from);
      if (found == std::string::npos || found == 0) break;
      from = found - 1;
    }
  }
  // The match's byte offset becomes a 1-based character position by counting the characters before
  // it.
  sqlite3_result_int64(context, found == std::string::npos
                                    ? 0
                                    : static_cast<sqlite3_int64>(CharacterCount(text.substr(0, found))) + 1);
}

// Left and Right choose which ends are trimmed. The set defaults to a blank. Bytes at each chosen
// end are removed while they occur anywhere in the set.
template <bool Left, bool Right> void Trim(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (IsNull(argv[i])) return sqlite3_result_null(context);
  const std::string text = TextOf(argv[0]);
  const std::string set = argc > 1 ? TextOf(argv[1]) : " ";
  std::size_t from = 0, to = text.size();
  if (Left)
    while (from < to && set.find(text[from]) != std::string::npos)
      ++from;
  if (Right)
    while (to > from && set.find(text[to - 1]) != std::string::npos)
      --to;
  ResultText(context, text.substr(from, to - from));
}

template <bool Left> void Pad(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (IsNull(argv[i])) return sqlite3_result_null(context);
  const std::string text = TextOf(argv[0]);
  // Oracle cuts the result at the 4,000 bytes a text in SQL holds; cutting
  // at as many characters keeps a huge width from filling the memory.
  constexpr sqlite3_int64 MaxTextLength = 4000;
  // The width is capped before anything else, so LPAD('a', 10000) yields 4,000 characters.
  const sqlite3_int64 width = std::min(IntegerOf(argv[1]), MaxTextLength);
  const std::string pad = argc > 2 ? TextOf(argv[2]) : " ";
  // A width below 1 or an empty pad yields NULL.
  if (width < 1 || pad.empty()) return sqlite3_result_null(context);
  const auto length = static_cast<sqlite3_int64>(CharacterCount(text));
  // A text at least as long as the width is cut to width characters, for LPAD and RPAD alike.
  if (length >= width)
    return ResultText(context, text.substr(0, CharacterOffset(text, static_cast<std::size_t>(width))));
  std::string filler;
  const auto padLength = static_cast<sqlite3_int64>(CharacterCount(pad));
  // The pad repeats whole while it fits, and the last piece is the pad's first missing characters.
  // LPAD('ab', 7, 'xyz') lacks 5, takes "xyz" then "xy", and gives "xyzxyab".
  for (sqlite3_int64 missing = width - length; missing > 0; missing -= padLength)
    filler +=
        missing >= padLength ? pad : pad.substr(0, CharacterOffset(pad, static_cast<std::size_t>(missing)));
  ResultText(context, Left ? filler + text : text + filler);
}

void Chr(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  const sqlite3_int64 code = IntegerOf(argv[0]);
  // Codes outside the Unicode range, 0 to 0x10FFFF, are invalid numbers.
  if (code < 0 || code > 0x10FFFF) throw EOciError(OraInvalidNumber);
  const auto c = static_cast<unsigned>(code);
  std::string text;
  // Encodes the code point as UTF-8 in one to four bytes, chosen by range. The leading byte's high
  // bits give the sequence length, and each following byte carries six bits under a 10 prefix.
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void NlsCharsetId(sqlite3_context* context, int, sqlite3_value** argv) {
  static const struct {
    const char* Name;
    int Id;
  } charsets[] = {
      {"US7ASCII", 1}, {"WE8ISO8859P1", 31}, {"WE8MSWIN1252", 178}, {"UTF8", 871}, {"AL32UTF8", 873}};
  // The name is upper-cased before the lookup, so case does not matter. An unknown name yields
  // NULL.
  const std::string name = UpperText(TextOf(argv[0]));
  for (const auto& charset : charsets)
    if (name == charset.Name) return sqlite3_result_int(context, charset.Id);
  sqlite3_result_null(context);
}

// OCIEMU_CHECK_SIZE(table, column, value, maximum bytes) (ColumnChecks.h).
void CheckSize(sqlite3_context* context, int, sqlite3_value** argv) {
  // The result is set to NULL first, so every passing check returns NULL; only an oversize text
  // throws.
  sqlite3_result_null(context);
  // Only text values are checked, and by bytes. Numbers, blobs and NULL always pass.
  if (sqlite3_value_type(argv[2]) != SQLITE_TEXT) return;
  const int actual = sqlite3_value_bytes(argv[2]);
  const int maximum = sqlite3_value_int(argv[3]);
  if (actual <= maximum) return;
  // The column is named "OWNER"."TABLE"."COLUMN", where the owner is the session's account and is
  // left out when that is empty. A 12-byte text against a limit of 10 reports "(actual: 12,
  // maximum: 10)".
  const std::string& owner = SessionOf(context).Account;
  const std::string column = (owner.empty() ? "" : "\"" + owner + "\".") + "\"" + UpperText(TextOf(argv[0])) +
                             "\".\"" + UpperText(TextOf(argv[1])) + "\"";
  throw EOciError(OraValueTooLarge, "value too large for column " + column +
                                        " (actual: " + std::to_string(actual) +
                                        ", maximum: " + std::to_string(maximum) + ")");
}

// One row of the registration table. Each count from MinArgs to MaxArgs is registered as its own
// SQLite function, and -1 for both bounds registers one function that takes any number of
// arguments.
struct TFunction {
  const char* Name;
  int MinArgs, MaxArgs;
  void (*Call)(sqlite3_context*, int, sqlite3_value**);
  bool UsesSession; // reads the session's settings or the clock: not deterministic
};

// Read by both RegisterOracleFunctions and IsOracleFunction. A name added here becomes an Oracle
// function unless it starts with OCIEMU_.
const TFunction Functions[] = {
    {"SYSDATE", 0, 0, GuardedSqlFunction<Sysdate>, true},
    {"TO_CHAR", 1, 2, GuardedSqlFunction<ToChar>, true},
    {"TO_DATE", 1, 2, GuardedSqlFunction<ToDate>, true},
    {"OCIEMU_DATE_IN", 1, 1, GuardedSqlFunction<DateIn>, true},
    {"TO_NUMBER", 1, 1, GuardedSqlFunction<ToNumber>, false},
    {"OCIEMU_TEXT", 1, 1, GuardedSqlFunction<Text>, false},
    {"OCIEMU_VARCHAR2", 2, 2, GuardedSqlFunction<Varchar2>, false},
    {"NVL", 2, 2, GuardedSqlFunction<Nvl>, false},
    {"EMPTY_CLOB", 0, 0, GuardedSqlFunction<EmptyClob>, false},
    {"EMPTY_BLOB", 0, 0, GuardedSqlFunction<EmptyBlob>, false},
    {"BFILENAME", 2, 2, GuardedSqlFunction<SqlBfilename>, false},
    {"OCIEMU_BFILE_VALUE", 1, 1, GuardedSqlFunction<SqlBfileValue>, false},
    {"DECODE", -1, -1, GuardedSqlFunction<Decode>, false},
    {"LENGTH", 1, 1, GuardedSqlFunction<Length>, false},
    {"UPPER", 1, 1, GuardedSqlFunction<Upper>, false},
    {"LOWER", 1, 1, GuardedSqlFunction<Lower>, false},
    {"SUBSTR", 2, 3, GuardedSqlFunction<Substr>, false},
    {"INSTR", 2, 4, GuardedSqlFunction<Instr>, false},
    {"LTRIM", 1, 2, GuardedSqlFunction<Trim<true, false>>, false},
    {"RTRIM", 1, 2, GuardedSqlFunction<Trim<false, true>>, false},
    {"TRIM", 1, 1, GuardedSqlFunction<Trim<true, true>>, false},
    {"LPAD", 2, 3, GuardedSqlFunction<Pad<true>>, false},
    {"RPAD", 2, 3, GuardedSqlFunction<Pad<false>>, false},
    {"CHR", 1, 1, GuardedSqlFunction<Chr>, false},
    {"NLS_CHARSET_ID", 1, 1, GuardedSqlFunction<NlsCharsetId>, false},
    {"OCIEMU_CHECK_SIZE", 4, 4, GuardedSqlFunction<CheckSize>, true},
    {"OCIEMU_NUMBER_VALUE", 3, 3, GuardedSqlFunction<SqlNumberValue>, false},
    {"OCIEMU_DATE_VALUE", 1, 1, GuardedSqlFunction<SqlDateValue>, true},
    {"OCIEMU_CHAR_VALUE", 2, 2, GuardedSqlFunction<SqlCharValue>, false},
    {"OCIEMU_ADD", 2, 2, GuardedSqlFunction<SqlAdd>, false},
    {"OCIEMU_SUB", 2, 2, GuardedSqlFunction<SqlSubtract>, false},
    {"OCIEMU_MUL", 2, 2, GuardedSqlFunction<SqlMultiply>, false},
    {"OCIEMU_DIV", 2, 2, GuardedSqlFunction<SqlDivide>, false},
    {"TRUNC", 1, 2, GuardedSqlFunction<SqlTrunc>, false},
    {"ROUND", 1, 2, GuardedSqlFunction<SqlRound>, false},
    {"ADD_MONTHS", 2, 2, GuardedSqlFunction<SqlAddMonths>, true},
    {"MONTHS_BETWEEN", 2, 2, GuardedSqlFunction<SqlMonthsBetween>, true},
    {"LAST_DAY", 1, 1, GuardedSqlFunction<SqlLastDay>, true},
    {"NEXT_DAY", 2, 2, GuardedSqlFunction<SqlNextDay>, true},
};

} // namespace

bool IsOracleFunction(const std::string& name) {
  // Aggregates the server runs although they are not rows of Functions. LENGTH appears both here
  // and in the table.
  static const std::set<std::string> sqliteRuns = {"COUNT", "SUM", "AVG", "MIN", "MAX", "LENGTH"};
  // The OCIEMU_ test comes first, so the emulator's own rows in Functions are never reported as
  // Oracle's.
  if (name.rfind("OCIEMU_", 0) == 0) return false;
  for (const TFunction& function : Functions)
    if (name == function.Name) return true;
  return sqliteRuns.count(name) == 1;
}

void RegisterOracleFunctions(sqlite3* db, const TSessionState& state) {
  // The cast only lets the state travel as SQLite's untyped user data. Every function registered
  // here receives that pointer, which is why state must outlive the connection.
  auto* user = const_cast<TSessionState*>(&state);
  for (const TFunction& function : Functions)
    for (int args = function.MinArgs; args <= function.MaxArgs; ++args) {
      // Functions that read the session or the clock lose SQLITE_DETERMINISTIC. SQLite may then
      // neither treat two calls with the same arguments as equal nor accept them where it requires
      // determinism, such as index expressions.
      const int flags = SQLITE_UTF8 | (function.UsesSession ? 0 : SQLITE_DETERMINISTIC);
      const int rc = sqlite3_create_function_v2(db, function.Name, args, flags, user, function.Call, nullptr,
                                                nullptr, nullptr);
      // Registration stops at the first failure with an SqliteError. Functions registered before
      // it stay on the connection.
      if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
    }
  // The aggregates are registered last, with the same user data.
  RegisterAggregates(db, user);
}
