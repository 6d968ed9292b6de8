// The present style through the real program in tmux: how it is chosen (--style, the user's
// settings file, --style over the file) and refused (a style neither present nor legacy, status
// 2 before the screen is taken over), and, screen by screen, what it changes beside the legacy
// style, which keeps every key as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_books.h"
#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Books in dir that keep the window 1950, with account 100 "Office", 200 "Travel", type 2
// "Check", 1 "Cash", and the transactions given.
void make_books(const std::string& dir, const std::vector<Expense>& expenses = {}) {
  make_books_of(dir, "Check", expenses);
}

// Line n (1-based) of the pane.
std::string line(const TmuxHarness& tmux, int n) {
  const std::string all = tmux.capture();
  size_t at = 0;
  for (int i = 1; i < n && at != std::string::npos; ++i) {
    at = all.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  return all.substr(at, all.find('\n', at) - at);
}

// Starts the program on books in a style and goes to the list of transactions.
void open_transactions(TmuxHarness& tmux, const char* style, const std::vector<Expense>& books) {
  make_books(tmux.scratch_dir(), books);
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", style}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("to Delete")) << tmux.capture();
}

const std::vector<Expense> kMonth = {
    {2026, 4, 2, 2, 100, 1, 18900, "Staples"},
    {2026, 4, 9, 1, 200, 2, 41250, "Hilton Chicago"},
    {2026, 4, 14, 2, 100, 3, 123456, "Office Depot"},
};

// Waits until the text is gone from the screen, at most a few seconds.
bool wait_gone(const TmuxHarness& tmux, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    if (tmux.capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Starts the program on the books in a style and opens the form of a new transaction from the
// list of transactions (Ins on the empty list would be offered at once: the form opens by itself).
void open_new_transaction(TmuxHarness& tmux, const char* style) {
  make_books(tmux.scratch_dir());
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", style}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
}

// The screen rows (0-based, as tmux counts) of the form's date and type fields.
constexpr const char* kDateRow = "10";
constexpr const char* kTypeRow = "12";

void write_settings(const TmuxHarness& tmux, const std::string& text) {
  const fs::path dir = fs::path(tmux.scratch_dir()) / ".config/vnx-expense";
  fs::create_directories(dir);
  std::ofstream(dir / "settings") << text;
}

TEST(PresentStyleE2e, AStyleThatIsNeitherIsRefusedBeforeTheScreen) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  {
    TmuxHarness tmux;
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", "modern"}));
    EXPECT_EQ(tmux.wait_exit(), 2);
    EXPECT_NE(tmux.capture().find("--style takes present or legacy, not \"modern\""),
              std::string::npos)
        << tmux.capture();
  }
  {
    TmuxHarness tmux;
    write_settings(tmux, "style fancy\n");
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY}));
    EXPECT_EQ(tmux.wait_exit(), 2);
    EXPECT_NE(tmux.capture().find("or legacy, not \"fancy\""), std::string::npos) << tmux.capture();
  }
  {
    // --style overrides the file, which is then not read.
    TmuxHarness tmux;
    write_settings(tmux, "style fancy\n");
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", "legacy"}));
    EXPECT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
    tmux.send_keys({"Escape"});
    EXPECT_EQ(tmux.wait_exit(), 0);
  }
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The style of the user's settings file, as expense-tool config --user writes it, is the style
// of every run; --style overrides it for one.
TEST(PresentStyleE2e, TheUsersSettingChoosesTheStyleAndTheSwitchOverridesIt) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* given : {"", "legacy"}) {
    SCOPED_TRACE(given);
    TmuxHarness tmux;
    const std::string config = tmux.scratch_dir() + "/.config";
    const std::string command = "XDG_CONFIG_HOME='" + config + "' " + EXPENSE_TOOL_BINARY +
                                " config --user style present >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(file_text(config + "/vnx-expense/settings"), "style present\n");
    make_books(tmux.scratch_dir(), kMonth);
    std::vector<std::string> argv = {EXPENSE_BINARY};
    if (*given != '\0') argv.insert(argv.end(), {"--style", given});
    ASSERT_TRUE(tmux.start(argv));
    ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("to Delete")) << tmux.capture();
    // The wide table names its columns; the legacy one has none.
    EXPECT_EQ(tmux.capture().find("Description/Payee") != std::string::npos, *given == '\0')
        << tmux.capture();
    tmux.send_keys({"Escape", "Escape", "Escape"});
    EXPECT_EQ(tmux.wait_exit(), 0);
  }
}

