// The report model: sections built from their pieces and filled from their fields, and the
// paging of a report (header, body sections that never split, footer filling the page).
#include "reports/report_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/reports/print_doubles.h"

namespace reports_test {
namespace {

using model::amount_picture;
using model::number_picture;
using model::page_number_picture;
using model::text_picture;
using reports::at;
using reports::cr;
using reports::field;
using reports::lf;
using reports::line;
using reports::Report;
using reports::Section;
using reports::slot;
using reports::TextSlot;
using reports::Total;
using reports::total;

// A string variable of the tests' own.
class TextVariable : public model::Variable {
 public:
  explicit TextVariable(std::string text) : text_(std::move(text)) {}
  bool is_text() const override { return true; }
  std::string text() const override { return text_; }
  void set_text(std::string_view text) override { text_ = std::string(text); }

 private:
  std::string text_;
};

int count_lf(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TEST(Section, PlacesEveryItemAtItsColumnAndCountsItsLines) {
  int64_t number = 42;
  model::NumberVariable number_var(&number);
  TextVariable name("ABCDEFGHIJ");  // longer than its field: cut
  TextVariable short_name("XY");    // shorter: padded
  int16_t page = 7;
  TextSlot text_slot(4);
  text_slot.assign("slotted");  // cut to the slot's width
  Total sum;
  sum.add(123456);

  Section s{lf(2),
            cr(),
            line(30, {at(1, "AB"), field(4, number_picture(3), &number_var),
                      field(8, text_picture(5), &name), field(14, text_picture(4), &short_name),
                      field(28, page_number_picture(), &page)}),
            lf(),
            cr(2),
            line(20, {slot(2, &text_slot), total(12, &sum)}),
            cr()};
  EXPECT_TRUE(s.well_formed());
  EXPECT_EQ(s.line_count(), 3);
  // Before a fill only the fixed text stands.
  std::string fixed =
      "\n\n\r" + std::string("AB") + std::string(28, ' ') + "\n\r\r" + std::string(20, ' ') + "\r";
  EXPECT_EQ(s.bytes(), fixed);

  std::string line1 =
      "AB "
      "042"
      " "
      "ABCDE"
      " "
      "XY  " +
      std::string(10, ' ') + "  7";
  std::string line2 =
      " "
      "slot" +
      std::string(6, ' ') + " 1,234.56";
  ASSERT_EQ(line1.size(), 30u);
  ASSERT_EQ(line2.size(), 20u);
  EXPECT_EQ(s.fill(), "\n\n\r" + line1 + "\n\r\r" + line2 + "\r");

  // Variables are read again at every fill; slots and totals show their current values.
  number = 7;
  page = 123;
  name.set_text("Q");
  text_slot.assign("");
  sum.set_zero();
  std::string again1 =
      "AB "
      "007"
      " "
      "Q    "
      " "
      "XY  " +
      std::string(10, ' ') + "123";
  std::string again2 = std::string(11, ' ') + "     0.00";
  EXPECT_EQ(s.fill(), "\n\n\r" + again1 + "\n\r\r" + again2 + "\r");
}

TEST(Section, EveryFillShowsWhatThePicturesShowForTheValuesOfTheMoment) {
  // Rows as a report reads them: values repeated from the row before (a field that shows its
  // value already is not written again), changed, and changed back, through every picture a
  // report prints, each compared with the picture's display form at its column.
  int64_t day = 0, code = 0, cents = 0, mills = 0;
  int16_t page = 0;
  model::NumberVariable day_var(&day), code_var(&code), amount_var(&cents, 2), fine_var(&mills, 3);
  TextVariable desc("");
  Total sum;
  Section s{
      line(65, {field(1, model::date_picture(), &day_var), field(10, number_picture(5), &code_var),
                field(16, text_picture(30), &desc), field(47, amount_picture(), &amount_var),
                field(57, amount_picture(), &fine_var)}),
      lf(), cr(2), line(13, {field(1, page_number_picture(), &page), total(5, &sum)}), lf()};
  ASSERT_TRUE(s.well_formed());
  struct {
    int64_t day, code, cents, mills;
    int16_t page;
    const char* desc;
  } const kRows[] = {
      {68670, 1, 1238, 12375, 1, "Office Depot"},
      {68670, 1, 1238, 12375, 1, "Office Depot"},  // all of it again
      {68671, 2, -1238, -12375, 2, ""},
      {68670, 1, 1238, 12375, 1, "Office Depot"},  // back to the first row
      {0, 0, 0, 0, 0, "  lead"},
      {72686, 99999, 9999999, 99999994, 999, "A description longer than thirty bytes"},
      {72687, 100000, 10000000, 99999995, 1000, "x"},  // asterisks
      {-5, -12, -999999, -9999995, -5, "x"},
  };
  for (const auto& row : kRows) {
    day = row.day;
    code = row.code;
    cents = row.cents;
    mills = row.mills;
    page = row.page;
    desc.set_text(row.desc);
    sum.add(row.cents);
    const std::string expected = model::format(model::date_picture(), day_var) + " " +
                                 model::format(number_picture(5), code_var) + " " +
                                 model::format(text_picture(30), desc) + " " +
                                 model::format(amount_picture(), amount_var) + " " +
                                 model::format(amount_picture(), fine_var) + "\n\r\r" +
                                 model::format_number(page_number_picture(), page) + " " +
                                 model::format_number(amount_picture(), sum.cents()) + "\n";
    EXPECT_EQ(s.fill(), expected) << row.day << " " << row.code << " " << row.cents;
  }
}

TEST(Section, FaultyDefinitionsAreNotWellFormed) {
  int64_t n = 0;
  model::NumberVariable v(&n);
  TextSlot six(6);
  struct {
    const char* what;
    Section section;
  } const kCases[] = {
      {"beyond the line", {line(10, {at(8, "abcd")})}},
      {"column 0", {line(10, {at(0, "a")})}},
      {"overlap", {line(10, {at(1, "abc"), field(3, number_picture(2), &v)})}},
      {"slot too wide", {line(5, {slot(1, &six)})}},
      {"no variable",
       {line(10, {field(1, number_picture(2), static_cast<model::Variable*>(nullptr))})}},
      {"no total", {line(10, {total(1, nullptr)})}},
      {"no slot", {line(10, {slot(1, nullptr)})}},
  };
  for (const auto& c : kCases) EXPECT_FALSE(c.section.well_formed()) << c.what;
  Section fine{line(10, {at(1, "abc"), field(4, number_picture(2), &v), at(6, "xxxxx")})};
  EXPECT_TRUE(fine.well_formed());
}

TEST(Total, SumsExactlyAndShowsAsterisksFromOneHundredThousand) {
  Total t;
  for (int i = 0; i < 1000; ++i) t.add(int64_t{1});  // a thousand cents: no drift
  EXPECT_EQ(t.cents(), 1000);
  t.set_zero();
  t.add(9999999);  // 99,999.99
  Section s{line(9, {total(1, &t)})};
  EXPECT_EQ(s.fill(), "99,999.99");
  t.add(1);
  EXPECT_EQ(s.fill(), "*********");
  t.add(-1);  // the value behind the asterisks stays exact
  EXPECT_EQ(s.fill(), "99,999.99");
  t.set_zero();
  t.add(-12345);
  EXPECT_EQ(s.fill(), "  -123.45");

  // Adding a variable rounds its value to cents, half away from zero.
  struct {
    int64_t scaled;
    int decimals;
    int64_t cents;
  } const kCases[] = {{1238, 2, 1238},    {12, 0, 1200}, {12375, 3, 1238},
                      {-12375, 3, -1238}, {4, 3, 0},     {-4, 3, 0},
                      // The rest rounds at once: 0.0149 adds one cent, not two.
                      {149, 4, 1},        {-149, 4, -1}, {9995, 3, 1000}};
  for (const auto& c : kCases) {
    int64_t value = c.scaled;
    model::NumberVariable v(&value, c.decimals);
    Total sum;
    sum.add(v);
    EXPECT_EQ(sum.cents(), c.cents) << c.scaled << "/" << c.decimals;
  }
}

// A small report: a 1-line header showing the page, a 1-line footer, 4 body lines a page.
class SmallReport : public PrintFixture {
 protected:
  int16_t page_ = -5;
  int16_t line_ = -5;
  Section header_{line(3, {field(1, page_number_picture(), &page_)}), lf()};
  Section footer_{at_footer(), lf()};
  Section one_{line(1, {at(1, "1")}), lf()};
  Section two_{line(1, {at(1, "2")}), lf(), lf()};
  Section five_{line(1, {at(1, "5")}), lf(5)};
  Report report_{4, &header_, &footer_, &page_, &line_};

  static reports::Piece at_footer() { return line(1, {at(1, "F")}); }
  static std::string head(int page) { return "  " + std::to_string(page) + "\n"; }
  static std::string foot(int fill) {
    std::string bytes(static_cast<size_t>(fill) + 1, '\n');
    bytes[0] = '\r';
    return bytes + "F\n";
  }
};

TEST_F(SmallReport, PagesNeverSplitASectionAndFillEveryPage) {
  report_.print(one_);  // a closed report opens first
  EXPECT_TRUE(report_.is_open());
  EXPECT_EQ(page_, 1);
  EXPECT_EQ(line_, 3);  // header line + 1, then one body line
  report_.open();       // already open: nothing
  report_.print(two_);
  report_.print(one_);  // 4 body lines: the page is full
  EXPECT_EQ(report_.body_lines(), 4);
  report_.print(two_);  // does not fit: footer with no filling, next header
  EXPECT_EQ(page_, 2);
  report_.print(one_);  // 3 lines
  report_.close();      // filled with 1 LF
  EXPECT_FALSE(report_.is_open());
  report_.close();  // closed: nothing

  std::string expected =
      head(1) + "1\n" + "2\n\n" + "1\n" + foot(0) + head(2) + "2\n\n" + "1\n" + foot(1);
  EXPECT_EQ(printer_.all(), expected);
  EXPECT_EQ(line_, 2 + 3 + 1 + 1);     // header, body, filling, footer
  EXPECT_EQ(report_.body_lines(), 4);  // the footer's line counts once it is printed

  // The next run starts from page 1 again.
  report_.open();
  EXPECT_EQ(page_, 1);
  EXPECT_EQ(printer_.all(), expected + head(1));
}

TEST_F(SmallReport, ASectionLongerThanAPageEndsThePageAndOverrunsTheNext) {
  report_.print(one_);
  report_.print(five_);  // 1 + 5 > 4: the page ends with 3 LF; then 5 lines on a page of 4
  report_.print(one_);   // 5 + 1 > 4: the footer fills nothing
  report_.close();
  EXPECT_EQ(printer_.all(), head(1) + "1\n" + foot(3) + head(2) + "5\n\n\n\n\n" + foot(0) +
                                head(3) + "1\n" + foot(3));
}

TEST_F(SmallReport, WithoutPagingTheFooterFillsNothing) {
  Report unpaged(0, &header_, &footer_, &page_, &line_);
  for (int i = 0; i < 5; ++i) unpaged.print(two_);
  unpaged.close();
  EXPECT_EQ(count_lf(printer_.all()), 1 + 10 + 1);
  EXPECT_EQ(printer_.all().substr(printer_.all().size() - 3), foot(0));
  EXPECT_EQ(page_, 1);
}

// Without a box a refused write ends that one print: the counters stay as they were.
TEST_F(SmallReport, ARefusedWriteWithoutTheBoxDoesNotAdvanceTheCounters) {
  runtime::set_device_error_handler(nullptr);
  report_.open();
  printer_.fail(ScriptedPrinter::kWrite, 1, "OFF LINE");
  report_.print(two_);
  EXPECT_EQ(report_.body_lines(), 0);
  EXPECT_EQ(line_, 2);
  EXPECT_EQ(runtime::print_error(), "OFF LINE");
  report_.print(one_);
  EXPECT_EQ(report_.body_lines(), 1);
  EXPECT_EQ(printer_.all(), head(1) + "1\n");
}

// The report of the leading CR: no header, footer or counters; it never pages.
TEST_F(SmallReport, ABareReportNeverPagesAZeroLineSection) {
  Report bare(66);
  Section carriage_return{cr()};
  for (int i = 0; i < 100; ++i) bare.print(carriage_return);
  EXPECT_TRUE(bare.is_open());
  EXPECT_EQ(bare.body_lines(), 0);
  EXPECT_EQ(printer_.all(), std::string(100, '\r'));
  EXPECT_EQ(page_, -5);  // other reports' counters untouched
}

}  // namespace
}  // namespace reports_test
