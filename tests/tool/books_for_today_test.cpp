// Keeping this year's books: with the one config command the books take the dates of
// 1950 ... 2049, and a purchase of 22 December 2026 typed as 12/22/26 into the transaction form
// of the real program is written, shown in the browse table after the transactions of 1999,
// printed in the report of December 2026 and exported as 2026-12-22. Books that keep the default
// refuse the same date exactly as before.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/procedures.h"
#include "data/dates.h"
#include "runtime/core/program.h"
#include "tests/reports/expense_fixture.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

// What a shell command writes to its standard output.
std::string output_of(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[512];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

class BooksForToday : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    app::register_procedures();
  }

  // Books with a type, an account and two transactions of the 1990s.
  void some_books() {
    small_books();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "12/30/98,1,200,1,5.00,Taxi\n"
           "1999-12-31,1,200,2,7.50,Dinner\n");
  }

  // Runs the program until it ends.
  void run_expense(const std::vector<testing_support::Step>& steps) {
    terminal_.clear_script();
    terminal_.script(steps);
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("EXPENSE"); })) << "EXPENSE still waits";
  }

  // The dates of the browse table's rows as shown (screen rows 11 to 20, column 24).
  std::string table_dates() const {
    std::string out;
    for (int row = 11; row <= 20; ++row) {
      const std::string date = row_text(row, 24, 8);
      if (date == "        ") continue;
      out += (out.empty() ? "" : " ") + date;
    }
    return out;
  }

  // Enter Expenses, Ins, and the new transaction up to its date.
  static std::vector<testing_support::Step> to_the_date(const char* typed) {
    return {"Enter", "Enter", "Ins", typed};
  }
};

TEST_F(BooksForToday, AFormEntryOf2026IsListedPrintedAndExported) {
  Outcome set = tool({"config", "date-window", "1950"});
  ASSERT_EQ(set.status, 0) << set.err;
  some_books();

  std::string shown;
  std::vector<testing_support::Step> keys = to_the_date("12/22/26");
  for (const char* k : {"01", "200", "Enter", "3", "Enter", "12.50", "Enter", "Hotel", "Enter"}) {
    keys.emplace_back(k);
  }
  keys.emplace_back([&] { shown = table_dates(); });
  // Leave the table, then the report menu (the fourth letter R: Reports Menu) for December 2026.
  for (const char* k :
       {"Esc", "r", "Enter", "12/01/26", "12/31/26", "Enter", "Ctrl-Esc", "Esc", "Esc"}) {
    keys.emplace_back(k);
  }
  run_expense(keys);

  EXPECT_EQ(shown, "12/30/98 12/31/99 12/22/26");
  EXPECT_TRUE(terminal_.beeps().empty());
  ASSERT_EQ(printer_.jobs().size(), 1u);
  const std::string& report = printer_.jobs()[0];
  using namespace reports_test::by_account;
  EXPECT_NE(report.find(header("12/01/26", "12/31/26", 1)), std::string::npos) << report;
  EXPECT_NE(report.find(detail("12/22/26", "01", "00003", "Hotel", "    12.50")), std::string::npos)
      << report;
  EXPECT_EQ(report.find("Dinner"), std::string::npos) << "the period is December 2026 only";

  Outcome csv = tool({"export", "transactions"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "date,type,account,reference,amount,description\n"
            "1998-12-30,1,200,1,5.00,Taxi\n"
            "1999-12-31,1,200,2,7.50,Dinner\n"
            "2026-12-22,1,200,3,12.50,Hotel\n");
  Outcome journal = tool({"export", "transactions", "--format", "journal", "-o", "b.journal"});
  ASSERT_EQ(journal.status, 0) << journal.err;
  EXPECT_NE(read_file("b.journal").find("2026-12-22 (3) Hotel"), std::string::npos);
  // An accounting tool finds the expense in December 2026.
  ASSERT_EQ(std::system("command -v hledger >/dev/null"), 0)
      << "hledger is missing: `make deps` installs it";
  EXPECT_EQ(output_of("hledger -f b.journal balance Expenses --flat -N -O csv"
                      " -b 2026-12-01 -e 2027-01-01"),
            "\"account\",\"balance\"\n\"expenses:00200 Travel\",\"$12.50\"\n");
  EXPECT_EQ(tool({"check"}).out, "the books are sound\n");
}

TEST_F(BooksForToday, TheDefaultRefusesTheDateAsBefore) {
  some_books();
  const std::string before = dump_books();
  std::string date_field;
  std::vector<testing_support::Step> keys = to_the_date("12/22/26");
  keys.emplace_back([&] { date_field = row_text(11, 25, 8); });
  for (const char* k : {"Ctrl-Esc", "Esc", "Esc", "Esc"}) keys.emplace_back(k);
  run_expense(keys);
  // The form's date field (window row 6, column 25) still holds the date, which is 1926.
  EXPECT_EQ(date_field, "12/22/26");
  EXPECT_EQ(terminal_.beeps().size(), 1u) << "a bare beep, as for any date outside 1989 ... 1999";
  EXPECT_EQ(dump_books(), before);
}

}  // namespace
}  // namespace tool_test
