#pragma once
// DATE values as points in time: the arithmetic and the calendar functions of
// Oracle's DATE (d + n, d1 - d2, TRUNC, ROUND, ADD_MONTHS, MONTHS_BETWEEN,
// LAST_DAY, NEXT_DAY) over TDateParts (NlsDates.h), in the proleptic
// Gregorian calendar of the stored form. A result outside the years 1-9999 is
// ORA-01841.

#include "oci-emulator/sql/NlsDates.h"

#include <string_view>

// days may carry a fraction: hours, minutes and seconds, to the nearest second.
TDateParts AddDays(const TDateParts& date, double days);
// a - b in days, the time of day as the fraction.
double DaysBetween(const TDateParts& a, const TDateParts& b);

// The same day n months later; the last day of a month, or a day the target
// month lacks, gives the target month's last day.
TDateParts AddMonths(const TDateParts& date, long long months);
// Whole months when both days are the same day of the month or both the last
// day of their months; otherwise with a fraction over a 31-day month.
double MonthsBetween(const TDateParts& a, const TDateParts& b);
TDateParts LastDay(const TDateParts& date);
// The first day after date that falls on weekday (Sunday 0 ... Saturday 6).
TDateParts NextDay(const TDateParts& date, int weekday);

// TRUNC(date, model) and ROUND(date, model): CC SCC, YYYY SYYYY YEAR SYEAR
// YYY YY Y, IYYY IYY IY I, Q, MONTH MON MM RM, WW, IW, W, DDD DD J, DAY DY D
// (weeks start on Sunday), HH HH12 HH24, MI; any other model is ORA-01821.
// Without a model both work to the day.
TDateParts TruncDate(const TDateParts& date, std::string_view model = "DD");
TDateParts RoundDate(const TDateParts& date, std::string_view model = "DD");
