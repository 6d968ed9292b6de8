// Packed decimals nibble by nibble, the rounding of stores, the refusal of values that do not
// fit, and string fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/record/fields.h"
#include "runtime/record/packed.h"

namespace runtime {
namespace {

// Writes each byte as two uppercase digits with one blank between bytes and none at the end, so
// packed bytes compare directly with the literals in the tables below. It reads exactly n bytes,
// and n = 0 gives an empty string.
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
    // Ten bytes hold the widest case: 18 digits and the sign nibble need 19 nibbles, so the field
    // has 20 and the spare one after the sign stays 0. With an odd count such as 5 there is no
    // spare: sign 8 and digits 12345 fill "81 23 45".
    uint8_t out[10] = {};
    ASSERT_TRUE(pack_decimal(c.scaled, c.digits, out)) << c.scaled;
    EXPECT_EQ(hex(out, packed_size(c.digits)), c.bytes) << c.scaled;
    EXPECT_EQ(unpack_decimal(out, c.digits), c.scaled) << c.bytes;
  }
}

TEST(PackedDecimal, OverflowLeavesTheBytesAlone) {
  // Starts as a readable 12345, so a refused pack that had already written some of its digits
  // would show in the dump after the four refusals.
  uint8_t out[3] = {0x01, 0x23, 0x45};
  EXPECT_FALSE(pack_decimal(100000, 5, out));
  EXPECT_FALSE(pack_decimal(-100000, 5, out));
  // A digit count outside 1 ... 18 is refused even for a value as small as 1.
  EXPECT_FALSE(pack_decimal(1, 0, out));
  EXPECT_FALSE(pack_decimal(1, 19, out));
  EXPECT_EQ(hex(out, 3), "01 23 45");
  // The largest magnitude for five digits; the sign nibble 8 shares the first byte with the
  // leading 9, hence 0x89.
  EXPECT_TRUE(pack_decimal(-99999, 5, out));
  EXPECT_EQ(hex(out, 3), "89 99 99");
}

TEST(PackedDecimal, AnySignNibbleWithTheTopBitReadsNegative) {
  for (uint8_t sign : {0x80, 0x90, 0xA0, 0xD0, 0xF0}) {
    const uint8_t in[3] = {static_cast<uint8_t>(sign | 0x01), 0x23, 0x45};
    EXPECT_EQ(unpack_decimal(in, 5), -12345) << int{sign};
  }
  // Sign nibble 7 has its top bit clear, so the field reads positive, and the 7 itself never
  // counts as a digit.
  const uint8_t positive[3] = {0x71, 0x23, 0x45};
  EXPECT_EQ(unpack_decimal(positive, 5), 12345);
  const uint8_t negative_zero[2] = {0x80, 0x00};
  EXPECT_EQ(unpack_decimal(negative_zero, 3), 0);
  const uint8_t garbage[2] = {0x0F, 0xFF};  // digit nibbles above 9 stay inside the range
  EXPECT_EQ(unpack_decimal(garbage, 3), 999);
}

// The nibble-by-nibble reading the byte tables replaced, kept as the reference.
int64_t unpack_by_nibbles(const uint8_t* in, int digits) {
  const int nibbles = packed_size(digits) * 2;
  int64_t v = 0;
  // Counts from the right end, so the sign nibble and any spare one are skipped: 18 digits in 20
  // nibbles start at nibble 2.
  for (int i = nibbles - digits; i < nibbles; ++i) {
    int d = i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 0x0F;
    // Reading a nibble above 9 as 9 keeps the result below 10 to the power of digits, whatever the
    // bytes hold.
    v = v * 10 + (d > 9 ? 9 : d);
  }
  return (in[0] & 0x80) != 0 ? -v : v;
}

// Stricter than the reading above, which accepts any bytes: the sign must be 0 or 8, every other
// nibble a digit, and a spare nibble zero.
bool valid_by_nibbles(const uint8_t* in, int digits) {
  const int nibbles = packed_size(digits) * 2;
  const int sign = in[0] >> 4;
  if (sign != 0 && sign != 8) return false;
  bool zero = true;
  for (int i = 1; i < nibbles; ++i) {
    int d = i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 0x0F;
    if (d > 9 || (i < nibbles - digits && d != 0)) return false;
    zero = zero && d == 0;
  }
  // Zero has one valid form: 80 00 reads as 0 but is not valid, because its sign nibble is 8.
  return !(zero && sign == 8);
}

