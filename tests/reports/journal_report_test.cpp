// The expense journal entry: its bytes for a small period written from the layout (debit lines
// by account, credit lines by type, equal column totals), an empty period, totals too large for
// their picture, and a journal that runs onto a second page.
#include "reports/journal_report.h"

#include <gtest/gtest.h>

#include "data/records.h"
#include "tests/reports/expense_fixture.h"
#include "tests/support/program_test.h"

namespace reports_test {
namespace {

using reports::Grouping;

// The journal's lines, 76 columns (a debit line 66).
namespace journal {

std::string header(std::string_view from, std::string_view to, int page) {
  return "\n\n\n\r" +
         Line(65)
             .put(18, "Expense Journal Entry for")
             .put(44, from)
             .put(53, "thru")
             .put(58, to)
             .text +
         "\n\r" + Line(76).put(68, "Page:").put(74, page_text(page)).text + "\n\n\r" +
         Line(76)
             .put(3, "Acct./Type")
             .put(14, "Description")
             .put(62, "Debit")
             .put(71, "Credit")
             .text +
         "\n\r" + Line(76).put(3, std::string(74, '-')).text + "\n\r\r";
}
std::string debit(std::string_view account, std::string_view desc, std::string_view amount) {
  return Line(66).put(3, account).put(11, desc).put(58, amount).text + "\n\r\r";
}
std::string credit(std::string_view type, std::string_view desc, std::string_view amount) {
  return Line(76).put(6, type).put(14, desc).put(68, amount).text + "\n\r\r";
}
std::string totals(std::string_view debits, std::string_view credits) {
  return Line(76).put(58, "---------").put(68, "---------").text + "\n\r" +
         Line(76).put(24, "Total Debits and Credits ---> $").put(58, debits).put(68, credits).text +
         "\n\r" + Line(76).put(58, "=========").put(68, "=========").text + "\n\r\r";
}

}  // namespace journal

// One file read once, through the account source, into one record buffer; the type source gives
// the type descriptions only.
class JournalTest : public PrintFixture {
 protected:
  JournalTest() : report_(variables()) {}

  reports::ExpenseVariables variables() {
    return {&date_, &type_,     &reference_, &account_, &amount_,
            &desc_, &from_var_, &to_var_,    &page_,    &line_};
  }
  void add(const Transaction& t) {
    by_account_.file.push_back(t);
    by_type_.file.push_back(t);
  }
  void period(int64_t from, int64_t to) {
    from_ = from;
    to_ = to;
  }
  std::string run() {
    size_t jobs = printer_.jobs.size();
    report_.run(by_account_, by_type_);
    EXPECT_EQ(printer_.jobs.size(), jobs + 1) << "one report, one job";
    EXPECT_FALSE(printer_.in_job());
    return printer_.jobs.empty() ? std::string() : printer_.jobs.back();
  }

