// EXP_RPT and EXP_TYPE_RPT over the real data files: the index each rebuilds, the period with
// both ends included and records outside it in between, groups in key order, descriptions looked
// up (blank for a missing account or type), a transaction added since the last run, and a
// printer that fails while the report prints, answered in the real device-error box.
#include "reports/expense_procedures.h"

#include <gtest/gtest.h>

#include <string>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/print_job.h"
#include "runtime/screen/screen.h"
#include "tests/reports/expense_fixture.h"
#include "tests/support/program_test.h"

namespace reports_test {
namespace {

// A test printer that refuses one chosen write (counted from 1 over the whole test), or that
// write and every one after it.
class RefusingPrinter : public testing_support::FakePrinter {
 public:
  void refuse_write(int n, std::string cause, bool and_after = false) {
    refuse_at_ = writes_ + n;
    refuse_after_ = and_after;
    cause_ = std::move(cause);
  }
  bool write(std::string_view bytes, std::string* cause) override {
    ++writes_;
    if (writes_ == refuse_at_ || (refuse_after_ && writes_ > refuse_at_)) fail_next(1, cause_);
    return FakePrinter::write(bytes, cause);
  }

 private:
  int writes_ = 0;
  int refuse_at_ = -1;
  bool refuse_after_ = false;
  std::string cause_;
};

class ExpenseFiles : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    runtime::install({&terminal_, &clock_, &printer_, &exit_});
    runtime::set_device_error_handler(&runtime::device_error);
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
      runtime::create(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << f->file_name();
    }
  }

