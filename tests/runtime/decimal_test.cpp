// Packed decimals nibble by nibble, the rounding of stores, the refusal of values that do not
// fit, and string fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/fields.h"
#include "runtime/packed.h"

namespace runtime {
namespace {

std::string hex(const uint8_t* bytes, int n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

TEST(PackedDecimal, BytesNibbleByNibble) {
  struct {
    int64_t scaled;
    int digits;
    const char* bytes;
  } const kCases[] = {
      {0, 3, "00 00"},          {7, 3, "00 07"},          {-7, 3, "80 07"},
      {999, 3, "09 99"},        {12345, 5, "01 23 45"},   {-12345, 5, "81 23 45"},
      {1238, 7, "00 00 12 38"}, {-1238, 7, "80 00 12 38"}, {68670, 7, "00 06 86 70"},
      {72686, 7, "00 07 26 86"}, {9999999, 7, "09 99 99 99"},
      {123456789012345678, 18, "00 12 34 56 78 90 12 34 56 78"},
  };
  for (const auto& c : kCases) {
    uint8_t out[10] = {};
    ASSERT_TRUE(pack_decimal(c.scaled, c.digits, out)) << c.scaled;
    EXPECT_EQ(hex(out, packed_size(c.digits)), c.bytes) << c.scaled;
    EXPECT_EQ(unpack_decimal(out, c.digits), c.scaled) << c.bytes;
  }
}

TEST(PackedDecimal, OverflowLeavesTheBytesAlone) {
  uint8_t out[3] = {0x01, 0x23, 0x45};
  EXPECT_FALSE(pack_decimal(100000, 5, out));
  EXPECT_FALSE(pack_decimal(-100000, 5, out));
  EXPECT_FALSE(pack_decimal(1, 0, out));
  EXPECT_FALSE(pack_decimal(1, 19, out));
  EXPECT_EQ(hex(out, 3), "01 23 45");
  EXPECT_TRUE(pack_decimal(-99999, 5, out));
  EXPECT_EQ(hex(out, 3), "89 99 99");
}

TEST(PackedDecimal, AnySignNibbleWithTheTopBitReadsNegative) {
  for (uint8_t sign : {0x80, 0x90, 0xA0, 0xD0, 0xF0}) {
    const uint8_t in[3] = {static_cast<uint8_t>(sign | 0x01), 0x23, 0x45};
    EXPECT_EQ(unpack_decimal(in, 5), -12345) << int{sign};
  }
  const uint8_t positive[3] = {0x71, 0x23, 0x45};
  EXPECT_EQ(unpack_decimal(positive, 5), 12345);
  const uint8_t negative_zero[2] = {0x80, 0x00};
  EXPECT_EQ(unpack_decimal(negative_zero, 3), 0);
  const uint8_t garbage[2] = {0x0F, 0xFF};  // digit nibbles above 9 stay inside the range
  EXPECT_EQ(unpack_decimal(garbage, 3), 999);
}

TEST(DecimalField, StoresRoundHalfAwayFromZero) {
  struct {
    double value;
    int64_t scaled;  // in a 5.2 field
  } const kCases[] = {
      {12.375, 1238},      {-12.375, -1238},   {0.004, 0},        {-0.004, 0},
      {0.005, 1},          {-0.005, -1},       {1.005, 101},      {2.675, 268},
      {0.1 + 0.2, 30},     {12.38, 1238},      {-0.0, 0},         {99999.994, 9999999},
      {-99999.994, -9999999}, {1e-300, 0},     {12.3749999, 1237},
  };
  uint8_t buffer[4];
  DecimalField amount(buffer, 0, 5, 2);
  for (const auto& c : kCases) {
    ASSERT_TRUE(amount.store(c.value)) << c.value;
    EXPECT_EQ(amount.scaled(), c.scaled) << c.value;
  }
  // What rounds to zero is stored as positive zero.
  amount = -0.004;
  EXPECT_EQ(hex(buffer, 4), "00 00 00 00");
  amount = -12.375;
  EXPECT_EQ(hex(buffer, 4), "80 00 12 38");
  EXPECT_DOUBLE_EQ(static_cast<double>(amount), -12.38);
}

TEST(DecimalField, ValuesThatDoNotFitAreRefusedAndTheFieldKeepsItsValue) {
  uint8_t buffer[4];
  DecimalField amount(buffer, 0, 5, 2);
  amount = 12.34;
  const double kRefused[] = {99999.995, 100000.0, -100000.0, 1e20, -1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  for (double v : kRefused) {
    EXPECT_FALSE(amount.store(v)) << v;
    amount = v;  // the same refusal, silently
    EXPECT_EQ(amount.scaled(), 1234) << v;
  }
  EXPECT_FALSE(amount.set_scaled(10000000));
  EXPECT_FALSE(amount.set_number(-10000000));
  EXPECT_EQ(amount.number(), 1234);
  EXPECT_TRUE(amount.set_number(-9999999));
  EXPECT_EQ(static_cast<double>(amount), -99999.99);
}

TEST(DecimalField, AssignmentFromAnotherFieldCopiesTheValueNotThePlace) {
  uint8_t a_bytes[4] = {}, b_bytes[3] = {};
  DecimalField amount(a_bytes, 0, 5, 2);
  DecimalField whole(b_bytes, 0, 5, 0);
  amount = 12.5;
  whole = amount;  // rounds to the field's places
  EXPECT_EQ(whole.scaled(), 13);
  amount = 0.0;
  EXPECT_EQ(whole.scaled(), 13);  // still its own bytes
  whole = 77.0;
  amount = whole;
  EXPECT_EQ(amount.scaled(), 7700);
  uint8_t small_bytes[2] = {};
  DecimalField small(small_bytes, 0, 3, 0);
  small = 5.0;
  whole = 12345.0;
  small = whole;  // does not fit: refused
  EXPECT_EQ(small.scaled(), 5);
}

TEST(StringField, BlankPaddedFixedWidth) {
  uint8_t buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  StringField name(buffer, 1, 6);
  name = "ab";
  EXPECT_EQ(name.str(), "ab    ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "xab    x");
  name = "abcdefghij";  // cut to the width
  EXPECT_EQ(name.str(), "abcdef");
  EXPECT_EQ(buffer[7], 'x');
  name = std::string("\xB0\xDB\x01", 3);  // CP437 bytes go in unchanged
  EXPECT_EQ(name.text(), std::string("\xB0\xDB\x01   ", 6));
  name = "Tra";
  EXPECT_TRUE(name == "Tra");
  EXPECT_TRUE(name == "Tra      ");
  EXPECT_FALSE(name == "Trav");
  EXPECT_FALSE(name == "tra");
  EXPECT_EQ(name.trimmed(), "Tra");
  uint8_t other_bytes[3];
  StringField other(other_bytes, 0, 3);
  other = name;
  EXPECT_EQ(other.str(), "Tra");
  name = "";
  EXPECT_EQ(other.str(), "Tra");
}

TEST(Rescale, RoundsHalfAwayFromZeroWhenDroppingPlaces) {
  struct {
    int64_t scaled;
    int from, to;
    int64_t out;
  } const kCases[] = {
      {1250, 2, 0, 13}, {-1250, 2, 0, -13}, {1249, 2, 0, 12}, {-1249, 2, 0, -12},
      {5, 0, 2, 500},   {-5, 1, 0, -1},     {4, 1, 0, 0},     {-4, 1, 0, 0},
  };
  for (const auto& c : kCases) {
    int64_t out = 99;
    ASSERT_TRUE(rescale(c.scaled, c.from, c.to, &out));
    EXPECT_EQ(out, c.out) << c.scaled << " " << c.from << "->" << c.to;
  }
  int64_t out = 0;
  EXPECT_FALSE(rescale(power_of_ten(17), 0, 2, &out));
}

}  // namespace
}  // namespace runtime