  Transaction record_;
  int64_t from_ = 0;
  int64_t to_ = 0;
  int16_t page_ = 0;
  int16_t line_ = 0;
  model::NumberVariable date_{&record_.date};
  model::NumberVariable type_{&record_.type};
  model::NumberVariable reference_{&record_.reference};
  model::NumberVariable account_{&record_.account};
  model::NumberVariable amount_{&record_.cents, 2};
  StringView desc_{&record_.desc, 30};
  model::NumberVariable from_var_{&from_};
  model::NumberVariable to_var_{&to_};
  MemorySource by_account_{Grouping::kByAccount, &record_};
  MemorySource by_type_{Grouping::kByType, &record_};
  reports::JournalReport report_;
};

TEST_F(JournalTest, SectionsAreWellFormed) {
  const reports::JournalSections& s = report_.sections();
  struct {
    const reports::Section& section;
    size_t bytes;
    int lines;
  } const kSections[] = {
      {s.page_header, 4 + 65 + 2 + 76 + 3 + 76 + 2 + 76 + 3, 8},
      {s.debit, 66 + 3, 1},
      {s.credit, 76 + 3, 1},
      {s.totals, 76 + 2 + 76 + 2 + 76 + 3, 3},
      {s.page_footer, 4, 2},
  };
  for (const auto& k : kSections) {
    EXPECT_TRUE(k.section.well_formed()) << k.bytes;
    EXPECT_EQ(k.section.bytes().size(), k.bytes);
    EXPECT_EQ(k.section.line_count(), k.lines) << k.bytes;
  }
}

// March 1991 with records outside the period on both sides in both orders. Account 200 and
// type 9 have no record (blank descriptions); account 300 and type 4 have only records outside
// the period, so no line.
TEST_F(JournalTest, MarchDebitsByAccountCreditsByType) {
  const Transaction kFile[] = {
      {day(3, 31), 2, 12, 123, 0, "Parking"},
      {day(2, 28), 5, 1, 123, 999, "Too early"},
      {day(3, 1), 5, 7, 123, 123450, "Office Depot"},
      {day(4, 1), 1, 2, 123, 500, "Too late"},
      {day(3, 15), 1, 99999, 200, 1000, "Cash"},
      {day(1, 10), 4, 3, 300, 700, "January"},
      {day(3, 10), 1, 44, 450, 2599, "Paper"},
      {day(3, 20), 5, 8, 450, 100, "Taxi"},
      {day(3, 5), 9, 45, 450, 10, "Pens"},
      {day(5, 1), 4, 46, 999, 100, "May"},
  };
  for (const Transaction& t : kFile) add(t);
  by_account_.descriptions = {{123, "Travel"}, {300, "Meals"}, {450, "Supplies"}};
  by_type_.descriptions = {{1, "Cash"}, {2, "Check"}, {4, "Visa"}, {5, "American Express"}};
  period(day(3, 1), day(3, 31));
  using namespace journal;
  std::string printed = run();
  EXPECT_EQ(printed, report({
                         header(" 3/01/91", " 3/31/91", 1),
                         debit("00123", "Travel", " 1,234.50"),
                         debit("00200", "", "    10.00"),
                         debit("00450", "Supplies", "    27.09"),
                         credit("01", "Cash", "    35.99"),
                         credit("02", "Check", "     0.00"),
                         credit("05", "American Express", " 1,235.50"),
                         credit("09", "", "     0.10"),
                         totals(" 1,271.59", " 1,271.59"),
                         footer(56 - 7 - 3),
                     }));
  EXPECT_EQ(count_lf(printed), 66);
  EXPECT_EQ(report_.debits().cents(), 127159);
  EXPECT_EQ(report_.credits().cents(), report_.debits().cents());
  EXPECT_EQ(by_account_.builds, 1) << "what the transactions are read through is built first";
  EXPECT_EQ(by_type_.builds, 0) << "the transactions are read once; types give descriptions only";
  EXPECT_EQ(page_, 1);
}

TEST_F(JournalTest, EmptyPeriodPrintsZeroTotalsOnOnePage) {
  period(day(6, 1), day(6, 30));
  std::string expected = report({
      journal::header(" 6/01/91", " 6/30/91", 1),
      journal::totals("     0.00", "     0.00"),
      footer(56 - 3),
  });
  EXPECT_EQ(run(), expected) << "empty file";
  add({day(5, 31), 1, 1, 10, 500, "before"});
  add({day(7, 1), 1, 2, 10, 500, "after"});
  std::string printed = run();
  EXPECT_EQ(printed, expected) << "nothing in the period";
  EXPECT_EQ(count_lf(printed), 66);
  period(day(7, 1), day(6, 1));
  EXPECT_EQ(run(), report({journal::header(" 7/01/91", " 6/01/91", 1),
                           journal::totals("     0.00", "     0.00"), footer(56 - 3)}))
      << "an ending date before the beginning date selects nothing";
}

// 100,000.00 or more prints as nine asterisks; the totals keep counting exactly behind them.
TEST_F(JournalTest, TotalsTooLargeForThePicturePrintAsterisks) {
  add({day(3, 1), 1, 1, 10, 9999999, "a"});
  add({day(3, 2), 2, 2, 10, 1, "b"});
  add({day(3, 3), 2, 3, 20, 5, "c"});
  period(day(3, 1), day(3, 31));
  using namespace journal;
  EXPECT_EQ(run(), report({
                       header(" 3/01/91", " 3/31/91", 1),
                       debit("00010", "", "*********"),
                       debit("00020", "", "     0.05"),
                       credit("01", "", "99,999.99"),
                       credit("02", "", "     0.06"),
                       totals("*********", "*********"),
                       footer(56 - 4 - 3),
                   }));
  EXPECT_EQ(report_.debits().cents(), 10000005);
  EXPECT_EQ(report_.credits().cents(), 10000005);
}

// 54 accounts and 3 types: the third credit line no longer fits on the first page of 56 body
// lines, so the page is filled and the last credit and the totals open page 2.
TEST_F(JournalTest, ALongEntryGoesOnToTheNextPage) {
  for (int a = 1; a <= 54; ++a) add({day(3, 1), 1 + a % 3, a, a, 100, ""});
  period(day(3, 1), day(3, 1));
  using namespace journal;
  std::string expected = "\r" + header(" 3/01/91", " 3/01/91", 1);
  for (int a = 1; a <= 54; ++a) {
    std::string number = std::to_string(a);
    expected += debit(std::string(5 - number.size(), '0') + number, "", "     1.00");
  }
  expected += credit("01", "", "    18.00") + credit("02", "", "    18.00") + footer(0) +
              header(" 3/01/91", " 3/01/91", 2) + credit("03", "", "    18.00") +
              totals("    54.00", "    54.00") + footer(56 - 1 - 3);
  std::string printed = run();
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(count_lf(printed), 2 * 66);
  EXPECT_EQ(page_, 2);
}

// Abort in the device-error box leaves the journal from inside, its report still open; the next
// run starts on a closed report all the same, with its page header and page 1.
TEST_F(JournalTest, ARunAfterAnAbortStartsAfresh) {
  add({day(3, 4), 1, 1, 10, 500, ""});
  period(day(3, 1), day(3, 31));
  printer_.fail(ScriptedPrinter::kWrite, 1, "OFF LINE", 2);  // the CR and the header go out
  ScriptedBox::answers() = {BoxAnswer::kAbort};
  EXPECT_THROW(report_.run(by_account_, by_type_), Aborted);
  EXPECT_EQ(printer_.all(), report({journal::header(" 3/01/91", " 3/31/91", 1)}));

  runtime::print_reset();  // the job, too, was left open by the abort
  printer_ = ScriptedPrinter();
  using namespace journal;
  EXPECT_EQ(run(), report({
                       header(" 3/01/91", " 3/31/91", 1),
                       debit("00010", "", "     5.00"),
                       credit("01", "", "     5.00"),
                       totals("     5.00", "     5.00"),
                       footer(56 - 2 - 3),
                   }));
  EXPECT_EQ(page_, 1);
}

// JOURN_RPT over the data files: both indexes rebuilt (records added since the last build are
// in), descriptions from ACCOUNTS.DAT and TYPES.DAT, a deleted account read as blanks.
class JournalProcedureTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
      runtime::create(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    }
  }
  void account(int64_t number, const char* desc) {
    ACC::ACCT_NUMBER.set_scaled(number);
    ACC::ACCT_DESC = desc;
    runtime::add(ACC::FILE);
  }
  void type(int64_t code, const char* desc) {
    TYP::KEY.set_scaled(code);
    TYP::DESCRIPTION = desc;
    runtime::add(TYP::FILE);
  }
  void transaction(int64_t date, int64_t type, int64_t account, int64_t reference, int64_t cents) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(date);
    TRA::TYPE.set_scaled(type);
    TRA::ACCOUNT.set_scaled(account);
    TRA::REFERENCE.set_scaled(reference);
    TRA::AMOUNT.set_scaled(cents);
    runtime::add(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  }
};

