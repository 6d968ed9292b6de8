// Paging of the expense reports (a section never split, every page 66 lines), totals too large
// for their picture, and a printer that fails while a report prints.
#include <gtest/gtest.h>

#include "reports/expense_reports.h"
#include "tests/reports/expense_fixture.h"

namespace reports_test {
namespace {

using namespace by_account;

std::string five_digits(int n) {
  std::string digits = std::to_string(n);
  return std::string(5 - digits.size(), '0') + digits;
}

class Paging : public AccountReport {
 protected:
  void SetUp() override {
    AccountReport::SetUp();
    period(day(3, 1), day(3, 31));
    source_.descriptions = {{1, "One"}, {2, "Two"}};
  }
  // count transactions of 1.00 on 15 March in the account, references first, first + 1, ...
  void add_items(int64_t account, int count, int first = 1) {
    for (int i = 0; i < count; ++i) add({day(3, 15), 1, first + i, account, 100, "Item"});
  }
  static std::string items(int count, int first = 1) {
    std::string bytes;
    for (int i = 0; i < count; ++i)
      bytes += detail(" 3/15/91", "01", five_digits(first + i), "Item", "     1.00");
    return bytes;
  }
};

// 52 body lines: the 3-line account total still fits (55); the grand total opens page 2.
TEST_F(Paging, TotalAfter52BodyLinesFitsOnThePage) {
  add_items(1, 51);
  std::string printed = run();
  EXPECT_EQ(printed, report({
                         header(" 3/01/91", " 3/31/91", 1),
                         heading("00001", "One"),
                         items(51),
                         total("    51.00"),
                         footer(0),
                         header(" 3/01/91", " 3/31/91", 2),
                         grand("    51.00"),
                         footer(52),
                     }));
  EXPECT_EQ(count_lf(printed), 2 * 66);
  EXPECT_EQ(page_, 2);
}

// 53 body lines: the page ends first (CR, two LF, the footer) and the total starts page 2.
TEST_F(Paging, TotalAfter53BodyLinesStartsTheNextPage) {
  add_items(1, 52);
  std::string printed = run();
  EXPECT_EQ(printed, report({
                         header(" 3/01/91", " 3/31/91", 1),
                         heading("00001", "One"),
                         items(52),
                         footer(2),
                         header(" 3/01/91", " 3/31/91", 2),
                         total("    52.00"),
                         grand("    52.00"),
                         footer(55 - 6),
                     }));
  EXPECT_EQ(count_lf(printed), 2 * 66);
}

// An account heading is the last body line of page 1; its first detail opens page 2.
TEST_F(Paging, AHeadingMayBeTheLastLineOfAPage) {
  add_items(1, 50);
  add_items(2, 1, 51);
  EXPECT_EQ(run(), report({
                       header(" 3/01/91", " 3/31/91", 1),
                       heading("00001", "One"),
                       items(50),
                       total("    50.00"),
                       heading("00002", "Two"),
                       footer(0),
                       header(" 3/01/91", " 3/31/91", 2),
                       items(1, 51),
                       total("     1.00"),
                       grand("    51.00"),
                       footer(55 - 7),
                   }));
}

// Many pages: every page is 66 lines and the page numbers count on with leading blanks.
TEST_F(Paging, EveryPageIs66Lines) {
  add_items(1, 2000);
  std::string printed = run();
  int lines = count_lf(printed);
  EXPECT_EQ(lines % 66, 0);
  EXPECT_EQ(lines / 66, page_);
  EXPECT_GT(page_, 30);
  EXPECT_NE(printed.find(header(" 3/01/91", " 3/31/91", 10)), std::string::npos);
  EXPECT_EQ(printed.find(header(" 3/01/91", " 3/31/91", page_ + 1)), std::string::npos);
}

// An account total and the grand total of 100,000.00 or more print as nine asterisks; an
// account total below the limit is the exact sum.
TEST_F(Paging, TotalsFromOneHundredThousandPrintAsAsterisks) {
  add({day(3, 1), 1, 1, 1, 9999999, "Big"});
  add({day(3, 2), 1, 2, 1, 1, "Cent"});
  add({day(3, 3), 1, 3, 2, 500, "Small"});
  EXPECT_EQ(run(), report({
                       header(" 3/01/91", " 3/31/91", 1),
                       heading("00001", "One"),
                       detail(" 3/01/91", "01", "00001", "Big", "99,999.99"),
                       detail(" 3/02/91", "01", "00002", "Cent", "     0.01"),
                       total("*********"),
                       heading("00002", "Two"),
                       detail(" 3/03/91", "01", "00003", "Small", "     5.00"),
                       total("     5.00"),
                       grand("*********"),
                       footer(55 - (2 + 3 + 2 * 3 + 3)),
                   }));
  EXPECT_EQ(report_.grand_total().cents(), 10000500);
}

TEST_F(TypeReport, TotalsFromOneHundredThousandPrintAsAsterisks) {
  period(day(3, 1), day(3, 31));
  source_.descriptions = {{3, "Three"}};
  add({day(3, 1), 3, 1, 7, 6000000, "Half"});
  add({day(3, 2), 3, 2, 8, 4000000, "Other half"});
  EXPECT_EQ(run(), report({
                       by_type::header(" 3/01/91", " 3/31/91", 1),
                       by_type::heading("03", "Three"),
                       by_type::detail(" 3/01/91", "00007", "00001", "Half", "60,000.00"),
                       by_type::detail(" 3/02/91", "00008", "00002", "Other half", "40,000.00"),
                       by_type::total("*********"),
                       by_type::grand("*********"),
                       footer(55 - (1 + 2 + 3 + 3)),
                   }));
}

// A printer that fails while the report prints: Retry prints every byte once, Ignore loses
// only the refused write (a notice at the end tells the user) and the pages stay 66 lines by
// the counters, Abort ends the run there.
TEST_F(Paging, APrinterFailureIsAnsweredInTheBox) {
  add_items(1, 2);
  const std::string cr = "\r";
  const std::string head = header(" 3/01/91", " 3/31/91", 1);
  const std::string account = heading("00001", "One");
  const std::string rest = items(2) + total("     2.00") + grand("     2.00") + footer(55 - 9);
  struct {
    const char* what;
    ScriptedPrinter::Op op;
    int after;  // successful calls before the refused one
    BoxAnswer answer;
    std::string printed;
  } const kCases[] = {
      {"begin, retry", ScriptedPrinter::kBegin, 0, BoxAnswer::kRetry, cr + head + account + rest},
      {"heading, retry", ScriptedPrinter::kWrite, 2, BoxAnswer::kRetry, cr + head + account + rest},
      {"heading, ignore", ScriptedPrinter::kWrite, 2, BoxAnswer::kIgnore, cr + head + rest},
      {"leading CR, ignore", ScriptedPrinter::kWrite, 0, BoxAnswer::kIgnore, head + account + rest},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    printer_ = ScriptedPrinter();
    ScriptedBox::calls().clear();
    ScriptedBox::given_up().clear();
    printer_.fail(c.op, 1, "OUT OF PAPER", c.after);
    ScriptedBox::answers() = {c.answer};
    EXPECT_EQ(run(), c.printed);
    ASSERT_EQ(ScriptedBox::calls().size(), 1u);
    EXPECT_EQ(ScriptedBox::calls()[0].device, "TEST PRINTER");
    EXPECT_EQ(ScriptedBox::calls()[0].cause, "OUT OF PAPER");
    EXPECT_TRUE(ScriptedBox::calls()[0].can_ignore);
    const bool ignored = c.answer == BoxAnswer::kIgnore;
    EXPECT_EQ(ScriptedBox::given_up().size(), ignored ? 1u : 0u);
    EXPECT_EQ(printer_.cancels, 0);
    EXPECT_EQ(page_, 1);
    EXPECT_EQ(line_, 67);
  }
}

TEST_F(Paging, AbortInTheBoxEndsTheRunWhereItFailed) {
  add_items(1, 2);
  printer_.fail(ScriptedPrinter::kWrite, 1, "OFF LINE", 3);  // the first detail line
  ScriptedBox::answers() = {BoxAnswer::kAbort};
  EXPECT_THROW(report_.run(source_), Aborted);
  EXPECT_EQ(printer_.all(), report({
                                header(" 3/01/91", " 3/31/91", 1),
                                heading("00001", "One"),
                            }));
}

}  // namespace
}  // namespace reports_test
