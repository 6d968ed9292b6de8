// The real clock, read from the local time of the computer.
#include "runtime/core/system_clock.h"

#include <ctime>

#include "model/calendar.h"

namespace runtime {
namespace {

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

}  // namespace

int64_t SystemClock::today() {
  const std::tm t = local_now();
  return model::day_number(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

int64_t SystemClock::time_of_day() {
  const std::tm t = local_now();
  const int second = t.tm_sec > 59 ? 59 : t.tm_sec;  // a leap second counts as the one before
  return t.tm_hour * 3600 + t.tm_min * 60 + second;
}

}  // namespace runtime
