// Day numbers: the system keeps every date as a count of days in which 1 January 1801 is day 4
// (day 0 would be 28 December 1800) and 0 means "no date". Dates exist for 1801 to 2099.
#pragma once

#include <cstdint>

namespace model {

struct CivilDate {
  int year = 0;   // 1801 ... 2099
  int month = 0;  // 1 ... 12
  int day = 0;    // 1 ... 31
};

inline constexpr int kFirstYear = 1801;
inline constexpr int kLastYear = 2099;

// True for years divisible by 4 other than 1900 (the only century year in range that is not).
bool is_leap_year(int year);

// The day number of a date, or 0 when the date does not exist (30 February, month 13, a year
// outside 1801 ... 2099).
int64_t day_number(int year, int month, int day);

// The first of the hundred years a two-digit year names when nothing else is said: 1900, so
// that 89 is 1989 (the years of the system's own dates).
inline constexpr int kTwoDigitYearsFrom = 1900;

// The year of the hundred years from first_year on (first_year ... first_year + 99) that ends in
// yy (0 ... 99): with 1950, 26 is 2026 and 89 is 1989; with 1900, 89 is 1989.
int year_of_two_digits(int yy, int first_year);

// A date with a two-digit year, the year read as year_of_two_digits(yy, first_year) does: its
// day number, or 0 when yy is not 0 ... 99 or the date does not exist.
int64_t day_number_yy(int yy, int month, int day, int first_year = kTwoDigitYearsFrom);

// The date of a day number; false (date untouched) when the number lies outside the range of
// 1 January 1801 ... 31 December 2099, zero included.
bool civil_date(int64_t day_number, CivilDate* date);

// The first and last valid day numbers (1 January 1801 and 31 December 2099).
int64_t first_day_number();
int64_t last_day_number();

}  // namespace model
