/*
 * Implements Oracle's arithmetic operators, its rounding and calendar functions, and the SUM and
 * AVG aggregates as SQLite function callbacks. Each operator passes its arguments through
 * Operands, which sets a NULL result for a NULL operand and classifies each value with OperandOf
 * as integer, real or stored date. Dates are then handed to the date arithmetic, and numbers to
 * NumberResult, which keeps 64-bit integers exact and otherwise falls back to a double. Errors are
 * raised by throwing EOciError. The aggregates keep a TTotal in SQLite's aggregate context between
 * their step and final calls.
 */
#include "oci-emulator/sql/ArithmeticFunctions.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/DateArithmetic.h"
#include "oci-emulator/sql/Numbers.h"
#include "oci-emulator/sql/OracleFunctions.h"
#include "oci-emulator/sql/SqlValues.h"

#include <cmath>

namespace {

// An operand of + - * /.
struct TOperand {
  // DateValue is filled only when Kind is Date.
  enum { Integer, Real, Date } Kind = Integer;
  sqlite3_int64 IntegerValue = 0;
  double RealValue = 0;
  TDateParts DateValue;

  // Callers use this only on non-date operands; they test for Date first.
  double Number() const { return Kind == Integer ? static_cast<double>(IntegerValue) : RealValue; }
};

TOperand OperandOf(sqlite3_value* value) {
  TOperand operand;
  // NULL never reaches here because Operands filters it out, so the default case covers text.
  switch (sqlite3_value_type(value)) {
  case SQLITE_INTEGER:
    operand.IntegerValue = sqlite3_value_int64(value);
    return operand;
  case SQLITE_FLOAT:
    operand.Kind = TOperand::Real;
    operand.RealValue = sqlite3_value_double(value);
    return operand;
  case SQLITE_BLOB:
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected NUMBER got BINARY");
  default:
    break;
  }
  // This is tested before any number parsing, so a stored date text becomes a DATE operand rather
  // than a failed number.
  if (IsStoredDate(value, operand.DateValue)) {
    operand.Kind = TOperand::Date;
    return operand;
  }
  const std::string text = TextOf(value);
  long long integer = 0;
  // An integral text stays exact: "42" becomes the integer 42, while "4.2" goes to NumberFromText.
  if (IntegerFromText(text, integer)) {
    operand.IntegerValue = integer;
    return operand;
  }
  operand.Kind = TOperand::Real;
  operand.RealValue = NumberFromText(text);
  return operand;
}

EOciError DateNotNumber() {
  return EOciError(OraInconsistentTypes, "inconsistent datatypes: expected NUMBER got DATE");
}

// The operands of a binary operator; false (and the NULL result set) when one
// is NULL.
bool Operands(sqlite3_context* context, sqlite3_value** argv, TOperand& a, TOperand& b) {
  // Both NULL tests come before either conversion, so NULL + 'abc' is NULL rather than an error.
  if (IsNull(argv[0]) || IsNull(argv[1])) {
    sqlite3_result_null(context);
    return false;
  }
  a = OperandOf(argv[0]);
  b = OperandOf(argv[1]);
  return true;
}

// An integer result while it fits 64 bits, else the kept double.
template <class Exact, class Inexact>
void NumberResult(sqlite3_context* context, const TOperand& a, const TOperand& b, Exact exact,
                  Inexact inexact) {
  sqlite3_int64 result = 0;
  // The result is exact only when both operands are integers and the operation fits 64 bits. For
  // example, INT64_MAX + 1 falls through to the double sum.
  if (a.Kind == TOperand::Integer && b.Kind == TOperand::Integer &&
      exact(a.IntegerValue, b.IntegerValue, result))
    return sqlite3_result_int64(context, result);
  ResultNumber(context, inexact(a.Number(), b.Number()));
}

} // namespace