// The list of transactions shows what each holds: in the present style the account and the payee
// beside the date, type, reference and amount; the legacy table shows the four it always had.
TEST(PresentStyleE2e, TheWiderTableShowsAccountAndPayee) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  {
    TmuxHarness tmux;
    open_transactions(tmux, "present", kMonth);
    ASSERT_TRUE(tmux.wait_for("Hilton Chicago")) << tmux.capture();
    EXPECT_EQ(line(tmux, 10), "║  Date     Type Acct   Ref.      Amount  Description/Payee" +
                                  std::string(20, ' ') + "║");
    EXPECT_EQ(line(tmux, 12), "║   4/09/26  01  00200  00002     412.50  Hilton Chicago" +
                                  std::string(23, ' ') + "║");
    EXPECT_NE(line(tmux, 22).find("F3 to Find"), std::string::npos) << tmux.capture();
  }
  {
    TmuxHarness tmux;
    open_transactions(tmux, "legacy", kMonth);
    ASSERT_TRUE(tmux.wait_for("412.50")) << tmux.capture();
    EXPECT_EQ(tmux.capture().find("Hilton"), std::string::npos) << tmux.capture();
    EXPECT_NE(line(tmux, 12).find(" 4/09/26   01   00002      412.50 "), std::string::npos)
        << tmux.capture();
  }
}

// Today as the date picture shows it (" 1/04/27"), from the computer's clock as the program
// reads it.
std::string today_shown() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%2d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100);
  return text;
}

