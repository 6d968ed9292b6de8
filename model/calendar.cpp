// Day-number arithmetic of the system, both ways, for the years 1801 to 2099.
#include "model/calendar.h"

namespace model {
namespace {

constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int days_in_month(int year, int month) {
  return month == 2 && is_leap_year(year) ? 29 : kDaysIn[month - 1];
}

// The formula itself, for a date already known to exist.
int64_t raw_day_number(int year, int month, int day) {
  // Multiplying before dividing lets the truncation place each leap day: 1804 starts from 1095 and
  // 1805 from 1461, 366 days on.
  int64_t n = static_cast<int64_t>(year - 1801) * 1461 / 4 + kDaysBefore[month - 1] + day;
  // The quarter-day count gives 1900 a 29 February it did not have, so the offset drops by one
  // from 1901 on.
  n += year <= 1900 ? 3 : 2;
  if (month > 2 && is_leap_year(year)) n += 1;
  return n;
}

}  // namespace

bool is_leap_year(int year) { return year % 4 == 0 && year != 1900; }

int64_t day_number(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1) return 0;
  // Runs only after the month check above, because days_in_month indexes its table with month - 1.
  if (day > days_in_month(year, month)) return 0;
  return raw_day_number(year, month, day);
}

int year_of_two_digits(int yy, int first_year) {
  const int century = first_year - first_year % 100;
  const int year = century + yy;
  return year < first_year ? year + 100 : year;
}

int64_t day_number_yy(int yy, int month, int day, int first_year) {
  // Without this test a yy of 126 would pass as the year 2026.
  if (yy < 0 || yy > 99) return 0;
  return day_number(year_of_two_digits(yy, first_year), month, day);
}

int64_t first_day_number() { return raw_day_number(kFirstYear, 1, 1); }
int64_t last_day_number() { return raw_day_number(kLastYear, 12, 31); }

bool civil_date(int64_t n, CivilDate* date) {
  if (n < first_day_number() || n > last_day_number()) return false;
  // Estimate the year from the average year length, then correct it.
  int year = kFirstYear + static_cast<int>((n - 4) * 4 / 1461);
  // The estimate can fall a year short: day 369, 1 January 1802, gives 365 * 4 / 1461 = 0 and so
  // 1801, which the second loop moves on to 1802.
  if (year > kLastYear) year = kLastYear;
  while (year > kFirstYear && raw_day_number(year, 1, 1) > n) --year;
  while (year < kLastYear && raw_day_number(year + 1, 1, 1) <= n) ++year;
  int month = 12;
  while (month > 1 && raw_day_number(year, month, 1) > n) --month;
  date->year = year;
  date->month = month;
  date->day = static_cast<int>(n - raw_day_number(year, month, 1)) + 1;
  return true;
}

}  // namespace model
