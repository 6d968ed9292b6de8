// Printers that fail, with the real program in a real terminal: a command that does not end, a
// FIFO that no program reads, a command that fails with a message on its standard error, and a
// printout on a full disk. The screen answers within a few seconds with the device-error box,
// Ignore is asked once for the whole report, the notice after it says that the report was not
// printed whole, and a command left to end on its own is reaped (no zombie).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/reports/expense_fixture.h"
#include "tests/support/tmpfs_disk.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Longer than the program's patience with a printer.
constexpr seconds kBoxWait(15);

// The states of the processes whose parent is pid ('Z' a zombie), from /proc.
std::vector<std::pair<int, char>> children_of(int pid) {
  std::vector<std::pair<int, char>> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and the read: its stat then reads as nothing (the
    // stream's read fails with ESRCH, which an istreambuf_iterator throws as an exception).
    std::string stat;
    const int fd = ::open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[512];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
      stat.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == pid) out.emplace_back(std::stoi(name), state);
  }
  return out;
}

// The books in dir: one account and `count` transactions in March 1991.
void make_books(const std::string& dir, int count) {
  const auto old = fs::current_path();
  fs::current_path(dir);
  for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) runtime::create(*f);
  runtime::clear(ACC::FILE);
  ACC::ACCT_NUMBER.set_scaled(110);
  ACC::ACCT_DESC = "Travel";
  runtime::add(ACC::FILE);
  for (int i = 1; i <= count; ++i) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(reports_test::day(3, 1 + i % 28));
    TRA::TYPE.set_scaled(1);
    TRA::REFERENCE.set_scaled(i);
    TRA::ACCOUNT.set_scaled(110);
    TRA::AMOUNT.set_scaled(100 * i);
    TRA::DESC = "Taxi to the station";
    runtime::add(TRA::FILE);
  }
  const int code = runtime::errorcode();
  runtime::close_all_files();
  fs::current_path(old);
  ASSERT_EQ(code, 0) << runtime::last_error_detail();
}

class PrinterE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // Starts the program with the printer and prints the detailed report of March 1991.
  void print_report(const std::string& printer) {
    ASSERT_TRUE(tmux_.start({EXPENSE_BINARY, "--printer", printer}));
    ASSERT_TRUE(tmux_.wait_for("Please press ENTER to continue")) << tmux_.capture();
    tmux_.send_keys({"Enter"});
    ASSERT_TRUE(tmux_.wait_for("M A I N    M E N U")) << tmux_.capture();
    tmux_.send_keys({"r"});
    tmux_.send_keys({"Enter"});
    ASSERT_TRUE(tmux_.wait_for("REPORT MENU")) << tmux_.capture();
    tmux_.send_text("03/01/91");
    tmux_.send_text("03/31/91");
    ASSERT_TRUE(tmux_.wait_for("Ending Date:     3/31/91")) << tmux_.capture();
    tmux_.send_keys({"Enter"});  // "Detailed Expense Report"
  }

  // Ignore in the box, then the notice, which a key closes; the report menu is there again.
  void ignore_and_go_on() {
    tmux_.send_keys({"i"});
    ASSERT_TRUE(tmux_.wait_for("The report was not printed whole.")) << tmux_.capture();
    EXPECT_EQ(tmux_.capture().find("Device Error"), std::string::npos) << "asked again:\n"
                                                                       << tmux_.capture();
    tmux_.send_keys({"Enter"});
    ASSERT_TRUE(tmux_.wait_for("Beginning Date:  3/01/91")) << tmux_.capture();
    EXPECT_EQ(tmux_.capture().find("not printed whole"), std::string::npos) << tmux_.capture();
  }

  // Leaves the program from the report menu; it ends with status 0.
  void leave() {
    tmux_.send_keys({"C-q"});
    ASSERT_TRUE(tmux_.wait_for("Enter Expenses")) << tmux_.capture();
    tmux_.send_keys({"Escape"});
    ASSERT_TRUE(tmux_.wait_for("Please press ENTER to continue")) << tmux_.capture();
    tmux_.send_keys({"Escape"});
    EXPECT_EQ(tmux_.wait_exit(), 0);
  }

  TmuxHarness tmux_;
};

