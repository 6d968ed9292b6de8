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
using screens::kMaxDigits;
using screens::power_of_ten;
using screens::rescale;

// Bytes of a packed decimal of `digits` digits.
constexpr int packed_size(int digits) { return digits / 2 + 1; }

// Writes `scaled` as a packed decimal of `digits` digits (1 ... 18) into out[0 .. size).
// Zero is always written with the positive sign. False, and out untouched, when the value has
// more digits than the field holds or digits is out of range.
bool pack_decimal(int64_t scaled, int digits, uint8_t* out);

// Reads a packed decimal of `digits` digits. A digit nibble above 9 (a byte no store wrote)
// reads as 9, so that garbage stays inside the field's range.
int64_t unpack_decimal(const uint8_t* in, int digits);

// True when the bytes are what pack_decimal writes: a sign nibble of 0 or 8, digit nibbles of
// 0 ... 9, no digits beyond the field's count and no negative zero. A damaged field fails.
bool packed_valid(const uint8_t* in, int digits);

// The value of a double scaled to `decimals` places, rounded half away from zero as the number
// reads in decimal (15 significant digits, so 1.005 rounds to 1.01 and 12.375 to 12.38). A value
// that rounds to zero gives 0. False for NaN, infinities and values beyond 18 digits.
bool scaled_from_double(double value, int decimals, int64_t* out);

}  // namespace runtime
