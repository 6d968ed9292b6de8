// The two expense reports: their section layouts, what a run prints for a period (selection,
// grouping, look-ups, totals, one page filled to its end), and a run after the file changed.
#include "reports/expense_reports.h"

#include <gtest/gtest.h>

#include "tests/reports/expense_fixture.h"

namespace reports_test {
namespace {

using reports::Grouping;

TEST(ExpenseSections, ByteCountsAndLinesOfEverySection) {
  int64_t n = 0;
  std::string s;
  model::NumberVariable v(&n);
  StringView text(&s, 30);
  int16_t counter = 0;
  reports::ExpenseVariables vars{&v, &v, &v, &v, &v, &text, &v, &v, &counter, &counter};
  struct {
    Grouping grouping;
    size_t header, heading, detail, total, footer, grand;
  } const kCases[] = {
      {Grouping::kByAccount, 322, 31, 79, 158, 4, 235},
      {Grouping::kByType, 332, 29, 82, 164, 4, 244},
  };
  for (const auto& c : kCases) {
    reports::ExpenseReport report(c.grouping, vars);
    const reports::ExpenseSections& sections = report.sections();
    struct {
      const reports::Section& section;
      size_t bytes;
      int lines;
    } const kSections[] = {
        {sections.page_header, c.header, 9}, {sections.group_heading, c.heading, 1},
        {sections.detail, c.detail, 1},      {sections.group_total, c.total, 3},
        {sections.page_footer, c.footer, 2}, {sections.grand_total, c.grand, 3},
    };
    for (const auto& k : kSections) {
      EXPECT_TRUE(k.section.well_formed()) << k.bytes;
      EXPECT_EQ(k.section.bytes().size(), k.bytes);
      EXPECT_EQ(k.section.line_count(), k.lines) << k.bytes;
    }
  }
}

// March 1991 with records outside the period between and after the selected ones in both
// index orders. Account 200 and type 9 have no record (blank descriptions); account 300 has
// only records outside the period, so no group.
const Transaction kMarchFile[] = {
    {day(3, 31), 2, 12, 123, 0, "Parking"},
    {day(2, 28), 5, 1, 123, 999, "Too early"},
    {day(3, 1), 5, 7, 123, 123450, "Office Depot"},
    {day(4, 1), 1, 2, 123, 500, "Too late"},
    {day(3, 15), 1, 99999, 200, 1000, "Cash"},
    {day(1, 10), 3, 3, 300, 700, "January"},
    {day(3, 10), 3, 44, 450, 2599, "Paper"},
    {day(3, 20), 5, 8, 450, 100, "Taxi"},
    {day(3, 5), 9, 45, 450, 10, "Pens"},
    {day(3, 2), 5, 9, 450, 200, "Bus"},
    {day(5, 1), 2, 46, 999, 100, "May"},
};

// The file ends, in account order, on a record outside the period of another account.
TEST_F(AccountReport, MarchByAccount) {
  for (const Transaction& t : kMarchFile) add(t);
  period(day(3, 1), day(3, 31));
  source_.descriptions = {{123, "Travel"}, {300, "Meals"}, {450, "Supplies"}, {999, "Other"}};
  using namespace by_account;
  std::string expected = report({
      header(" 3/01/91", " 3/31/91", 1),
      heading("00123", "Travel"),
      detail(" 3/01/91", "05", "00007", "Office Depot", " 1,234.50"),
      detail(" 3/31/91", "02", "00012", "Parking", "     0.00"),
      total(" 1,234.50"),
      heading("00200", ""),
      detail(" 3/15/91", "01", "99999", "Cash", "    10.00"),
      total("    10.00"),
      heading("00450", "Supplies"),
      detail(" 3/02/91", "05", "00009", "Bus", "     2.00"),
      detail(" 3/05/91", "09", "00045", "Pens", "     0.10"),
      detail(" 3/10/91", "03", "00044", "Paper", "    25.99"),
      detail(" 3/20/91", "05", "00008", "Taxi", "     1.00"),
      total("    29.09"),
      grand(" 1,273.59"),
      footer(55 - (3 + 7 + 3 * 3 + 3)),
  });
  std::string printed = run();
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(count_lf(printed), 66);
  EXPECT_EQ(source_.builds, 1);
  EXPECT_EQ(page_, 1);
  EXPECT_EQ(line_, 67);
}

// One type under several accounts forms one group, by account and then by date; the file ends,
// in type order, on a selected record.
TEST_F(TypeReport, MarchByType) {
  for (const Transaction& t : kMarchFile) add(t);
  period(day(3, 1), day(3, 31));
  source_.descriptions = {{1, "Cash"}, {2, "Check"}, {3, "Credit card"}, {5, "Voucher"}};
  using namespace by_type;
  std::string expected = report({
      header(" 3/01/91", " 3/31/91", 1),
      heading("01", "Cash"),
      detail(" 3/15/91", "00200", "99999", "Cash", "    10.00"),
      total("    10.00"),
      heading("02", "Check"),
      detail(" 3/31/91", "00123", "00012", "Parking", "     0.00"),
      total("     0.00"),
      heading("03", "Credit card"),
      detail(" 3/10/91", "00450", "00044", "Paper", "    25.99"),
      total("    25.99"),
      heading("05", "Voucher"),
      detail(" 3/01/91", "00123", "00007", "Office Depot", " 1,234.50"),
      detail(" 3/02/91", "00450", "00009", "Bus", "     2.00"),
      detail(" 3/20/91", "00450", "00008", "Taxi", "     1.00"),
      total(" 1,237.50"),
      heading("09", ""),
      detail(" 3/05/91", "00450", "00045", "Pens", "     0.10"),
      total("     0.10"),
      grand(" 1,273.59"),
      footer(55 - (5 + 7 + 5 * 3 + 3)),
  });
  std::string printed = run();
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(count_lf(printed), 66);
  EXPECT_EQ(source_.builds, 1);
}

// No transaction in the period, or none at all: one page with the header, a grand total of
// 0.00 and the footer, the page filled to 66 lines.
TEST_F(AccountReport, EmptyPeriodPrintsOnePage) {
  period(day(6, 1), day(6, 30));
  std::string expected = report({
      by_account::header(" 6/01/91", " 6/30/91", 1),
      by_account::grand("     0.00"),
      footer(52),
  });
  EXPECT_EQ(run(), expected) << "empty file";
  for (const Transaction& t : kMarchFile) add(t);
  std::string printed = run();
  EXPECT_EQ(printed, expected) << "nothing in the period";
  EXPECT_EQ(count_lf(printed), 66);
  EXPECT_EQ(page_, 1);
  EXPECT_EQ(line_, 67);
}

TEST_F(TypeReport, EmptyPeriodPrintsOnePage) {
  period(day(6, 1), day(6, 30));
  for (const Transaction& t : kMarchFile) add(t);
  std::string printed = run();
  EXPECT_EQ(printed, report({
                         by_type::header(" 6/01/91", " 6/30/91", 1),
                         by_type::grand("     0.00"),
                         footer(52),
                     }));
  EXPECT_EQ(count_lf(printed), 66);
}

// Every record has its own power-of-two amount, so the grand total names the records selected.
TEST_F(AccountReport, SelectionIncludesBothEndsOfThePeriod) {
  const Transaction kDays[] = {
      {day(2, 28), 1, 1, 10, 1, "a"}, {day(3, 16), 1, 2, 10, 8, "d"},
      {day(3, 1), 1, 3, 20, 2, "b"},  {day(4, 1), 1, 4, 20, 32, "f"},
      {day(3, 15), 1, 5, 30, 4, "c"}, {day(3, 31), 1, 6, 30, 16, "e"},
  };
  for (const Transaction& t : kDays) add(t);
  struct {
    int64_t from, to, cents;
  } const kCases[] = {
      {day(3, 1), day(3, 31), 2 + 4 + 8 + 16},
      {day(3, 15), day(3, 15), 4},  // one day
      {day(2, 28), day(2, 28), 1},  // the first record of the file alone
      {day(4, 1), day(4, 1), 32},   // the last alone
      {day(1, 1, 1989), day(12, 31, 1999), 63},
      {day(3, 17), day(3, 30), 0},
      {day(3, 16), day(3, 15), 0},  // an end before the beginning selects nothing
  };
  for (const auto& c : kCases) {
    period(c.from, c.to);
    std::string printed = run();
    EXPECT_EQ(report_.grand_total().cents(), c.cents) << c.from << ".." << c.to;
    EXPECT_EQ(count_lf(printed), 66) << c.from << ".." << c.to;
  }
}

// A transaction added since the last run is printed, because the index is rebuilt first; the
// next run numbers its pages from 1 and its totals start again from zero.
TEST_F(AccountReport, ASecondRunRebuildsTheIndexAndStartsAfresh) {
  period(day(3, 1), day(3, 31));
  add({day(3, 4), 1, 1, 10, 500, "First"});
  source_.descriptions = {{10, "Ten"}, {20, "Twenty"}};
  run();
  add({day(3, 3), 2, 2, 20, 250, "Added"});
  using namespace by_account;
  std::string expected = report({
      header(" 3/01/91", " 3/31/91", 1),
      heading("00010", "Ten"),
      detail(" 3/04/91", "01", "00001", "First", "     5.00"),
      total("     5.00"),
      heading("00020", "Twenty"),
      detail(" 3/03/91", "02", "00002", "Added", "     2.50"),
      total("     2.50"),
      grand("     7.50"),
      footer(55 - (2 + 2 + 2 * 3 + 3)),
  });
  EXPECT_EQ(run(), expected);
  EXPECT_EQ(source_.builds, 2);
  EXPECT_EQ(printer_.jobs.size(), 2u);
  EXPECT_EQ(page_, 1);
}

}  // namespace
}  // namespace reports_test
