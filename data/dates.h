// Day numbers as the data files hold them in TRA::DATE and the report period: the arithmetic
// lives with the date picture (model/calendar.h) and is only named here, so that code
// over the records need not reach into the screen model for it.
#pragma once

#include "model/calendar.h"

namespace data {

using screens::CivilDate;
using screens::civil_date;
using screens::day_number;
using screens::day_number_yy;
using screens::first_day_number;
using screens::is_leap_year;
using screens::last_day_number;

}  // namespace data
