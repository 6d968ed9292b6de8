// Printers that do not take the bytes never hold the program: a FIFO that no program reads is
// refused at once, a FIFO or a command that stops reading fails the write after the patience
// (its retry waits again and sends only what had not gone out), a command that does not end
// fails the end, and a command given up is reaped whenever it ends, leaving no zombie. The
// patience is short here; the program's own is a few seconds.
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

#include "runtime/print/destinations.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kShort(200);

struct Child {
  int pid;
  char state;  // 'Z' for a zombie
};

// The processes whose parent is this test, read from /proc.
std::vector<Child> children() {
  std::vector<Child> out;
  const std::string me = std::to_string(::getpid());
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
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
      stat.append(buf, static_cast<size_t>(n));
    ::close(fd);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    std::string ppid;
    rest >> state >> ppid;
    if (ppid == me) out.push_back({std::stoi(name), state});
  }
  return out;
}

// Kills every child and polls until none is left, at most a few seconds: a child that was never
// waited for stays as a zombie and is still there.
bool children_killed_and_reaped() {
  for (const Child& c : children()) ::kill(c.pid, SIGKILL);
  for (int i = 0; i < 250; ++i) {
    if (children().empty()) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

class PrinterWaitsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/printer_waits.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(children().empty()) << "a child of an earlier test is still there";
  }
  void TearDown() override {
    EXPECT_TRUE(children_killed_and_reaped());
    fs::remove_all(dir_);
  }
  std::string fifo() {
    const std::string path = (dir_ / "printer.fifo").string();
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  fs::path dir_;
  std::string cause_;
};

TEST_F(PrinterWaitsTest, AFifoThatNobodyReadsIsRefusedAtOnce) {
  FilePrinter printer(fifo(), true, kShort);
  EXPECT_FALSE(printer.begin_job(&cause_));
  EXPECT_EQ(cause_, "DEVICE NOT READY");
}

// A reader that holds the FIFO open but reads only later: the write fails after the patience,
// each retry waits again, and once the reader reads, the bytes arrive exactly once.
TEST_F(PrinterWaitsTest, AFifoThatStopsReadingFailsTheWriteAndTheRetrySendsTheRest) {
  const std::string path = fifo();
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  FilePrinter printer(path, true, kShort);
  ASSERT_TRUE(printer.begin_job(&cause_));
  std::string report;
  for (int i = 0; report.size() < (1u << 20); ++i) report += "line " + std::to_string(i) + "\r\n";
  EXPECT_FALSE(printer.write(report, &cause_));
  EXPECT_EQ(cause_, "PRINTER NOT TAKING DATA");
  EXPECT_TRUE(printer.waited_in_vain());
  EXPECT_FALSE(printer.write(report, &cause_));  // Retry: waits again

  std::string received;
  std::thread drain([&] {
    ::fcntl(reader, F_SETFL, 0);  // from now on the reader waits for bytes
    char buf[65536];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) received.append(buf, n);
  });
  bool sent = false;
  for (int retry = 0; retry < 50 && !sent; ++retry) sent = printer.write(report, &cause_);
  EXPECT_TRUE(sent) << cause_;
  EXPECT_FALSE(printer.waited_in_vain());
  EXPECT_TRUE(printer.end_job(&cause_)) << cause_;
  drain.join();
  ::close(reader);
  EXPECT_EQ(received.size(), report.size());
  EXPECT_TRUE(received == report) << "bytes lost or sent twice";
}

TEST_F(PrinterWaitsTest, ACommandThatDoesNotReadFailsTheWrite) {
  CommandPrinter printer("exec sleep 30", kShort);
  ASSERT_TRUE(printer.begin_job(&cause_));
  const std::string big(1 << 20, 'x');  // more than the pipe holds
  EXPECT_FALSE(printer.write(big, &cause_));
  EXPECT_EQ(cause_, "PRINTER NOT TAKING DATA");
  EXPECT_FALSE(printer.write(big, &cause_));  // Retry: waits again
  EXPECT_EQ(cause_, "PRINTER NOT TAKING DATA");
  EXPECT_TRUE(printer.waited_in_vain());
  printer.cancel_job();  // Ignore
  EXPECT_TRUE(printer.begin_job(&cause_));
  EXPECT_FALSE(printer.waited_in_vain()) << "a new job";
  printer.cancel_job();
}