TEST(PackedDecimal, ReadsAndVerifiesAsTheNibbleByNibbleReadingDid) {
  // Every pair of bytes for the fields of one or two bytes (1 ... 3 digits), then bytes of
  // every kind (digits, nibbles above 9, signs, zeros) for every other digit count.
  for (int digits = 1; digits <= 3; ++digits) {
    for (int bytes = 0; bytes < 0x10000; ++bytes) {
      const uint8_t in[2] = {static_cast<uint8_t>(bytes >> 8), static_cast<uint8_t>(bytes)};
      ASSERT_EQ(unpack_decimal(in, digits), unpack_by_nibbles(in, digits)) << digits << " " << bytes;
      ASSERT_EQ(packed_valid(in, digits), valid_by_nibbles(in, digits)) << digits << " " << bytes;
    }
  }
  // The fixed seed gives the same samples on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const uint8_t kKinds[] = {0x00, 0x09, 0x12, 0x90, 0x99, 0x0A, 0xA0, 0xFF, 0x80, 0x89, 0x8F};
  int valid = 0;
  for (int digits = 4; digits <= kMaxDigits; ++digits) {
    for (int round = 0; round < 20000; ++round) {
      uint8_t in[kMaxDigits / 2 + 1];
      for (uint8_t& b : in) {
        // Half the bytes come from the chosen kinds and half from the whole range; uniform bytes
        // alone would seldom form a valid long field.
        b = random() % 2 == 0 ? kKinds[random() % sizeof kKinds] : static_cast<uint8_t>(random());
      }
      if (round % 3 == 0) in[0] &= 0x8F;  // a sign nibble of 0 or 8 more often
      ASSERT_EQ(unpack_decimal(in, digits), unpack_by_nibbles(in, digits)) << hex(in, 10);
      ASSERT_EQ(packed_valid(in, digits), valid_by_nibbles(in, digits)) << hex(in, 10);
      valid += valid_by_nibbles(in, digits) ? 1 : 0;
    }
  }
  // Without this the validity comparison could pass on samples that both sides merely reject.
  EXPECT_GT(valid, 100);  // the samples reach valid fields too
  const uint8_t largest[10] = {0x09, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99};
  EXPECT_EQ(unpack_decimal(largest, kMaxDigits), power_of_ten(kMaxDigits) - 1);
  EXPECT_EQ(unpack_decimal(largest, 0), 0);
  EXPECT_FALSE(packed_valid(largest, 19));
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
  // Five digits before the point and two after make seven packed digits, which fill the four
  // bytes.
  DecimalField amount(buffer, 0, 5, 2);
  for (const auto& c : kCases) {
    // Rounding follows the decimal as written, not the exact binary value: the double 1.005 lies
    // slightly below the half and still gives 101, while 12.3749999 stays at 1237.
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
  // The limit applies after rounding: 99999.995 would become 10000000 hundredths, eight digits,
  // whereas 99999.994 in the test above still fits.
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
  // The value is rescaled to the target's places, so 77 becomes 7700 hundredths.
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
  // The field covers bytes 1 to 6; the 'x' on either side shows any write outside it.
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
  // Trailing blanks do not count in a comparison, even when the text is longer than the field's
  // six bytes.
  EXPECT_TRUE(name == "Tra      ");
  EXPECT_FALSE(name == "Trav");
  EXPECT_FALSE(name == "tra");
  EXPECT_EQ(name.trimmed(), "Tra");
  uint8_t other_bytes[3];
  StringField other(other_bytes, 0, 3);
  // Copies between different widths are cut like any other text: six bytes "Tra   " become three.
  other = name;
  EXPECT_EQ(other.str(), "Tra");
  name = "";
  EXPECT_EQ(other.str(), "Tra");
}

TEST(StringField, CopiesItsTextIntoAPlaceOfAnyWidthAsTheStringShowsIt) {
  uint8_t buffer[6] = {'x', 'A', 'b', ' ', 'c', 'x'};
  const StringField field(buffer, 1, 4);
  EXPECT_EQ(field.bytes(), "Ab c");
  // An empty place, a cut to one byte, the exact width, and three blanks of padding.
  for (int width : {0, 1, 4, 7}) {
    char out[10];
    std::memset(out, '#', sizeof out);
    field.copy_text(out, width);
    std::string expected = field.text();
    expected.resize(static_cast<size_t>(width), ' ');
    EXPECT_EQ(std::string(out, static_cast<size_t>(width)), expected) << width;
    EXPECT_EQ(out[width], '#') << width;  // nothing beyond the place
  }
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
    // No case expects 99, so a result left unwritten fails even where 0 is expected.
    int64_t out = 99;
    ASSERT_TRUE(rescale(c.scaled, c.from, c.to, &out));
    EXPECT_EQ(out, c.out) << c.scaled << " " << c.from << "->" << c.to;
  }
  int64_t out = 0;
  // Two more places would make 10 to the power of 19, beyond the int64_t maximum of about 9.22
  // times 10 to the power of 18, so the call must report failure.
  EXPECT_FALSE(rescale(power_of_ten(17), 0, 2, &out));
}

}  // namespace
}  // namespace runtime
