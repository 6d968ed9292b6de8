// The first year of the two-digit years of date fields.
#include "runtime/screen/date_entry.h"

#include <algorithm>

#include "model/calendar.h"

namespace runtime {
namespace {

int first_year = model::kTwoDigitYearsFrom;

}  // namespace

void set_two_digit_years(int year) { first_year = std::clamp(year, 1801, 2000); }

int two_digit_years() { return first_year; }

}  // namespace runtime
