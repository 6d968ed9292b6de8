// The detailed expense report printed by the real program in a real terminal: the data files are
// made beforehand in the program's directory, the user walks to the report menu, enters the
// period, chooses the detailed report with the printer sent to a file, and leaves the program.
// The file then holds exactly the report, its bytes written here from the report's layout.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/reports/expense_fixture.h"

namespace e2e {
namespace {

using namespace reports_test;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls the file until it holds `size` bytes or more, at most a few seconds.
bool wait_size(const std::string& path, uintmax_t size) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::error_code ec;
  while (std::chrono::steady_clock::now() < until) {
    if (std::filesystem::file_size(path, ec) >= size && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The books in dir: two accounts and five transactions, one of them after the period.
void make_books(const std::string& dir) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) runtime::create(*f);
  const struct {
    int64_t number;
    const char* desc;
  } kAccounts[] = {{110, "Travel"}, {220, "Office supplies"}};
  for (const auto& a : kAccounts) {
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER.set_scaled(a.number);
    ACC::ACCT_DESC = a.desc;
    runtime::add(ACC::FILE);
  }
  const Transaction kTransactions[] = {
      {day(3, 5), 2, 31, 220, 4599, "Paper and toner"},
      {day(3, 1), 1, 7, 110, 123450, "Train to Leeds"},
      {day(4, 2), 1, 8, 110, 9900, "After the period"},
      {day(3, 31), 3, 12, 110, 250, "Parking"},
      {day(3, 20), 2, 40, 330, 1000, "No such account"},
  };
  for (const Transaction& t : kTransactions) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(t.date);
    TRA::TYPE.set_scaled(t.type);
    TRA::REFERENCE.set_scaled(t.reference);
    TRA::ACCOUNT.set_scaled(t.account);
    TRA::AMOUNT.set_scaled(t.cents);
    TRA::DESC = t.desc;
    runtime::add(TRA::FILE);
  }
  const int code = runtime::errorcode();
  runtime::close_all_files();
  std::filesystem::current_path(old);
  ASSERT_EQ(code, 0) << runtime::last_error_detail();
}

TEST(ReportE2e, PrintsTheDetailedReportOfThePeriodToTheFile) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  make_books(tmux.scratch_dir());
  const std::string printout = tmux.scratch_dir() + "/REPORT.TXT";
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--printer", printout}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER to continue")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"r"});
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("REPORT MENU")) << tmux.capture();
  tmux.send_text("03/01/91");
  tmux.send_text("03/31/91");
  ASSERT_TRUE(tmux.wait_for("Ending Date:     3/31/91")) << tmux.capture();
  tmux.send_keys({"Enter"});  // "Detailed Expense Report"

  using namespace by_account;
  const std::string expected = report({
      header(" 3/01/91", " 3/31/91", 1),
      heading("00110", "Travel"),
      detail(" 3/01/91", "01", "00007", "Train to Leeds", " 1,234.50"),
      detail(" 3/31/91", "03", "00012", "Parking", "     2.50"),
      total(" 1,237.00"),
      heading("00220", "Office supplies"),
      detail(" 3/05/91", "02", "00031", "Paper and toner", "    45.99"),
      total("    45.99"),
      heading("00330", ""),
      detail(" 3/20/91", "02", "00040", "No such account", "    10.00"),
      total("    10.00"),
      grand(" 1,292.99"),
      footer(55 - (3 + 4 + 3 * 3 + 3)),
  });
  ASSERT_TRUE(wait_size(printout, expected.size())) << tmux.capture();
  // The report menu is still there, the dates as entered.
  EXPECT_TRUE(tmux.wait_for("Beginning Date:  3/01/91")) << tmux.capture();
  tmux.send_keys({"C-q"});  // Ctrl-Esc: back to the main menu
  ASSERT_TRUE(tmux.wait_for("Enter Expenses")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("Please press ENTER to continue")) << tmux.capture();
  tmux.send_keys({"Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);
  EXPECT_EQ(read_file(printout), expected);
}

}  // namespace
}  // namespace e2e
