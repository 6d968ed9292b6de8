// Day numbers as the data files hold them in TRA::DATE and the report period: the arithmetic
// lives with the date picture (model/calendar.h) and is only named here, so that code
// over the records need not reach into the screen model for it.
#pragma once

#include "model/calendar.h"

namespace data {

using model::civil_date;
using model::CivilDate;
using model::day_number;
using model::day_number_yy;
using model::first_day_number;
using model::is_leap_year;
using model::last_day_number;

}  // namespace data