void SqlAdd(sqlite3_context* context, int, sqlite3_value** argv) {
  TOperand a, b;
  if (!Operands(context, argv, a, b)) return;
  // DATE + n and n + DATE both add n days, and a fraction counts as time of day: DATE + 0.5 is 12
  // hours later.
  if (a.Kind == TOperand::Date && b.Kind == TOperand::Date) throw EOciError(OraDatePlusDate);
  if (a.Kind == TOperand::Date) return ResultDate(context, AddDays(a.DateValue, b.Number()));
  if (b.Kind == TOperand::Date) return ResultDate(context, AddDays(b.DateValue, a.Number()));
  NumberResult(
      context, a, b,
      [](sqlite3_int64 x, sqlite3_int64 y, sqlite3_int64& r) { return !__builtin_add_overflow(x, y, &r); },
      [](double x, double y) { return x + y; });
}

void SqlSubtract(sqlite3_context* context, int, sqlite3_value** argv) {
  TOperand a, b;
  if (!Operands(context, argv, a, b)) return;
  if (a.Kind == TOperand::Date && b.Kind == TOperand::Date)
    return ResultNumber(context, DaysBetween(a.DateValue, b.DateValue));
  if (a.Kind == TOperand::Date) return ResultDate(context, AddDays(a.DateValue, -b.Number()));
  // n - DATE is refused as inconsistent datatypes.
  if (b.Kind == TOperand::Date) throw DateNotNumber();
  NumberResult(
      context, a, b,
      [](sqlite3_int64 x, sqlite3_int64 y, sqlite3_int64& r) { return !__builtin_sub_overflow(x, y, &r); },
      [](double x, double y) { return x - y; });
}

void SqlMultiply(sqlite3_context* context, int, sqlite3_value** argv) {
  TOperand a, b;
  if (!Operands(context, argv, a, b)) return;
  if (a.Kind == TOperand::Date || b.Kind == TOperand::Date) throw DateNotNumber();
  NumberResult(
      context, a, b,
      [](sqlite3_int64 x, sqlite3_int64 y, sqlite3_int64& r) { return !__builtin_mul_overflow(x, y, &r); },
      [](double x, double y) { return x * y; });
}

void SqlDivide(sqlite3_context* context, int, sqlite3_value** argv) {
  TOperand a, b;
  if (!Operands(context, argv, a, b)) return;
  if (a.Kind == TOperand::Date || b.Kind == TOperand::Date) throw DateNotNumber();
  // The test uses Number(), so a real 0.0 divisor is refused too. It also keeps x % y below from
  // dividing by zero.
  if (b.Number() == 0) throw EOciError(OraDivisorIsZero);
  // Exact when the division is: 6 / 3 stays the integer 2.
  NumberResult(
      context, a, b,
      [](sqlite3_int64 x, sqlite3_int64 y, sqlite3_int64& r) {
        // A divisor of -1 takes the double path, which keeps INT64_MIN / -1 out of integer
        // division. 7 / 2 fails the remainder test and gives 3.5.
        if (y == -1 || x % y != 0) return false;
        r = x / y;
        return true;
      },
      [](double x, double y) { return x / y; });
}

namespace {

template <bool Truncate> void RoundOrTrunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  // A NULL value, or a NULL place count, gives NULL.
  if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) return sqlite3_result_null(context);
  TDateParts date;
  if (IsStoredDate(argv[0], date)) {
    // A DATE is cut or rounded by a format model, which defaults to DD (the day).
    const std::string model = argc > 1 ? TextOf(argv[1]) : "DD";
    return ResultDate(context, Truncate ? TruncDate(date, model) : RoundDate(date, model));
  }
  const sqlite3_int64 places = argc > 1 ? IntegerOf(argv[1]) : 0;
  // An integer needs no work for zero or more places: ROUND(7, 2) is 7.
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && places >= 0)
    return sqlite3_result_value(context, argv[0]);
  const double value = NumberOf(argv[0]);
  // Beyond 400 places in either direction, the result is the value itself for positive places or 0
  // for negative places, without calling RoundDecimal.
  if (places > 400 || places < -400) return ResultNumber(context, places > 0 ? value : 0);
  ResultNumber(context, RoundDecimal(value, static_cast<int>(places), Truncate));
}

} // namespace

void SqlTrunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  RoundOrTrunc<true>(context, argc, argv);
}

void SqlRound(sqlite3_context* context, int argc, sqlite3_value** argv) {
  RoundOrTrunc<false>(context, argc, argv);
}

