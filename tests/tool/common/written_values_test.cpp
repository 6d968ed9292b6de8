// The values the exports append to their lines in place, against the string forms they were
// made with before (kept here as the reference): dates, whole numbers, amounts, texts and CSV
// fields over tables of values with the edges of each, and the look-up of codes that remembers
// what it found. An export writes a million lines through them, so a byte that differs here
// would differ in every export.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "model/calendar.h"
#include "model/cp437.h"
#include "tool/common/csv.h"
#include "tool/common/record_check.h"
#include "tool/common/values.h"

namespace tool_test {
namespace {

// The string forms the appended ones replaced.
namespace reference {

std::string iso_date(int64_t day) {
  model::CivilDate d;
  if (day == 0 || !model::civil_date(day, &d)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::string format_cents(int64_t cents) {
  uint64_t m = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string fraction = std::to_string(m % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (cents < 0 ? "-" : "") + std::to_string(m / 100) + "." + fraction;
}

std::string field_text(std::string_view cp437) {
  size_t end = cp437.find_last_not_of(' ');
  return model::to_utf8(end == std::string_view::npos ? std::string_view()
                                                      : cp437.substr(0, end + 1));
}

std::string csv_field(std::string_view f) {
  bool quote = f.find_first_of(",\"\r\n") != std::string_view::npos ||
               (!f.empty() && (f.front() == ' ' || f.back() == ' '));
  if (!quote) return std::string(f);
  std::string out = "\"";
  for (char c : f) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace reference

// Appends to a line that holds something already, which must stay in front.
template <typename Append>
std::string appended(Append append) {
  std::string line = "before,";
  append(&line);
  EXPECT_EQ(line.substr(0, 7), "before,");
  return line.substr(7);
}

TEST(WrittenValues, DatesAsTheFormattedDatesWere) {
  std::vector<int64_t> days = {0, -1, 1, 3, std::numeric_limits<int64_t>::min(),
                               std::numeric_limits<int64_t>::max()};
  // Every day of the calendar and a few beyond both ends.
  for (int64_t d = model::first_day_number() - 3; d <= model::last_day_number() + 3; ++d) {
    days.push_back(d);
  }
  for (int64_t day : days) {
    const std::string expected = reference::iso_date(day);
    ASSERT_EQ(tool::iso_date(day), expected) << day;
    bool appended_any = false;
    ASSERT_EQ(appended([&](std::string* out) { appended_any = tool::append_iso_date(day, out); }),
              expected)
        << day;
    ASSERT_EQ(appended_any, !expected.empty()) << day;
  }
}

TEST(WrittenValues, NumbersAndAmountsAsTheirStringFormsWere) {
  std::vector<int64_t> values = {0,         1,          5,           9,           10,
                                 99,        100,        101,         999,         1000,
                                 12345,     99999,      100000,      9999999,     10000000,
                                 123456789, 1LL << 40,  999999999999999999LL,
                                 1000000000000000000LL, std::numeric_limits<int64_t>::max()};
  const size_t positives = values.size();
  for (size_t i = 1; i < positives; ++i) values.push_back(-values[i]);
  values.push_back(std::numeric_limits<int64_t>::min());
  for (int64_t v : values) {
    EXPECT_EQ(tool::format_cents(v), reference::format_cents(v)) << v;
    EXPECT_EQ(appended([&](std::string* out) { tool::append_cents(v, out); }),
              reference::format_cents(v))
        << v;
    EXPECT_EQ(appended([&](std::string* out) { tool::append_whole(v, out); }), std::to_string(v))
        << v;
  }
}

TEST(WrittenValues, TextsAndCsvFieldsAsTheirStringFormsWere) {
  const std::string kTexts[] = {"",
                                " ",
                                "    ",
                                "Office Depot",
                                "Office Depot        ",
                                "  lead",
                                "a,b",
                                "say \"hi\"",
                                "\"",
                                "two\nlines",
                                "carriage\rreturn",
                                "tab\there",
                                std::string("nul\0byte  ", 10),
                                "\x01\x1f\x7f",
                                "Caf\x82 \x9c\xe1\xfe",
                                std::string(30, 'x')};
  for (const std::string& text : kTexts) {
    const std::string expected = reference::field_text(text);
    EXPECT_EQ(tool::field_text(text), expected) << text;
    EXPECT_EQ(appended([&](std::string* out) { tool::append_field_text(text, out); }), expected)
        << text;
    EXPECT_EQ(appended([&](std::string* out) { tool::append_csv_field(text, out); }),
              reference::csv_field(text))
        << text;
    EXPECT_EQ(appended([&](std::string* out) { tool::append_csv_field(expected, out); }),
              reference::csv_field(expected))
        << text;
  }
}

TEST(WrittenValues, AWrittenDayIsSpelledOnceUntilTheDayChanges) {
  tool::DayTexts days;
  int spelled = 0;
  const auto spell = [&](int64_t day, std::string* out) {
    ++spelled;
    *out += "day " + std::to_string(day);
  };
  EXPECT_EQ(days.of(7, spell), "day 7");
  EXPECT_EQ(days.of(7, spell), "day 7");
  EXPECT_EQ(days.of(0, spell), "day 0");  // 0 is a day like any other here
  EXPECT_EQ(days.of(7, spell), "day 7");
  EXPECT_EQ(spelled, 3);
}

// The codes a look-up finds, with the number of times each was asked of the file.
std::vector<int64_t> g_asked;
bool odd_exists(int64_t code) {
  g_asked.push_back(code);
  return code % 2 != 0;
}

TEST(WrittenValues, ACodeLookupAsksTheFileOnceACodeAndAnswersAsTheFileDid) {
  const int64_t kCodes[] = {0, 1, 2, 99999, 100000, 100001, -1, -2, 123456789};
  g_asked.clear();
  tool::CodeLookup lookup(&odd_exists, true);
  for (int round = 0; round < 3; ++round) {
    for (int64_t code : kCodes) EXPECT_EQ(lookup.has(code), code % 2 != 0) << code;
  }
  EXPECT_EQ(g_asked, std::vector<int64_t>(std::begin(kCodes), std::end(kCodes)));
  g_asked.clear();
  tool::CodeLookup absent(&odd_exists, false);  // a file that is not there has no code
  for (int64_t code : kCodes) EXPECT_FALSE(absent.has(code)) << code;
  EXPECT_TRUE(g_asked.empty());
}

}  // namespace
}  // namespace tool_test