  void account(int64_t number, const char* desc) {
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER.set_scaled(number);
    ACC::ACCT_DESC = desc;
    runtime::add(ACC::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
  }
  void type(int64_t code, const char* desc) {
    runtime::clear(TYP::FILE);
    TYP::KEY.set_scaled(code);
    TYP::DESCRIPTION = desc;
    runtime::add(TYP::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
  }
  void add(const Transaction& t) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(t.date);
    TRA::TYPE.set_scaled(t.type);
    TRA::REFERENCE.set_scaled(t.reference);
    TRA::ACCOUNT.set_scaled(t.account);
    TRA::AMOUNT.set_scaled(t.cents);
    TRA::DESC = t.desc;
    runtime::add(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
  }
  void period(int64_t from, int64_t to) {
    WRK::FROM_DATE.set_scaled(from);
    WRK::TO_DATE.set_scaled(to);
  }
  // Runs the procedure; answers the bytes of the one job it printed.
  std::string run(void (*procedure)()) {
    const size_t jobs = printer_.jobs().size();
    procedure();
    EXPECT_EQ(printer_.jobs().size(), jobs + 1) << "one report, one job";
    EXPECT_FALSE(printer_.in_job());
    return printer_.jobs().empty() ? std::string() : printer_.jobs().back();
  }

  RefusingPrinter printer_;
};

// March 1991, the records added in no order of either index, with records outside the period
// (a day before, a day after, another year) between those selected. Account 200 and type 9 have
// no record; account 300 has only a record outside the period.
const Transaction kMarch[] = {
    {day(3, 31), 2, 12, 123, 0, "Parking"},    {day(2, 28), 5, 1, 123, 999, "Too early"},
    {day(3, 15), 1, 99999, 200, 1000, "Cash"}, {day(3, 1), 5, 7, 123, 123450, "Office Depot"},
    {day(3, 10), 3, 44, 450, 2599, "Paper"},   {day(4, 1), 1, 2, 123, 500, "Too late"},
    {day(3, 20), 5, 8, 450, 100, "Taxi"},      {day(3, 10, 1992), 3, 3, 300, 700, "Next year"},
    {day(3, 5), 9, 45, 450, 10, "Pens"},       {day(3, 2), 5, 9, 450, 200, "Bus"},
};

TEST_F(ExpenseFiles, DetailedReportByAccount) {
  account(123, "Travel");
  account(300, "Meals");
  account(450, "Supplies");
  for (const Transaction& t : kMarch) add(t);
  period(day(3, 1), day(3, 31));
  using namespace by_account;
  EXPECT_EQ(run(EXP_RPT), report({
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
                          }));
  EXPECT_EQ(WRK::PAGE, 1);

  // One day; a record added since the run before is read, the index being rebuilt first.
  add({day(3, 10), 1, 1, 300, 450, "Lunch"});
  period(day(3, 10), day(3, 10));
  EXPECT_EQ(run(EXP_RPT), report({
                              header(" 3/10/91", " 3/10/91", 1),
                              heading("00300", "Meals"),
                              detail(" 3/10/91", "01", "00001", "Lunch", "     4.50"),
                              total("     4.50"),
                              heading("00450", "Supplies"),
                              detail(" 3/10/91", "03", "00044", "Paper", "    25.99"),
                              total("    25.99"),
                              grand("    30.49"),
                              footer(55 - (2 + 2 + 2 * 3 + 3)),
                          }));
}

TEST_F(ExpenseFiles, SummaryByType) {
  type(1, "Cash");
  type(2, "Check");
  type(3, "Credit card");
  type(5, "Voucher");
  for (const Transaction& t : kMarch) add(t);
  period(day(3, 1), day(3, 31));
  using namespace by_type;
  EXPECT_EQ(run(EXP_TYPE_RPT),
            report({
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
            }));
}

// An empty file, and a period that ends before it begins: one page with a grand total of 0.00.
TEST_F(ExpenseFiles, NothingToPrintIsOnePage) {
  period(day(3, 1), day(3, 31));
  const std::string empty =
      report({by_type::header(" 3/01/91", " 3/31/91", 1), by_type::grand("     0.00"), footer(52)});
  EXPECT_EQ(run(EXP_TYPE_RPT), empty);
  for (const Transaction& t : kMarch) add(t);
  period(day(3, 31), day(3, 1));
  const std::string printed = run(EXP_RPT);
  EXPECT_EQ(printed, report({by_account::header(" 3/31/91", " 3/01/91", 1),
                             by_account::grand("     0.00"), footer(52)}));
  EXPECT_EQ(count_lf(printed), 66);
}

// The printer refuses the first detail line. The device-error box asks; Retry prints every line
// once, Abort ends the program there, Ignore leaves out only the refused line and a notice at
// the end says that the report was not printed whole. Other keys beep.
TEST_F(ExpenseFiles, APrinterFailureIsAnsweredInTheDeviceErrorBox) {
  account(10, "Ten");
  add({day(3, 4), 1, 1, 10, 500, "First"});
  add({day(3, 5), 1, 2, 10, 250, "Second"});
  period(day(3, 1), day(3, 31));
  using namespace by_account;
  const std::string head = "\r" + header(" 3/01/91", " 3/31/91", 1) + heading("00010", "Ten");
  const std::string first = detail(" 3/04/91", "01", "00001", "First", "     5.00");
  const std::string rest = detail(" 3/05/91", "01", "00002", "Second", "     2.50") +
                           total("     7.50") + grand("     7.50") + footer(55 - 9);
  struct {
    const char* what;
    std::vector<std::string> keys;
    std::string printed;
    int beeps;
    bool ends;
    bool given_up = false;  // the notice follows the box; a key closes it
  } const kCases[] = {
      {"retry", {"r"}, head + first + rest, 0, false},
      {"another key beeps, then retry", {"x", "Enter", "R"}, head + first + rest, 2, false},
      {"ignore", {"i"}, head + rest, 0, false, true},
      {"abort", {"a"}, head, 0, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    terminal_.clear_script();
    terminal_.clear_beeps();
    runtime::print_reset();
    std::string box, notice;
    auto screen_into = [&](std::string* text) {
      return [this, text] {
        for (int r = 1; r <= runtime::kScreenRows; ++r) *text += row_text(r, 1, 80) + "\n";
      };
    };
    terminal_.script({screen_into(&box)});
    for (const std::string& k : c.keys) terminal_.script({k});
    if (c.given_up) terminal_.script({screen_into(&notice), "Esc"});
    const std::string before = printer_.bytes();
    printer_.refuse_write(4, "OUT OF PAPER");  // the leading CR, header, heading, first line
    bool ended = false;
    try {
      EXP_RPT();
    } catch (const testing_support::ProgramEnded& e) {
      ended = true;
      EXPECT_EQ(e.status, 1);
      EXPECT_NE(e.message.find("OUT OF PAPER"), std::string::npos) << e.message;
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(printer_.bytes().substr(before.size()), c.printed);
    EXPECT_EQ(terminal_.pending(), 0u);
    EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(c.beeps));
    EXPECT_NE(box.find("Device Error"), std::string::npos) << box;
    EXPECT_NE(box.find("OUT OF PAPER"), std::string::npos) << box;
    EXPECT_NE(box.find("Retry   Abort   Ignore"), std::string::npos) << box;
    if (c.given_up) {
      EXPECT_NE(notice.find("The report was not printed whole."), std::string::npos) << notice;
      EXPECT_EQ(notice.find("Retry"), std::string::npos) << "asked again:\n" << notice;
    }
    if (!c.ends) {
      EXPECT_EQ(printer_.jobs().back(), c.printed);
      EXPECT_EQ(WRK::PAGE, 1);
    }
  }
  // A run after the aborted one starts afresh on page 1.
  runtime::print_reset();
  EXPECT_EQ(run(EXP_RPT), head + first + rest);
}

// A printer that refuses every write from the first detail line on (a full disk): the box asks
// once, and after Ignore the next refusal stops the job: nothing more of the report is tried
// and nothing more is asked until the notice at its end.
TEST_F(ExpenseFiles, IgnoreIsAskedOncePerJob) {
  account(10, "Ten");
  for (int i = 1; i <= 50; ++i) add({day(3, 4), 1, i, 10, 100, "Item"});
  period(day(3, 1), day(3, 31));
  std::string notice;
  terminal_.script({"i",
                    [&] {
                      for (int r = 1; r <= runtime::kScreenRows; ++r) notice += row_text(r, 1, 80);
                    },
                    "Enter"});
  printer_.refuse_write(4, "DISK FULL", true);
  EXPECT_FALSE(runs_out_of_keys(EXP_RPT));
  EXPECT_EQ(terminal_.pending(), 0u);
  EXPECT_EQ(printer_.failures(), 2);  // the ignored write and the one that stopped the job
  EXPECT_NE(notice.find("The report was not printed whole."), std::string::npos) << notice;
  EXPECT_EQ(printer_.cancels(), 1);
  EXPECT_EQ(runtime::print_error(), "DISK FULL");  // the report was not printed: still set
}

}  // namespace
}  // namespace reports_test
