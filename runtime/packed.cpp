// Packed decimal coding and the rounding of doubles into scaled values.
#include "runtime/packed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace runtime {
namespace {

uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Every byte of digit nibbles read as its two digits, each nibble above 9 as 9 (0x47 is 47,
// 0x4C is 49), and whether both of its nibbles are digits: one look-up a byte instead of two
// nibbles each tested and clamped.
struct PairTables {
  uint8_t value[256];
  bool digits[256];
};

constexpr PairTables make_pair_tables() {
  PairTables t{};
  for (int b = 0; b < 256; ++b) {
    const int high = b >> 4;
    const int low = b & 0x0F;
    t.value[b] = static_cast<uint8_t>((high > 9 ? 9 : high) * 10 + (low > 9 ? 9 : low));
    t.digits[b] = high <= 9 && low <= 9;
  }
  return t;
}

constexpr PairTables kPairs = make_pair_tables();

}  // namespace

bool pack_decimal(int64_t scaled, int digits, uint8_t* out) {
  if (digits < 1 || digits > kMaxDigits) return false;
  uint64_t m = magnitude(scaled);
  if (m >= static_cast<uint64_t>(power_of_ten(digits))) return false;
  const int size = packed_size(digits);
  const int nibbles = size * 2;  // the sign nibble, leading zero nibbles, the digits
  uint8_t bytes[kMaxDigits / 2 + 1] = {};
  for (int i = nibbles - 1; i >= 1; --i) {
    uint8_t d = static_cast<uint8_t>(m % 10);
    m /= 10;
    bytes[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? d << 4 : d);
  }
  if (scaled < 0) bytes[0] |= 0x80;
  std::memcpy(out, bytes, static_cast<size_t>(size));
  return true;
}

int64_t unpack_decimal(const uint8_t* in, int digits) {
  if (digits < 1 || digits > kMaxDigits) return 0;
  const int size = packed_size(digits);
  // An odd digit count begins in the low nibble of the sign byte; an even one has a leading
  // nibble beyond the field's digits there, which is passed over.
  const int low = in[0] & 0x0F;
  int64_t v = digits % 2 == 1 ? (low > 9 ? 9 : low) : 0;
  for (int i = 1; i < size; ++i) v = v * 100 + kPairs.value[in[i]];
  return (in[0] & 0x80) != 0 ? -v : v;
}

bool packed_valid(const uint8_t* in, int digits) {
  if (digits < 1 || digits > kMaxDigits) return false;
  const int size = packed_size(digits);
  const int sign = in[0] >> 4;
  if (sign != 0 && sign != 8) return false;
  // The low nibble of the sign byte is the first digit (odd count) or a leading nibble beyond
  // the field's digits, which must be 0 (even count).
  const int low = in[0] & 0x0F;
  if (low > (digits % 2 == 1 ? 9 : 0)) return false;
  bool zero = low == 0;
  for (int i = 1; i < size; ++i) {
    if (!kPairs.digits[in[i]]) return false;
    zero = zero && in[i] == 0;
  }
  return !(zero && sign == 8);
}

bool scaled_from_double(double value, int decimals, int64_t* out) {
  if (!std::isfinite(value) || decimals < 0 || decimals > kMaxDigits) return false;
  // 15 significant digits: d.dddddddddddddde+XX. The decimal text is what the value "is".
  char text[40];
  std::snprintf(text, sizeof text, "%.14e", value);
  const char* p = text;
  bool negative = *p == '-';
  if (negative) ++p;
  char digits[16];
  int n = 0;
  for (; *p != 'e' && *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
  }
  if (*p != 'e' || n != 15) return false;
  int exponent = std::atoi(p + 1);
  // The scaled value keeps the first `keep` digits; the digit after them decides the rounding.
  int keep = exponent + 1 + decimals;
  if (keep > kMaxDigits) return false;
  uint64_t m = 0;
  for (int i = 0; i < keep; ++i) m = m * 10 + static_cast<uint64_t>(i < n ? digits[i] - '0' : 0);
  int next = keep >= 0 && keep < n ? digits[keep] - '0' : 0;
  if (next >= 5) ++m;
  if (m >= static_cast<uint64_t>(power_of_ten(kMaxDigits))) return false;
  *out = negative && m != 0 ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
  return true;
}

}  // namespace runtime
