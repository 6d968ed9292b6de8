// The real clock: today's date and the time of day from the computer's local time.
#pragma once

#include <cstdint>

#include "runtime/core/platform.h"

namespace runtime {

class SystemClock : public Clock {
 public:
  // The day number of today's local date (0 when the year lies outside 1801 ... 2099).
  int64_t today() override;
  // Seconds since local midnight, 0 ... 86399.
  int64_t time_of_day() override;
};

}  // namespace runtime