// The command takes the report and then sleeps: the end of the job waits no longer than the
// patience, the box names the cause, and after Ignore the screen answers at once. The command
// still runs; when it ends it is reaped.
TEST_F(PrinterE2e, ACommandThatDoesNotEndShowsTheBoxAndIsReapedLater) {
  make_books(tmux_.scratch_dir(), 3);
  print_report("|sleep 60");
  ASSERT_TRUE(tmux_.wait_for("Device Error", kBoxWait)) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("Cause:  COMMAND DID NOT END"), std::string::npos)
      << tmux_.capture();
  ignore_and_go_on();
  const int pid = tmux_.program_pid();
  ASSERT_GT(pid, 0);
  const auto running = children_of(pid);
  ASSERT_FALSE(running.empty()) << "the command was not left to end on its own";
  for (const auto& [child, state] : running) ::kill(child, SIGKILL);
  bool reaped = false;
  for (int i = 0; i < 250 && !reaped; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reaped = children_of(pid).empty();
  }
  EXPECT_TRUE(reaped) << "a zombie is left: " << children_of(pid).size();
  leave();
}

// A FIFO with no reader is refused at once; Retry once a program reads it prints the report
// whole.
TEST_F(PrinterE2e, AFifoWithoutAReaderIsRefusedAndRetriedWhenOneReads) {
  make_books(tmux_.scratch_dir(), 3);
  const std::string fifo = tmux_.scratch_dir() + "/printer.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  print_report(fifo);
  ASSERT_TRUE(tmux_.wait_for("Device Error")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("Cause:  DEVICE NOT READY"), std::string::npos) << tmux_.capture();
  // The reader is there before Retry: opened without waiting for a writer, it reads until
  // the program has written the report and closed the FIFO.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string received;
  std::thread reader([&] {
    const auto until = std::chrono::steady_clock::now() + kBoxWait;
    char buf[4096];
    while (std::chrono::steady_clock::now() < until) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        received.append(buf, static_cast<size_t>(n));
      } else if (n == 0 && !received.empty()) {
        break;  // the program closed it after the report
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no writer or no byte yet
      }
    }
    ::close(fd);
  });
  tmux_.send_keys({"r"});
  const bool box_closed = tmux_.wait_for("Beginning Date:  3/01/91");
  reader.join();
  ASSERT_TRUE(box_closed) << tmux_.capture();
  EXPECT_EQ(tmux_.capture().find("Device Error"), std::string::npos) << tmux_.capture();
  EXPECT_NE(received.find("Taxi to the station"), std::string::npos) << received;
  EXPECT_EQ(reports_test::count_lf(received), 66);  // one page, whole
  leave();
}

// A stand-in for a print command without its print server: its first error line is in the box,
// wrapped to fit it.
TEST_F(PrinterE2e, ACommandsErrorLineIsShownInTheBox) {
  make_books(tmux_.scratch_dir(), 3);
  const std::string script = tmux_.scratch_dir() + "/lp";
  std::ofstream(script) << "echo 'lp: Error - The scheduler is not responding, no default "
                           "destination available.' >&2\nexit 1\n";
  print_report("|sh " + script);
  ASSERT_TRUE(tmux_.wait_for("Device Error", kBoxWait)) << tmux_.capture();
  const std::string screen = tmux_.capture();
  EXPECT_NE(screen.find("Cause:  COMMAND FAILED (EXIT 1): lp: Error - The  ║"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("        scheduler is not responding, no default   ║"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("        destination available.                    ║"), std::string::npos)
      << screen;
  // Every line of the box within its frame.
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    const size_t left = line.find("║");
    if (left == std::string::npos) continue;
    EXPECT_NE(line.find("║", left + 1), std::string::npos) << "out of the frame: " << line;
  }
  ignore_and_go_on();
  leave();
}

// The printout on a full disk, a report of several pages: one question, however many writes
// fail after it.
TEST_F(PrinterE2e, IgnoreOnAFullDiskIsAskedOnce) {
  testing_support::TmpfsDisk disk(256);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  make_books(tmux_.scratch_dir(), 250);
  ASSERT_TRUE(disk.fill());
  print_report(disk.path() + "/PRINTOUT.TXT");
  ASSERT_TRUE(tmux_.wait_for("Device Error")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("Cause:  DISK FULL"), std::string::npos) << tmux_.capture();
  ignore_and_go_on();
  leave();
}

}  // namespace
}  // namespace e2e