// A failure that cost no wait is no wait that ran out: a command that stopped reading, a
// missing command, a file that cannot be written.
TEST_F(PrinterWaitsTest, OnlyAWaitThatRanOutCountsAsOne) {
  CommandPrinter ended("exit 3", kShort);
  ASSERT_TRUE(ended.begin_job(&cause_));
  const std::string big(1 << 20, 'x');
  EXPECT_FALSE(ended.write(big, &cause_));
  EXPECT_EQ(cause_, "COMMAND FAILED (EXIT 3)");
  EXPECT_FALSE(ended.waited_in_vain());
  ended.cancel_job();

  FilePrinter missing((dir_ / "no" / "such" / "dir").string(), true, kShort);
  EXPECT_FALSE(missing.begin_job(&cause_));
  EXPECT_FALSE(missing.waited_in_vain());
}

// A command that takes the bytes late: the retries send the rest, and it gets them once.
TEST_F(PrinterWaitsTest, ACommandThatReadsLateGetsEveryByteOnce) {
  const std::string out = (dir_ / "out.txt").string();
  CommandPrinter printer("sleep 1; cat > '" + out + "'", kShort);
  ASSERT_TRUE(printer.begin_job(&cause_));
  std::string report;
  for (int i = 0; report.size() < (1u << 20); ++i) report += std::to_string(i) + "\r\n";
  int refused = 0;
  while (!printer.write(report, &cause_) && refused < 100) {
    EXPECT_EQ(cause_, "PRINTER NOT TAKING DATA");
    ++refused;
  }
  EXPECT_GT(refused, 0) << "the command read at once: nothing was retried";
  ASSERT_TRUE(printer.end_job(&cause_)) << cause_;
  std::ifstream in(out, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got.size(), report.size());
  EXPECT_TRUE(got == report) << "bytes lost or sent twice";
}

// A command that took every byte but does not end: the end fails after the patience, a retry
// waits again, and the job given up leaves the command to end on its own. It is reaped then:
// no zombie is left behind.
TEST_F(PrinterWaitsTest, ACommandThatDoesNotEndFailsTheEndAndIsReapedLater) {
  CommandPrinter printer("echo 'waiting for the spooler' >&2; exec sleep 30", kShort);
  ASSERT_TRUE(printer.begin_job(&cause_));
  ASSERT_TRUE(printer.write("a short report\r\n", &cause_));
  EXPECT_FALSE(printer.end_job(&cause_));
  EXPECT_EQ(cause_, "COMMAND DID NOT END: waiting for the spooler");
  EXPECT_TRUE(printer.waited_in_vain());
  EXPECT_FALSE(printer.end_job(&cause_));  // Retry
  ASSERT_EQ(children().size(), 1u);
  printer.cancel_job();  // Ignore: nothing waits for it
  ASSERT_EQ(children().size(), 1u);
  EXPECT_NE(children()[0].state, 'Z');
  // The next job starts a command of its own.
  EXPECT_TRUE(printer.begin_job(&cause_));
  EXPECT_EQ(children().size(), 2u);
  printer.cancel_job();
}

// With nobody to ask, the job whose command did not end is left as it is; the next job runs a
// command of its own all the same.
TEST_F(PrinterWaitsTest, AJobAfterACommandThatDidNotEndRunsItsOwn) {
  const std::string out = (dir_ / "out.txt").string();
  CommandPrinter printer("cat > '" + out + "'; exec sleep 30", kShort);
  for (const char* report : {"first\r\n", "second\r\n"}) {
    ASSERT_TRUE(printer.begin_job(&cause_)) << report;
    ASSERT_TRUE(printer.write(report, &cause_)) << cause_;
    EXPECT_FALSE(printer.end_job(&cause_));
    EXPECT_EQ(cause_, "COMMAND DID NOT END");
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), report);
  }
  EXPECT_EQ(children().size(), 2u);
}

// A printer destroyed while its command runs (the program ends) does not wait for it either.
TEST_F(PrinterWaitsTest, APrinterEndsWithoutWaitingForItsCommand) {
  {
    CommandPrinter printer("exec sleep 30", kShort);
    ASSERT_TRUE(printer.begin_job(&cause_));
    ASSERT_TRUE(printer.write("x", &cause_));
  }
  EXPECT_EQ(children().size(), 1u);
}

}  // namespace
}  // namespace runtime