TEST_F(JournalProcedureTest, PostsThePeriodFromTheDataFiles) {
  account(500, "Office");
  account(700, "Travel");
  type(1, "Cash");
  type(3, "Visa");
  transaction(day(6, 3), 3, 700, 1, 25000);
  transaction(day(6, 1), 1, 500, 2, 1999);
  transaction(day(6, 30), 1, 900, 3, 1);  // account 900 has no record
  transaction(day(7, 1), 3, 500, 4, 77700);
  runtime::build(TRA::ACCT_KEY);
  runtime::build(TRA::TYPE_KEY);
  transaction(day(6, 15), 3, 500, 5, 1);  // after the last build
  WRK::FROM_DATE.set_scaled(day(6, 1));
  WRK::TO_DATE.set_scaled(day(6, 30));
  JOURN_RPT();
  using namespace journal;
  ASSERT_EQ(printer_.jobs().size(), 1u);
  EXPECT_EQ(printer_.jobs().back(), report({
                                        header(" 6/01/91", " 6/30/91", 1),
                                        debit("00500", "Office", "    20.00"),
                                        debit("00700", "Travel", "   250.00"),
                                        debit("00900", "", "     0.01"),
                                        credit("01", "Cash", "    20.00"),
                                        credit("03", "Visa", "   250.01"),
                                        totals("   270.01", "   270.01"),
                                        footer(56 - 5 - 3),
                                    }));
  EXPECT_EQ(WRK::PAGE, 1);
}

}  // namespace
}  // namespace reports_test