void SqlAddMonths(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(context);
  ResultDate(context, AddMonths(DateOf(context, argv[0]), IntegerOf(argv[1])));
}

void SqlMonthsBetween(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(context);
  ResultNumber(context, MonthsBetween(DateOf(context, argv[0]), DateOf(context, argv[1])));
}

void SqlLastDay(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  ResultDate(context, LastDay(DateOf(context, argv[0])));
}

void SqlNextDay(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(context);
  const TDateParts date = DateOf(context, argv[0]);
  // The day name is read in the session's date language.
  ResultDate(context, NextDay(date, WeekDayNamed(TextOf(argv[1]), SessionOf(context).DateLanguage)));
}

namespace {

// The running total of SUM and AVG: integers exactly while they fit 64 bits,
// the rest as a double kept to 15 digits when the result is set.
struct TTotal {
  // Every field starts at zero, because SQLite zero-fills the aggregate context when it first
  // allocates it.
  sqlite3_int64 Integer;
  double Real;
  // This counts non-NULL values. It is AVG's divisor and also shows whether any row was counted.
  sqlite3_int64 Count;
  bool Inexact; // a non-integral value or an overflow went into Real
};

void TotalStep(sqlite3_context* context, int, sqlite3_value** argv) {
  // A NULL neither counts nor allocates, so a group of only NULLs leaves TotalOf with nothing.
  if (IsNull(argv[0])) return;
  auto* total = static_cast<TTotal*>(sqlite3_aggregate_context(context, sizeof(TTotal)));
  if (total == nullptr) return sqlite3_result_error_nomem(context);
  const TOperand operand = OperandOf(argv[0]);
  if (operand.Kind == TOperand::Date) throw DateNotNumber();
  ++total->Count;
  sqlite3_int64 sum = 0;
  // An integer that would overflow Integer goes into Real instead, and Integer keeps its earlier
  // sum. For example, INT64_MAX then 1 leaves Integer at INT64_MAX and Real at 1.
  if (operand.Kind == TOperand::Integer &&
      !__builtin_add_overflow(total->Integer, operand.IntegerValue, &sum)) {
    total->Integer = sum;
    return;
  }
  total->Real += operand.Number();
  total->Inexact = true;
}

// No row, or only NULLs, is NULL.
const TTotal* TotalOf(sqlite3_context* context) {
  // A size of 0 does not allocate, so a group whose step never ran gets a null context and a NULL
  // result.
  const auto* total = static_cast<const TTotal*>(sqlite3_aggregate_context(context, 0));
  return total != nullptr && total->Count > 0 ? total : nullptr;
}

void SumFinal(sqlite3_context* context) {
  const TTotal* total = TotalOf(context);
  if (total == nullptr) return sqlite3_result_null(context);
  if (!total->Inexact) return sqlite3_result_int64(context, total->Integer);
  // The sum is the exact part plus the inexact part, as a double.
  ResultNumber(context, static_cast<double>(total->Integer) + total->Real);
}

void AvgFinal(sqlite3_context* context) {
  const TTotal* total = TotalOf(context);
  if (total == nullptr) return sqlite3_result_null(context);
  // The average is exact only when the integer sum divides evenly: 2 and 4 give 3, but 1 and 2
  // give 1.5.
  if (!total->Inexact && total->Integer % total->Count == 0)
    return sqlite3_result_int64(context, total->Integer / total->Count);
  ResultNumber(context,
               (static_cast<double>(total->Integer) + total->Real) / static_cast<double>(total->Count));
}

} // namespace

void RegisterAggregates(sqlite3* db, void* user) {
  const struct {
    const char* Name;
    void (*Final)(sqlite3_context*);
  } aggregates[] = {{"SUM", SumFinal}, {"AVG", AvgFinal}};
  for (const auto& aggregate : aggregates) {
    // Each aggregate is registered for one argument, which replaces SQLite's built-in SUM and AVG
    // of that arity. TotalStep is the step, and user is the user data.
    const int rc =
        sqlite3_create_function_v2(db, aggregate.Name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, user, nullptr,
                                   GuardedSqlFunction<TotalStep>, aggregate.Final, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  }
}
