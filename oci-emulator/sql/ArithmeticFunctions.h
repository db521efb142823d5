#pragma once
// Oracle's arithmetic and its rounding and calendar functions as SQLite
// functions, listed in the function table of OracleFunctions.cpp:
//
//   OCIEMU_ADD, _SUB, _MUL, _DIV  the operators + - * / (the translator puts
//                                 them in, SqlTranslate.h): numbers, and
//                                 DATE + n, DATE - n, DATE - DATE in days
//   TRUNC, ROUND                  of a number to n places, of a DATE by a
//                                 format model (DateArithmetic.h)
//   ADD_MONTHS, MONTHS_BETWEEN, LAST_DAY, NEXT_DAY
//   SUM, AVG                      the aggregates in place of SQLite's, which
//                                 take a text that is no number for 0 and
//                                 keep binary noise
//
// Operands are numbers, texts read as numbers (ORA-01722 when they are not
// one) or DATEs in the stored form. Integers stay exact while they fit 64
// bits; the rest is kept to 15 digits (Numbers.h). x / 0 is ORA-01476;
// DATE + DATE ORA-00975; a DATE anywhere else a number is wanted ORA-00932.

#include <sqlite3.h>

void SqlAdd(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlSubtract(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlMultiply(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlDivide(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlTrunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlRound(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlAddMonths(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlMonthsBetween(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlLastDay(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlNextDay(sqlite3_context* context, int argc, sqlite3_value** argv);

// SUM and AVG over SQLite's own; user is the functions' user data.
void RegisterAggregates(sqlite3* db, void* user);
