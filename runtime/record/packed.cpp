// Packed decimal coding and the rounding of doubles into scaled values.
#include "runtime/record/packed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace runtime {
namespace {

uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Every number 0 ... 99 as its byte of two digit nibbles.
struct DigitPairs {
  uint8_t byte[100];
};

constexpr DigitPairs make_digit_pairs() {
  DigitPairs t{};
  for (int n = 0; n < 100; ++n) t.byte[n] = static_cast<uint8_t>((n / 10) << 4 | (n % 10));
  return t;
}

constexpr DigitPairs kDigitPairs = make_digit_pairs();

}  // namespace

bool pack_decimal(int64_t scaled, int digits, uint8_t* out) {
  if (digits < 1 || digits > kMaxDigits) return false;
  uint64_t m = magnitude(scaled);
  if (m >= static_cast<uint64_t>(power_of_ten(digits))) return false;
  const int size = packed_size(digits);
  uint8_t bytes[kMaxDigits / 2 + 1] = {};
  // Two digits a byte from the last byte back; the low nibble of the first byte takes the digit
  // left (none, 0, for an even count: the value has no more digits than the field).
  for (int i = size - 1; i >= 1; --i) {
    bytes[i] = kDigitPairs.byte[m % 100];
    m /= 100;
  }
  bytes[0] = static_cast<uint8_t>(m % 10);
  if (scaled < 0) bytes[0] |= 0x80;
  std::memcpy(out, bytes, static_cast<size_t>(size));
  return true;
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
