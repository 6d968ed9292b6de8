// Packed decimals, the stored form of every number in a record: the first byte's high nibble is
// the sign (0 for zero and positive values, 8 for negative ones; any sign nibble with its top bit
// set reads as negative), then one binary-coded decimal digit per nibble, most significant first,
// starting with the low nibble of the first byte. A field of d digits takes d / 2 + 1 bytes, which
// is (d + 1) / 2 for the odd digit counts every field of the system has.
//
// Values travel as scaled integers: the value times 10^decimals (12.38 with 2 decimals is 1238).
#pragma once

#include <cstdint>

#include "model/decimal.h"

namespace runtime {

// The digit limit, the powers of ten and the rescaling of scaled values (model/decimal.h).
using model::kMaxDigits;
using model::power_of_ten;
using model::rescale;

// Bytes of a packed decimal of `digits` digits.
constexpr int packed_size(int digits) { return digits / 2 + 1; }

// Writes `scaled` as a packed decimal of `digits` digits (1 ... 18) into out[0 .. size).
// Zero is always written with the positive sign. False, and out untouched, when the value has
// more digits than the field holds or digits is out of range.
bool pack_decimal(int64_t scaled, int digits, uint8_t* out);

namespace internal {

// Every byte of digit nibbles read as its two digits, each nibble above 9 as 9 (0x47 is 47,
// 0x4C is 49), and whether both of its nibbles are digits: one look-up a byte instead of two
// nibbles each tested and clamped.
struct PackedPairs {
  uint8_t value[256];
  bool digits[256];
};

constexpr PackedPairs make_packed_pairs() {
  PackedPairs t{};
  for (int b = 0; b < 256; ++b) {
    const int high = b >> 4;
    const int low = b & 0x0F;
    t.value[b] = static_cast<uint8_t>((high > 9 ? 9 : high) * 10 + (low > 9 ? 9 : low));
    t.digits[b] = high <= 9 && low <= 9;
  }
  return t;
}

inline constexpr PackedPairs kPackedPairs = make_packed_pairs();

}  // namespace internal

// Reads a packed decimal of `digits` digits. A digit nibble above 9 (a byte no store wrote)
// reads as 9, so that garbage stays inside the field's range. Inline: every record field
// read goes through it.
inline int64_t unpack_decimal(const uint8_t* in, int digits) {
  if (digits < 1 || digits > kMaxDigits) return 0;
  const int size = packed_size(digits);
  // An odd digit count begins in the low nibble of the sign byte; an even one has a leading
  // nibble beyond the field's digits there, which is passed over.
  const int low = in[0] & 0x0F;
  int64_t v = digits % 2 == 1 ? (low > 9 ? 9 : low) : 0;
  for (int i = 1; i < size; ++i) v = v * 100 + internal::kPackedPairs.value[in[i]];
  return (in[0] & 0x80) != 0 ? -v : v;
}

// True when the bytes are what pack_decimal writes: a sign nibble of 0 or 8, digit nibbles of
// 0 ... 9, no digits beyond the field's count and no negative zero. A damaged field fails.
// Inline: every field of every record an export or a report hands on is verified with it.
inline bool packed_valid(const uint8_t* in, int digits) {
  if (digits < 1 || digits > kMaxDigits) return false;
  const int size = packed_size(digits);
  const int sign = in[0] >> 4;
  if (sign != 0 && sign != 8) return false;
  // The low nibble of the sign byte is the first digit (odd count) or a leading nibble beyond
  // the field's digits, which must be 0 (even count).
  const int low = in[0] & 0x0F;
  if (low > (digits % 2 == 1 ? 9 : 0)) return false;
  int any = low;
  for (int i = 1; i < size; ++i) {
    if (!internal::kPackedPairs.digits[in[i]]) return false;
    any |= in[i];
  }
  return !(any == 0 && sign == 8);
}

// The value of a double scaled to `decimals` places, rounded half away from zero as the number
// reads in decimal (15 significant digits, so 1.005 rounds to 1.01 and 12.375 to 12.38). A value
// that rounds to zero gives 0. False for NaN, infinities and values beyond 18 digits.
bool scaled_from_double(double value, int decimals, int64_t* out);

}  // namespace runtime
