// Powers of ten and the rescaling of scaled decimals.
#include "model/decimal.h"

namespace model {
namespace {

// Entry n is 10^n. The last, 10^18, is the first value with 19 digits and serves rescale as its
// limit; it still fits in int64_t.
constexpr int64_t kPowers[kMaxDigits + 1] = {1LL,
                                             10LL,
                                             100LL,
                                             1000LL,
                                             10000LL,
                                             100000LL,
                                             1000000LL,
                                             10000000LL,
                                             100000000LL,
                                             1000000000LL,
                                             10000000000LL,
                                             100000000000LL,
                                             1000000000000LL,
                                             10000000000000LL,
                                             100000000000000LL,
                                             1000000000000000LL,
                                             10000000000000000LL,
                                             100000000000000000LL,
                                             1000000000000000000LL};

uint64_t magnitude(int64_t v) {
  // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
  // counterpart int64_t cannot hold.
  return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

}  // namespace

int64_t power_of_ten(int n) { return kPowers[n < 0 ? 0 : (n > kMaxDigits ? kMaxDigits : n)]; }

bool rescale(int64_t scaled, int from_decimals, int to_decimals, int64_t* out) {
  if (from_decimals < 0 || to_decimals < 0 || from_decimals > kMaxDigits ||
      to_decimals > kMaxDigits) {
    return false;
  }
  const uint64_t limit = static_cast<uint64_t>(kPowers[kMaxDigits]);
  uint64_t m = magnitude(scaled);
  if (to_decimals >= from_decimals) {
    const uint64_t factor = static_cast<uint64_t>(kPowers[to_decimals - from_decimals]);
    // Tested by division before the multiplication, so the product cannot wrap around. A product
    // of exactly 10^18 gets through here and is refused by the limit test below.
    if (m != 0 && m > limit / factor) return false;
    m *= factor;
  } else {
    // The whole rest decides at once: rounding digit by digit would carry a 4 that a 9 behind
    // it turned into a 5 (0.0149 would become 0.02).
    const uint64_t divisor = static_cast<uint64_t>(kPowers[from_decimals - to_decimals]);
    // Taken before m is divided, as the rounding needs what the division drops. For 9.995 to two
    // places, 9995 leaves rest 5 and m 999; 5 * 2 reaches the divisor 10, so m becomes 1000, which
    // is 10.00. Since m has no sign, -2.5 rounds to -3 in the same way.
    const uint64_t rest = m % divisor;
    m /= divisor;
    if (rest * 2 >= divisor) ++m;
  }
  // Also catches a 19-digit input whose places do not change, where the factor is 1. Below the
  // limit, the casts that follow cannot overflow.
  if (m >= limit) return false;
  *out = scaled < 0 ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
  return true;
}

}  // namespace model
