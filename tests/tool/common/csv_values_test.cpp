// The text forms of the data tool's files: CSV records as spreadsheets and editors write them,
// and the dates, numbers and amounts in them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/dates.h"
#include "tool/common/csv.h"
#include "tool/common/values.h"

namespace tool_test {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Reads every record of the text; the line each record starts on goes to *lines.
Records read_all(const std::string& text, std::vector<int64_t>* lines = nullptr) {
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  tool::CsvReader reader(f);
  Records records;
  std::vector<std::string> fields;
  while (reader.next(&fields)) {
    records.push_back(fields);
    if (lines != nullptr) lines->push_back(reader.line());
  }
  std::fclose(f);
  return records;
}

TEST(Csv, ReadsWhatSpreadsheetsWrite) {
  struct {
    const char* name;
    std::string text;
    Records records;
  } kCases[] = {
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"no final line end", "a,b", {{"a", "b"}}},
      {"CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"byte order mark",
       "\xef\xbb\xbf"
       "a,b\n",
       {{"a", "b"}}},
      {"empty fields", ",,\n", {{"", "", ""}}},
      {"quotes", "\"x, y\",\"say \"\"hi\"\"\"\n", {{"x, y", "say \"hi\""}}},
      {"line break in quotes", "\"two\nlines\",z\n", {{"two\nlines", "z"}}},
      {"empty lines passed over", "a\n\n\nb\n", {{"a"}, {"b"}}},
      {"empty quoted field", "\"\"\n", {{""}}},
      {"fewer fields after more, shorter after longer",
       "long one,b,c\nx\n,\n",
       {{"long one", "b", "c"}, {"x"}, {"", ""}}},
      {"a quote inside a plain field is text", "ab\"c\"d,e\n", {{"ab\"c\"d", "e"}}},
      {"text after a closing quote", "\"a\"bc,d\n", {{"abc", "d"}}},
      {"a lone CR is text", "a\rb,\rc\r\n", {{"a\rb", "\rc"}}},
      {"a field over the 64 KiB the reader reads at a time",
       std::string(70000, 'x') + ",y\nz\n",
       {{std::string(70000, 'x'), "y"}, {"z"}}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(read_all(c.text), c.records) << c.name;
  }
  // The bytes read count every byte, those of the plain runs too, for the progress of an import.
  const std::string text = "date,amount\n" + std::string(70000, 'y') + ",1\r\n";
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  tool::CsvReader reader(f);
  std::vector<std::string> fields;
  ASSERT_TRUE(reader.next(&fields));
  EXPECT_EQ(reader.bytes_read(), 12);
  ASSERT_TRUE(reader.next(&fields));
  EXPECT_EQ(reader.bytes_read(), static_cast<int64_t>(text.size()));
  std::fclose(f);
  std::vector<int64_t> lines;
  read_all("h\n\"a\nb\"\nc\n", &lines);
  EXPECT_EQ(lines, (std::vector<int64_t>{1, 2, 4})) << "a record's line is where it starts";
}

// Only a whole UTF-8 byte order mark at the very start is passed over; any other start, an EF
// byte among it, is read by the rules of every other byte: a comma still separates, a line end
// still ends the record, and the EF stays in the field for the decoding to judge.
TEST(Csv, OnlyAWholeByteOrderMarkAtTheStartIsPassedOver) {
  struct {
    const char* name;
    std::string text;
    Records records;
    std::vector<int64_t> lines;
  } kCases[] = {
      {"the mark", "\xEF\xBB\xBF\"a,b\",c\n", {{"a,b", "c"}}, {1}},
      {"the mark alone", "\xEF\xBB\xBF", {}, {}},
      {"the mark, then an empty line", "\xEF\xBB\xBF\nx\n", {{"x"}}, {2}},
      {"EF alone", "\xEF", {{"\xEF"}}, {1}},
      {"EF BB alone", "\xEF\xBB", {{"\xEF\xBB"}}, {1}},
      {"EF BB without BF", "\xEF\xBBx,y\n", {{"\xEF\xBBx", "y"}}, {1}},
      {"EF, then a comma", "\xEF,x\n", {{"\xEF", "x"}}, {1}},
      {"EF BB, then a comma", "\xEF\xBB,x", {{"\xEF\xBB", "x"}}, {1}},
      {"EF, then a quote and a comma", "\xEF\",x\n", {{"\xEF\"", "x"}}, {1}},
      {"EF, then a line end", "\xEF\n\nx\n", {{"\xEF"}, {"x"}}, {1, 3}},
      {"EF BB, then CR LF", "\xEF\xBB\r\nx\r\n", {{"\xEF\xBB"}, {"x"}}, {1, 2}},
      {"a comma first", ",\xEF\xBB\xBF\n", {{"", "\xEF\xBB\xBF"}}, {1}},
      {"the mark on the second line",
       "a\n\xEF\xBB\xBF"
       "b\n",
       {{"a"},
        {"\xEF\xBB\xBF"
         "b"}},
       {1, 2}},
  };
  for (const auto& c : kCases) {
    std::vector<int64_t> lines;
    EXPECT_EQ(read_all(c.text, &lines), c.records) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(Csv, WritesWhatItReadsBack) {
  std::vector<std::string> fields = {
      "plain", "with, comma", "say \"hi\"", " lead", "trail ", "two\nlines", ""};
  std::string text;
  tool::append_csv_record({fields.begin(), fields.end()}, &text);
  EXPECT_EQ(text,
            "plain,\"with, comma\",\"say \"\"hi\"\"\",\" lead\",\"trail \",\"two\nlines\",\n");
  EXPECT_EQ(read_all(text), Records{fields});
}

TEST(Values, DatesInBothForms) {
  struct {
    const char* text;
    int64_t day;  // 0: no date
  } kCases[] = {
      {"1991-01-05", data::day_number(1991, 1, 5)},
      {"01/05/91", data::day_number(1991, 1, 5)},
      {"1/5/91", data::day_number(1991, 1, 5)},
      {" 12/31/99 ", data::day_number(1999, 12, 31)},
      {"2005-02-28", data::day_number(2005, 2, 28)},
      {"02/29/91", 0},
      {"1991-13-01", 0},
      {"010591", 0},
      {"1/5/1991", 0},
      {"", 0},
  };
  for (const auto& c : kCases) {
    std::optional<int64_t> day = tool::parse_date(c.text, 1900);
    EXPECT_EQ(day.value_or(0), c.day) << c.text;
  }
  EXPECT_EQ(tool::iso_date(data::day_number(1989, 1, 1)), "1989-01-01");
  EXPECT_EQ(tool::iso_date(0), "");
}

TEST(Values, AmountsAndWholeNumbers) {
  struct {
    const char* text;
    std::optional<int64_t> cents;
  } kAmounts[] = {{"12.38", 1238},
                  {"-5", -500},
                  {"0.5", 50},
                  {" 7.05 ", 705},
                  {"-0.01", -1},
                  {"1.234", std::nullopt},
                  {"1,234.50", std::nullopt},
                  {"", std::nullopt},
                  {"12.", std::nullopt},
                  {"abc", std::nullopt}};
  for (const auto& c : kAmounts) EXPECT_EQ(tool::parse_cents(c.text), c.cents) << c.text;
  for (int64_t cents : {0LL, 1238LL, -500LL, -1LL, 9999999LL}) {
    EXPECT_EQ(tool::parse_cents(tool::format_cents(cents)), cents);
  }
  EXPECT_EQ(tool::format_cents(-1), "-0.01");
  EXPECT_EQ(tool::parse_whole(" 00123 "), 123);
  EXPECT_EQ(tool::parse_whole("-4"), std::nullopt);
  EXPECT_EQ(tool::parse_whole("1e3"), std::nullopt);
}

}  // namespace
}  // namespace tool_test