// The form that remembers: Ins starts on today's date, F4 on it fills a new expense from a
// payee's latest one (the cursor on the amount), F5 copies the transaction under the bar.
TEST(PresentStyleE2e, InsStartsTodayF4FillsFromAPayeeF5Copies) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  open_transactions(tmux, "present", kMonth);
  const std::string today = today_shown();
  tmux.send_keys({"IC"});
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Date:               " + today)) << tmux.capture();
  tmux.send_keys({"F4"});
  ASSERT_TRUE(tmux.wait_for("Recent Payees")) << tmux.capture();
  tmux.send_keys({"Down", "Enter"});  // the second latest: Hilton Chicago
  ASSERT_TRUE(wait_gone(tmux, "Recent Payees")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Description/Payee:  Hilton Chicago")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Expense Account:    00200  Travel")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_display("#{cursor_y}", "18")) << "the cursor is not on the amount";
  tmux.send_keys({"Enter", "Enter"});  // the amount as it is, the payee: saved
  ASSERT_TRUE(tmux.wait_for("to Delete")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for(today + "  01  00200  00000     412.50  Hilton Chicago"))
      << tmux.capture();

  tmux.send_keys({"Home", "F5"});  // a copy of Staples, dated today
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Description/Payee:  Staples")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Date:               " + today)) << tmux.capture();
  tmux.send_keys({"C-s"});  // Ctrl-Enter: every field checked, the copy saved
  ASSERT_TRUE(tmux.wait_for("to Delete")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for(today + "  02  00100  00001     189.00  Staples")) << tmux.capture();
  tmux.send_keys({"Escape", "Escape", "Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);
}

// The screen row (1-based) the table's bar is on: the row of the table whose first cell is
// blue on black; 0 when none is.
int bar_row(const TmuxHarness& tmux) {
  const auto cells = tmux.capture_cells();
  for (int row = 11; row <= 20 && row <= static_cast<int>(cells.size()); ++row) {
    const auto& line = cells[static_cast<size_t>(row - 1)];
    if (line.size() > 4 && line[4].bg == 0) return row;
  }
  return 0;
}

bool wait_bar(const TmuxHarness& tmux, int row) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    if (bar_row(tmux) == row) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// F3 finds by payee, by amount and by the account's name, round from the bar, and says when
// nothing holds the text; in the legacy style F3 is a key the table does not know.
TEST(PresentStyleE2e, F3FindsByPayeeAmountAndAccount) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  open_transactions(tmux, "present", kMonth);
  ASSERT_TRUE(wait_bar(tmux, 11)) << tmux.capture();
  tmux.send_keys({"F3"});
  ASSERT_TRUE(tmux.wait_for("Find:")) << tmux.capture();
  tmux.send_text("hilton");
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_for("\"hilton\" found: F3 finds the next")) << tmux.capture();
  EXPECT_TRUE(wait_bar(tmux, 12)) << tmux.capture();
  tmux.send_keys({"F3"});  // the only one: round to itself
  EXPECT_TRUE(tmux.wait_for("\"hilton\" found from the top")) << tmux.capture();
  EXPECT_TRUE(wait_bar(tmux, 12));

  tmux.send_keys({"Up", "Down", "F3"});  // another key between: F3 asks again
  ASSERT_TRUE(tmux.wait_for("Find: hilton")) << tmux.capture();
  tmux.send_text("189.00");  // typing replaces the text offered
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_for("\"189.00\" found from the top")) << tmux.capture();
  EXPECT_TRUE(wait_bar(tmux, 11)) << tmux.capture();

  tmux.send_keys({"Down", "Up", "F3"});
  ASSERT_TRUE(tmux.wait_for("Find: 189.00")) << tmux.capture();
  tmux.send_text("TRAVEL");  // the name of account 200
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_for("\"TRAVEL\" found")) << tmux.capture();
  EXPECT_TRUE(wait_bar(tmux, 12)) << tmux.capture();

  tmux.send_keys({"Down", "F3"});
  ASSERT_TRUE(tmux.wait_for("Find:")) << tmux.capture();
  tmux.send_text("Marriott");
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_for("\"Marriott\" is in no record")) << tmux.capture();
  EXPECT_TRUE(wait_bar(tmux, 13)) << tmux.capture();
  tmux.send_keys({"Escape", "Escape", "Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);
}

TEST(PresentStyleE2e, TheLegacyTableDoesNotKnowF3) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  open_transactions(tmux, "legacy", kMonth);
  tmux.send_keys({"F3"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux.capture().find("Find:"), std::string::npos) << tmux.capture();
  tmux.send_keys({"Escape", "Escape", "Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);
}

// Del on an account that transactions use: the present style says how many and refuses; the
// legacy style asks "Press Enter to Delete" and deletes it, as it always did.
TEST(PresentStyleE2e, AnAccountInUseIsNotDeleted) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* style : {"present", "legacy"}) {
    SCOPED_TRACE(style);
    const bool present = std::string(style) == "present";
    TmuxHarness tmux;
    make_books(tmux.scratch_dir(), kMonth);
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", style}));
    ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
    tmux.send_keys({"f", "Enter"});
    ASSERT_TRUE(tmux.wait_for("FILE MAINTENANCE MENU")) << tmux.capture();
    tmux.send_keys({"Enter"});  // Expense Accounts, the bar on 100 Office
    ASSERT_TRUE(tmux.wait_for("00100   Office")) << tmux.capture();
    tmux.send_keys({"DC"});  // Del
    if (present) {
      ASSERT_TRUE(tmux.wait_for("Used by 2 transactions")) << tmux.capture();
      tmux.send_keys({"Enter"});
      EXPECT_TRUE(tmux.wait_for("used by 2: change or purge them first")) << tmux.capture();
      tmux.send_keys({"Escape"});
      ASSERT_TRUE(wait_gone(tmux, "change or purge")) << tmux.capture();
      EXPECT_TRUE(tmux.wait_for("00100   Office")) << tmux.capture();
    } else {
      ASSERT_TRUE(tmux.wait_for("Press Enter to Delete")) << tmux.capture();
      tmux.send_keys({"Enter"});
      ASSERT_TRUE(wait_gone(tmux, "00100   Office")) << tmux.capture();
      EXPECT_TRUE(tmux.wait_for("00200   Travel")) << tmux.capture();
    }
    tmux.send_keys({"Escape", "Escape", "Escape", "Escape"});
    EXPECT_EQ(tmux.wait_exit(), 0);
  }
}

// Printing says where it went: after the detailed report of April 2026 the present style's
// report menu names the destination and the pages, for a file and for a command; the legacy
// style says nothing, and the bytes printed are the same in both.
TEST(PresentStyleE2e, PrintingSaysWhereItWent) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  std::string printed[2];
  for (const char* style : {"legacy", "present"}) {
    SCOPED_TRACE(style);
    const bool present = std::string(style) == "present";
    for (const char* printer : {"PRINTOUT.TXT", "|cat > piped.txt"}) {
      SCOPED_TRACE(printer);
      TmuxHarness tmux;
      make_books(tmux.scratch_dir(), kMonth);
      ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", style, "--printer", printer}));
      ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
      tmux.send_keys({"Enter"});
      ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
      tmux.send_keys({"r", "Enter"});
      ASSERT_TRUE(tmux.wait_for("REPORT MENU")) << tmux.capture();
      tmux.send_text("4/01/26");
      tmux.send_keys({"Enter"});
      tmux.send_text("4/30/26");
      tmux.send_keys({"Enter", "Enter"});  // the detailed report
      const std::string said = std::string("1 page to ") + printer;
      if (present) {
        EXPECT_TRUE(tmux.wait_for(said)) << tmux.capture();
        tmux.send_keys({"Down"});
        EXPECT_TRUE(wait_gone(tmux, said)) << "the next key takes the line away";
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(tmux.capture().find("page to"), std::string::npos) << tmux.capture();
      }
      tmux.send_keys({"C-q", "Escape", "Escape"});
      EXPECT_EQ(tmux.wait_exit(), 0);
      const std::string file =
          tmux.scratch_dir() + (printer[0] == '|' ? "/piped.txt" : "/PRINTOUT.TXT");
      const std::string bytes = file_text(file);
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 66);
      if (printer[0] != '|') printed[present ? 1 : 0] = bytes;
    }
  }
  EXPECT_FALSE(printed[0].empty());
  EXPECT_EQ(printed[0], printed[1]) << "the printed bytes differ between the styles";
}

