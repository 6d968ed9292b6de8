// The values of bank files: amounts in both decimal forms, dates in the layouts banks use, and
// texts in their encodings on their way into the PC character set.
#include "tool/import/bank_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/dates.h"
#include "tool/common/text_decode.h"
#include "tool/import/internal/statement_readers.h"

namespace tool_test {
namespace {

// Calls the parsers and the decoder directly, without the command or any books. Amounts become
// whole cents and dates become day numbers, with an empty optional for what is refused. Text goes
// through TextDecoder in two steps, from the bytes of an encoding to UTF-8 and from UTF-8 to
// CP437. Where a function returns a message instead, an empty one means success.
TEST(BankValues, Amounts) {
  struct {
    const char* text;
    // Swaps the roles of point and comma: with it, (1.000) is a grouped thousand and gives -100000
    // cents; without it, 1.234 has three decimals and is refused.
    bool decimal_comma;
    std::optional<int64_t> cents;
  } const kCases[] = {
      {"12.38", false, 1238},
      {"-12.38", false, -1238},
      {"+12.38", false, 1238},
      {"12.38-", false, -1238},
      {"(12.38)", false, -1238},
      {"( 12.38 )", false, -1238},
      {"1,234,567.8", false, 123456780},
      {"$1,234.50", false, 123450},
      {"-$5", false, -500},
      {"$-5", false, -500},
      {"12.38 \xe2\x82\xac", false, 1238},
      {"1.234,56", true, 123456},
      {"-0,05", true, -5},
      {"(1.000)", true, -100000},
      {"12,38", false, std::nullopt},  // a decimal comma without --decimal-comma
      {"12.38", true, std::nullopt},   // a grouping of two
      {"1,23,456.00", false, std::nullopt},
      {"1.234", false, std::nullopt},  // three decimals
      {"--5", false, std::nullopt},
      {"-(5)", false, std::nullopt},
      {"(5", false, std::nullopt},
      {"12 EUR", false, std::nullopt},
      {"", false, std::nullopt},
      {"-", false, std::nullopt},
      {"1234567890123456", false, std::nullopt},
  };
  for (const auto& c : kCases) {
    // Comparing optionals checks refusal and value together, as an empty one equals only another
    // empty one and never 0 cents.
    EXPECT_EQ(tool::parse_amount(c.text, c.decimal_comma), c.cents)
        << c.text << (c.decimal_comma ? " (decimal comma)" : "");
  }
}

TEST(BankValues, DatesInTheLayoutsBanksWrite) {
  const int64_t march1 = data::day_number(1995, 3, 1);
  struct {
    const char* text;
    const char* format;
    int64_t day;  // 0: refused
  } const kCases[] = {
      {"01.03.1995", "%d.%m.%Y", march1},   {"1.3.1995", "%d.%m.%Y", march1},
      {" 01.03.95 ", "%d.%m.%y", march1},   {"03/01/1995", "%m/%d/%Y", march1},
      {"1995-03-01", "%Y-%m-%d", march1},   {"01-Mar-1995", "%d-%b-%Y", march1},
      {"1 march 1995", "%e %b %Y", march1}, {"100%/01.03.1995", "100%%/%d.%m.%Y", march1},
      {"31.02.1995", "%d.%m.%Y", 0},        {"01.03.1995x", "%d.%m.%Y", 0},
      {"01/03/1995", "%d.%m.%Y", 0},        {"01.03.995", "%d.%m.%Y", 0},
      {"01-Mrz-1995", "%d-%b-%Y", 0},
  };
  for (const auto& c : kCases) {
    // A refusal becomes 0 to match the table. The last argument is the first year of the window,
    // so 95 becomes 1995.
    EXPECT_EQ(tool::parse_date_as(c.text, c.format, 1900).value_or(0), c.day)
        << c.text << " as " << c.format;
  }
  // A format needs day, month and year: "%d.%m" lacks the year, and "%d.%d.%Y" gives the day twice
  // and no month. Separators may be left out, but a lone percent sign at the end is refused.
  struct {
    const char* format;
    bool ok;
  } const kFormats[] = {{"%d.%m.%Y", true},  {"%Y%m%d", true},    {"%d.%m", false},
                        {"%d.%d.%Y", false}, {"%q.%m.%Y", false}, {"%d.%m.%Y%", false}};
  for (const auto& f : kFormats) {
    EXPECT_EQ(tool::check_date_format(f.format).empty(), f.ok) << f.format;
  }
}

// With slashes or dashes the month comes first, so 31/12/1995 is refused. An apostrophe puts the
// year after 2000 whatever the window: '05 is 2005 even with a window from 1900.
TEST(BankValues, QifDates) {
  struct {
    const char* text;
    int64_t day;
  } const kCases[] = {
      {"3/1/95", data::day_number(1995, 3, 1)},
      {"03/01/1995", data::day_number(1995, 3, 1)},
      {" 3/ 1/95", data::day_number(1995, 3, 1)},
      {"3/1'05", data::day_number(2005, 3, 1)},
      {"12-31-99", data::day_number(1999, 12, 31)},
      {"2/30/95", 0},
      {"3/1", 0},
      {"31/12/1995", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(tool::parse_qif_date(c.text, 1900).value_or(0), c.day) << c.text;
  }
  // A date window of 1950 reads 3/1/26 as 2026.
  EXPECT_EQ(tool::parse_qif_date("3/1/26", 1950).value_or(0), data::day_number(2026, 3, 1));
  EXPECT_EQ(tool::parse_date_as("01.03.26", "%d.%m.%y", 1950).value_or(0),
            data::day_number(2026, 3, 1));
}

// UTF-8 text into CP437 bytes: exact, or by the closest spelling; and other encodings read.
TEST(TextDecoder, SpellsTextInThePcCharacterSet) {
  // The constructor reports a failure through this text, and ready() tells whether the decoder can
  // be used.
  std::string why;
  const tool::TextDecoder exact("utf-8", false, &why);
  const tool::TextDecoder spelled("utf-8", true, &why);
  ASSERT_TRUE(exact.ready() && spelled.ready()) << why;
  // A character CP437 has, such as the accented e, gives the same byte both ways; the euro sign is
  // refused by the exact decoder and becomes EUR in the other.
  struct {
    const char* utf8;
    const char* exact;    // nullptr: refused
    const char* spelled;  // nullptr: refused
  } const kCases[] = {
      {"Caf\xc3\xa9 \xc2\xbd \xe2\x96\x91", "Caf\x82 \xab \xb0", "Caf\x82 \xab \xb0"},
      {"5 \xe2\x82\xac", nullptr, "5 EUR"},
      {"\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x98s\xe2\x80\x99", nullptr, "\"quoted\" 's'"},
      {"\xc5\x81\xc3\xb3"
       "d\xc5\xba",
       nullptr,
       "L\xa2"
       "dz"},
      {"\xe4\xb8\xad", nullptr, nullptr},  // a character with no spelling
      {"tab\there", nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    std::string bytes;
    EXPECT_EQ(exact.to_cp437(c.utf8, &bytes).empty(), c.exact != nullptr);
    if (c.exact != nullptr) {
      EXPECT_EQ(bytes, c.exact);
    }
    EXPECT_EQ(spelled.to_cp437(c.utf8, &bytes).empty(), c.spelled != nullptr);
    if (c.spelled != nullptr) {
      EXPECT_EQ(bytes, c.spelled);
    }
  }
  std::string bytes;
  // The refusal must name the option that would let the text through.
  EXPECT_NE(exact.to_cp437("5 \xe2\x82\xac", &bytes).find("--translit"), std::string::npos);

  // The name latin1 reads 0x80 as the euro sign, as Windows-1252 does, and 0x81, which that set
  // leaves undefined, as the control character U+0081.
  struct {
    const char* encoding;
    std::string bytes;
    const char* utf8;  // nullptr: no text of the encoding
  } const kEncodings[] = {
      {"latin1", "Caf\xe9 \x80", "Caf\xc3\xa9 \xe2\x82\xac"},
      {"latin1", "\x81", "\xc2\x81"},
      {"cp437", "Caf\x82 \xb0", "Caf\xc3\xa9 \xe2\x96\x91"},
      {"utf-8", "Caf\xe9", nullptr},
      {"utf-8", "\xc0\xaf", nullptr},  // an overlong form
      {"iso-8859-15", "\xa4", "\xe2\x82\xac"},
  };
  for (const auto& e : kEncodings) {
    SCOPED_TRACE(std::string(e.encoding) + " " + e.bytes);
    const tool::TextDecoder decoder(e.encoding, false, &why);
    ASSERT_TRUE(decoder.ready()) << why;
    std::string utf8;
    EXPECT_EQ(decoder.to_utf8(e.bytes, &utf8), e.utf8 != nullptr);
    if (e.utf8 != nullptr) {
      EXPECT_EQ(utf8, e.utf8);
    }
  }
  // An unknown name does not throw: the object exists but is not ready, and the reason quotes the
  // name.
  const tool::TextDecoder unknown("klingon-8", false, &why);
  EXPECT_FALSE(unknown.ready());
  EXPECT_NE(why.find("--encoding klingon-8 is no encoding"), std::string::npos) << why;
  // The fraction is spelled with a blank on either side, so together with the blank of the text
  // two stand before it.
  EXPECT_EQ(tool::ascii_spelling("Caf\xc3\xa9 \xc2\xbd"), "Cafe  1/2 ");
}

}  // namespace
}  // namespace tool_test
