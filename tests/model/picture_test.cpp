// Display forms of the pictures, their parsing, and the day numbers behind the date picture.
#include "model/picture.h"

#include <gtest/gtest.h>

#include "model/calendar.h"

namespace model {
namespace {

// Each pair is checked in both directions, so an error in one conversion cannot hide behind the
// other. Day 1801-01-01 is number 4, and 1900 is no leap year: February 28 is 36221 and March 1
// follows directly as 36222.
TEST(Calendar, KnownDayNumbers) {
  struct {
    int y, m, d;
    int64_t n;
  } const kCases[] = {
      {1801, 1, 1, 4},       {1989, 1, 1, 68670}, {1999, 12, 31, 72686},
      {1900, 2, 28, 36221},  {1900, 3, 1, 36222}, {1901, 1, 1, 36528},
      {1992, 2, 29, 69824},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(day_number(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
    CivilDate back;
    // Asserted rather than expected, because the fields of back are read right after it.
    ASSERT_TRUE(civil_date(c.n, &back));
    EXPECT_EQ(back.year, c.y);
    EXPECT_EQ(back.month, c.m);
    EXPECT_EQ(back.day, c.d);
  }
  EXPECT_EQ(day_number_yy(89, 1, 1), 68670);
}

// Two digits stand for the one year with that ending among the hundred beginning at first_year.
// With 1950, 50 gives 1950 itself but 49 gives 2049; with 1801, 00 is found only at the end of the
// span, in 1900.
TEST(Calendar, TwoDigitYearsNameOneYearOfTheirHundred) {
  struct {
    int first_year;  // of the hundred years
    int yy;
    int year;
  } const kCases[] = {
      {1900, 0, 1900},  {1900, 89, 1989}, {1900, 99, 1999}, {1950, 49, 2049}, {1950, 50, 1950},
      {1950, 26, 2026}, {1950, 89, 1989}, {2000, 0, 2000},  {2000, 99, 2099}, {1801, 0, 1900},
      {1801, 1, 1801},  {1801, 99, 1899}, {1999, 98, 2098}, {1999, 99, 1999},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(year_of_two_digits(c.yy, c.first_year), c.year) << c.first_year << " " << c.yy;
    EXPECT_EQ(day_number_yy(c.yy, 12, 22, c.first_year), day_number(c.year, 12, 22));
  }
  // 100 is no two-digit year, so the answer is 0, the same as for an impossible date.
  EXPECT_EQ(day_number_yy(100, 1, 1, 1950), 0);
  // The date fields read the year the same way, the first year given to the picture.
  EXPECT_EQ(parse_number(date_picture(), "12/22/26", 1950), day_number(2026, 12, 22));
  EXPECT_EQ(parse_number(date_picture(), "122226", 2000), day_number(2026, 12, 22));
  // Without a first year the hundred starts at 1900, so 26 means 1926 here and 2026 in the two
  // calls above.
  EXPECT_EQ(parse_number(date_picture(), "12/22/26"), day_number(1926, 12, 22));
}

// Walks the whole supported range, both ends included. The assertions stop at the first bad day,
// where expectations could print a message for each of tens of thousands.
TEST(Calendar, EveryDayRoundTripsAndFollowsTheDayBefore) {
  int64_t previous = first_day_number() - 1;
  for (int64_t n = first_day_number(); n <= last_day_number(); ++n) {
    CivilDate d;
    ASSERT_TRUE(civil_date(n, &d)) << n;
    ASSERT_EQ(day_number(d.year, d.month, d.day), n);
    ASSERT_EQ(n, previous + 1);
    previous = n;
  }
}

// 0 is the refusal of day_number and is itself refused by civil_date, so it can stand for "no
// date" without meeting a real day.
TEST(Calendar, ImpossibleDatesAreRefused) {
  EXPECT_EQ(day_number(1991, 2, 30), 0);
  EXPECT_EQ(day_number(1900, 2, 29), 0);
  EXPECT_EQ(day_number(1991, 13, 1), 0);
  EXPECT_EQ(day_number(1800, 12, 31), 0);
  EXPECT_EQ(day_number(2100, 1, 1), 0);
  CivilDate d;
  EXPECT_FALSE(civil_date(0, &d));
  EXPECT_FALSE(civil_date(last_day_number() + 1, &d));
}

// Amounts are held in cents and times in seconds since midnight. A minus takes one of the places,
// so -12 in five shows as -0012. 10000000 cents would fill exactly nine places as 100000.00, yet
// shows asterisks, since an amount takes at most five integer digits.
TEST(Picture, DisplayForms) {
  struct {
    Picture picture;
    int64_t value;
    const char* shown;
  } const kCases[] = {
      {date_picture(), day_number(1991, 1, 5), " 1/05/91"},
      {date_picture(), day_number(1999, 12, 31), "12/31/99"},
      {date_picture(), 0, "  /  /  "},
      {date_picture(), 3, "  /  /  "},
      {date_picture(), last_day_number() + 1, "  /  /  "},
      {time_picture(), 9 * 3600 + 5 * 60, " 9:05AM"},
      {time_picture(), 12 * 3600 + 30 * 60, "12:30PM"},
      {time_picture(), 13 * 3600, " 1:00PM"},
      {time_picture(), 0, "12:00AM"},
      {number_picture(2), 7, "07"},
      {number_picture(2), 123, "**"},
      {number_picture(5), 123, "00123"},
      {number_picture(5), -12, "-0012"},
      {amount_picture(), 12345, "   123.45"},
      {amount_picture(), 123456, " 1,234.56"},
      {amount_picture(), 1234567, "12,345.67"},
      {amount_picture(), 50, "     0.50"},
      {amount_picture(), 0, "     0.00"},
      {amount_picture(), 10000000, "*********"},
      {amount_picture(), -12345, "  -123.45"},
      {amount_picture(), -123456, "-1,234.56"},
      // A minus and five integer digits fit the nine places only without the comma.
      {amount_picture(), -1234567, "-12345.67"},
      {amount_picture(), -1000000, "-10000.00"},
      {amount_picture(), -9999999, "-99999.99"},
      {amount_picture(), -999999, "-9,999.99"},
      {amount_picture(), -10000000, "*********"},
      {page_number_picture(), 1, "  1"},
      {page_number_picture(), 1000, "***"},
  };
  for (const auto& c : kCases) EXPECT_EQ(format_number(c.picture, c.value), c.shown) << c.value;
  // Texts are padded or cut on the right; unlike numbers, one that is too long gives no asterisks.
  EXPECT_EQ(format_text(text_picture(5), "ab"), "ab   ");
  EXPECT_EQ(format_text(text_picture(2), "abc"), "ab");
}

TEST(Picture, ParsingTypedValues) {
  struct {
    Picture picture;
    const char* typed;
    // nullopt means the typing is refused, while 0 is a value: an empty field gives it, and so
    // does an impossible date such as 2/30/91. Amounts are refused for a third decimal or a sixth
    // integer digit.
    std::optional<int64_t> value;
  } const kCases[] = {
      {date_picture(), "1/5/91", day_number(1991, 1, 5)},
      {date_picture(), " 1/05/91", day_number(1991, 1, 5)},
      {date_picture(), "010591", day_number(1991, 1, 5)},
      {date_picture(), "12/31/99", 72686},
      {date_picture(), "", 0},
      {date_picture(), "  /  /  ", 0},
      {date_picture(), "2/30/91", 0},
      {date_picture(), "1/5/1991", 0},
      {number_picture(5), "00123", 123},
      {number_picture(5), "", 0},
      {number_picture(2), "123", std::nullopt},
      {number_picture(2), "1a", std::nullopt},
      {amount_picture(), "1,234.56", 123456},
      {amount_picture(), "1234.5", 123450},
      {amount_picture(), "-12", -1200},
      {amount_picture(), ".5", 50},
      {amount_picture(), "12.345", std::nullopt},
      {amount_picture(), "123456", std::nullopt},
      {amount_picture(), "", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(parse_number(c.picture, c.typed), c.value) << c.typed;
}

}  // namespace
}  // namespace model