// Typing at today's pace: a date typed in full waits for Enter, and each refusal says why on
// the message line until the next key.
TEST(PresentStyleE2e, FieldsWaitForEnterAndRefusalsSayWhy) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  open_new_transaction(tmux, "present");
  tmux.send_text("12/04/26");
  ASSERT_TRUE(tmux.wait_for("12/04/26")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_display("#{cursor_y}", kDateRow)) << "the date moved on by itself";
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_display("#{cursor_y}", kTypeRow)) << tmux.capture();
  tmux.send_keys({"Up"});  // back to the date
  ASSERT_TRUE(tmux.wait_display("#{cursor_y}", kDateRow)) << tmux.capture();

  const std::string no_day = "not a day of the calendar: mm/dd/yy";
  for (const char* date : {"13/40/26", "02/30/26"}) {
    SCOPED_TRACE(date);
    tmux.send_keys({"C-Home"});
    ASSERT_TRUE(wait_gone(tmux, no_day)) << tmux.capture();  // a key takes the note away
    tmux.send_text(date);
    tmux.send_keys({"Enter"});
    EXPECT_TRUE(tmux.wait_for(no_day)) << tmux.capture();
    EXPECT_TRUE(tmux.wait_display("#{cursor_y}", kDateRow));
  }
  // A date outside the window, typed with its year in full, is refused by the window.
  const std::string window = "01/01/1950 to 12/31/2049; mm/dd/yy";
  tmux.send_keys({"C-Home"});
  tmux.send_text("1/1/2050");
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_for(window)) << tmux.capture();
  // The year in full: the field shows its end as it is typed, and then the date as stored.
  tmux.send_keys({"C-Home"});
  tmux.send_text("12/04/2026");
  ASSERT_TRUE(tmux.wait_for("/04/2026")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_display("#{cursor_y}", kTypeRow)) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Date:               12/04/26 ")) << tmux.capture();
  EXPECT_TRUE(wait_gone(tmux, window)) << tmux.capture();
  tmux.send_text("7");
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_for("no type 7: Enter opens the list")) << tmux.capture();
  tmux.send_keys({"C-Home"});
  tmux.send_text("2");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Check")) << tmux.capture();
  tmux.send_text("999");
  tmux.send_keys({"Enter"});
  EXPECT_TRUE(tmux.wait_for("no account 999: Enter opens the list")) << tmux.capture();
  tmux.send_keys({"Enter"});  // again: the list
  ASSERT_TRUE(tmux.wait_for("Expense Accounts")) << tmux.capture();
  tmux.send_keys({"Enter"});  // chooses the last account, the one before 999
  ASSERT_TRUE(wait_gone(tmux, "Expense Accounts")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for("Travel")) << tmux.capture();
  tmux.send_text("9");  // the reference
  tmux.send_keys({"Enter"});
  tmux.send_text("123456");  // the sixth digit is refused as it is typed
  EXPECT_TRUE(tmux.wait_for("from -99,999.99 to 99,999.99")) << tmux.capture();
  tmux.send_keys({"Enter"});
  // A character the PC set lacks, typed in the payee, is named.
  tmux.send_text("Price 5\u20ac");
  EXPECT_TRUE(tmux.wait_for("not in the PC character set: type EUR"))
      << tmux.capture();
  tmux.send_keys({"C-q", "Escape", "Escape", "Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);
}

// The same first keys in the legacy style: the date completes at its eighth character (the
// cursor is on the type at once), and a refusal is a beep alone.
TEST(PresentStyleE2e, TheLegacyStyleKeepsCompletionAndTheBareBeep) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  open_new_transaction(tmux, "legacy");
  tmux.send_text("12/04/26");
  EXPECT_TRUE(tmux.wait_display("#{cursor_y}", kTypeRow)) << tmux.capture();
  tmux.send_keys({"Up"});
  ASSERT_TRUE(tmux.wait_display("#{cursor_y}", kDateRow)) << tmux.capture();
  tmux.send_text("13/40/26");
  tmux.send_keys({"Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux.capture().find("mm/dd/yy"), std::string::npos) << tmux.capture();
  EXPECT_TRUE(tmux.wait_display("#{cursor_y}", kDateRow));
  tmux.send_keys({"C-q", "Escape", "Escape", "Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);
}

}  // namespace
}  // namespace e2e
