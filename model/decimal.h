// Scaled decimals: every number of the system travels as an integer, the value times
// 10^decimals (12.38 with 2 decimals is 1238). This is the one place where such a value changes
// its number of decimal places, for the stored fields, the screen pictures, the typed values and
// the report totals alike.
#pragma once

#include <cstdint>

namespace model {

// The most digits a scaled value has (and a stored decimal field holds).
inline constexpr int kMaxDigits = 18;

// 10^n for 0 <= n <= 18 (n is clamped into that range).
int64_t power_of_ten(int n);

// Changes the number of decimal places of a scaled value. Places that are dropped round the
// value half away from zero in one step, as the exact value reads (0.0149 to two places is 0.01,
// 9.995 is 10.00, -2.5 to none is -3). False, and *out untouched, when a count of places lies
// outside 0 ... 18 or the result would have more than 18 digits.
bool rescale(int64_t scaled, int from_decimals, int to_decimals, int64_t* out);

}  // namespace model
