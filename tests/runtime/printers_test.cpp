// The real printers: files appended to, devices, and commands fed each job on standard input,
// with the causes the device-error box shows when they fail.
#include "runtime/print/destinations.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/system_clock.h"
#include "model/calendar.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/printer_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs one job of the given chunks; returns "" when every step succeeded, otherwise the step
  // that failed and its cause ("write: DISK FULL").
  static std::string job(Printer& p, std::initializer_list<std::string_view> chunks) {
    std::string cause;
    if (!p.begin_job(&cause)) return "begin: " + cause;
    for (std::string_view c : chunks) {
      if (!p.write(c, &cause)) {
        p.end_job(&cause);
        return "write: " + cause;
      }
    }
    if (!p.end_job(&cause)) return "end: " + cause;
    return "";
  }

  fs::path dir_;
};

TEST_F(PrinterTest, FileIsAppendedToJobAfterJob) {
  const std::string file = path("PRINTOUT.TXT");
  std::ofstream(file) << "earlier\n";
  auto printer = make_printer(file);
  EXPECT_EQ(printer->device_name(), "PRINTER " + file);
  EXPECT_EQ(job(*printer, {"line 1\n\r", "line 2\n\r"}), "");
  EXPECT_EQ(job(*printer, {std::string_view("\0\xff\x0c", 3)}), "");
  EXPECT_EQ(read(file), "earlier\nline 1\n\rline 2\n\r" + std::string("\0\xff\x0c", 3));
}

TEST_F(PrinterTest, FileIsCreatedButADeviceIsNot) {
  EXPECT_EQ(job(*make_printer(path("new.txt")), {"x"}), "");
  EXPECT_EQ(read(path("new.txt")), "x");
  EXPECT_EQ(job(*make_printer("/dev/vnx-no-such-printer"), {"x"}), "begin: PATH NOT FOUND");
  EXPECT_FALSE(fs::exists("/dev/vnx-no-such-printer"));
  EXPECT_EQ(job(*make_printer("/dev/null"), {"x"}), "");
}

TEST_F(PrinterTest, ARelativeFileStaysWhereItWasWhenTheDirectoryChanges) {
  fs::create_directory(path("other"));
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  auto printer = make_printer("PRINTOUT.TXT");
  fs::current_path(path("other"));
  EXPECT_EQ(job(*printer, {"x"}), "");
  fs::current_path(old);
  EXPECT_EQ(read(path("PRINTOUT.TXT")), "x");
  EXPECT_FALSE(fs::exists(path("other/PRINTOUT.TXT")));
}

TEST_F(PrinterTest, UnwritableDestinationsFailWithTheirCause) {
  fs::create_directory(path("sub"));
  struct {
    std::string destination;
    std::string failure;
  } cases[] = {
      {path("missing/PRINTOUT.TXT"), "begin: PATH NOT FOUND"},
      {path("sub"), "begin: IS A DIRECTORY"},
      {"/dev/full", "write: DISK FULL"},
  };
  for (const auto& c : cases) EXPECT_EQ(job(*make_printer(c.destination), {"x"}), c.failure);

  const std::string locked = path("locked.txt");
  std::ofstream(locked) << "";
  ::chmod(locked.c_str(), 0444);
  if (::geteuid() != 0) {  // root may write anyway
    EXPECT_EQ(job(*make_printer(locked), {"x"}), "begin: PERMISSION DENIED");
  }
}

// The disk holds `limit` bytes of the file while the scope lives.
class SmallDisk {
 public:
  explicit SmallDisk(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit small = old_;
    small.rlim_cur = limit;
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~SmallDisk() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_ {};
  void (*old_handler_)(int) = nullptr;
};

// A file gets its bytes in batches. A batch the disk cannot take whole leaves nothing of itself
// behind; the write that made it go out is refused and handed in again by the retry, the bytes
// gathered before it stay. So after the retries every byte is in the file once, in order.
TEST_F(PrinterTest, FailedWriteOnAFileTakesBackItsPart) {
  const size_t batch = FilePrinter::kBatchBytes;
  const std::string file = path("PRINTOUT.TXT");
  const std::string a(60, 'a'), b(batch, 'b'), c(30, 'c');
  FilePrinter printer(file, true);
  std::string cause;
  ASSERT_TRUE(printer.begin_job(&cause));
  ASSERT_TRUE(printer.write(a, &cause));
  ASSERT_TRUE(printer.end_job(&cause));

  ASSERT_TRUE(printer.begin_job(&cause));
  ASSERT_TRUE(printer.write(c, &cause));  // gathered
  {
    SmallDisk disk(100 + batch / 2);
    EXPECT_FALSE(printer.write(b, &cause));  // the batch c + b does not fit
    EXPECT_EQ(cause, "DISK FULL");
    EXPECT_EQ(read(file), a);
  }
  ASSERT_TRUE(printer.write(b, &cause));  // the retry
  ASSERT_TRUE(printer.write(c, &cause));
  {
    SmallDisk disk(60);
    EXPECT_FALSE(printer.end_job(&cause));  // the last batch cannot go out: the job stays open
    EXPECT_EQ(cause, "DISK FULL");
  }
  ASSERT_TRUE(printer.end_job(&cause));  // the retry
  EXPECT_EQ(read(file), a + c + b + c);

  // An end that fails and is not retried, the job not cancelled either: the gathered bytes go
  // out with the next job, in their place.
  ASSERT_TRUE(printer.begin_job(&cause));
  ASSERT_TRUE(printer.write(c, &cause));
  {
    SmallDisk disk(60);
    EXPECT_FALSE(printer.end_job(&cause));
  }
  ASSERT_TRUE(printer.begin_job(&cause));
  ASSERT_TRUE(printer.write(a, &cause));
  ASSERT_TRUE(printer.end_job(&cause));
  EXPECT_EQ(read(file), a + c + b + c + c + a);
}

TEST_F(PrinterTest, CommandReceivesExactlyTheJobsBytes) {
  const std::string out = path("out.bin");
  auto printer = make_printer("|cat > '" + out + "'");
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string big(200000, 'z');  // more than a pipe holds
  EXPECT_EQ(job(*printer, {all, big}), "");
  EXPECT_EQ(read(out), all + big);
  EXPECT_EQ(job(*printer, {"second\n"}), "");  // each job is a run of its own: cat > truncates
  EXPECT_EQ(read(out), "second\n");
}

// A command that fails reports why, followed by the first line it wrote on its standard error;
// with little to print the failure may show at the write (the command was already gone) or at
// the end, with much to print it shows at a write, and nothing waits for a command that stopped
// reading.
TEST_F(PrinterTest, FailingCommandsReportTheirCause) {
  const std::string big(1 << 20, 'x');
  struct {
    std::string command;
    std::string data;
    std::string cause;
    const char* stage;  // nullptr: either
  } const kCases[] = {
      {"false", "x", "COMMAND FAILED (EXIT 1)", nullptr},
      {"exit 3", "x", "COMMAND FAILED (EXIT 3)", nullptr},
      // The shell's own line names the command it did not find.
      {"vnx-no-such-command-anywhere", "x",
       "COMMAND NOT FOUND: /bin/sh: 1: vnx-no-such-command-anywhere: not found", nullptr},
      {"exit 3", big, "COMMAND FAILED (EXIT 3)", "write"},
      {"head -c 10 > /dev/null", big, "COMMAND ENDED EARLY", "write"},
      {"exec 0<&-; sleep 30", big, "COMMAND ENDED EARLY", "write"},  // stops reading, stays
      {"cat > /dev/null; echo 'lp: Error - no default destination' >&2; exit 1", big,
       "COMMAND FAILED (EXIT 1): lp: Error - no default destination", "end"},
      // Blank lines before the message are passed over, control characters become blanks, and
      // only the first line counts.
      {"cat > /dev/null; printf '\\n  \\nbad\\tname\\033\\nnext\\n' >&2; exit 2", "x",
       "COMMAND FAILED (EXIT 2): bad name", "end"},
      // More error output than a pipe holds, while the command still reads: it never stops on
      // it, and the first line is kept.
      {"yes 'no paper' | head -c 300000 >&2; cat > /dev/null; exit 4", big,
       "COMMAND FAILED (EXIT 4): no paper", "end"},
      // Error output of a command that succeeds is no failure.
      {"cat > /dev/null; echo 'printer on fire' >&2; exit 0", "x", "", nullptr},
  };
  for (const auto& c : kCases) {
    auto printer = make_printer("|" + c.command);
    const std::string failure = job(*printer, {c.data});
    if (c.cause.empty()) {
      EXPECT_EQ(failure, "") << c.command;
      continue;
    }
    const size_t colon = failure.find(": ");
    ASSERT_NE(colon, std::string::npos) << c.command << " did not fail";
    EXPECT_EQ(failure.substr(colon + 2), c.cause) << c.command;
    if (c.stage != nullptr) {
      EXPECT_EQ(failure.substr(0, colon), c.stage) << c.command;
    }
    EXPECT_NE(failure.substr(0, colon), "begin") << c.command;
  }
}

TEST_F(PrinterTest, WritesAfterACommandEndedFailTooAndTheEndDoesNotRepeatIt) {
  CommandPrinter printer("exit 4");
  std::string cause;
  ASSERT_TRUE(printer.begin_job(&cause));
  const std::string big(1 << 20, 'x');
  EXPECT_FALSE(printer.write(big, &cause));
  EXPECT_EQ(cause, "COMMAND FAILED (EXIT 4)");
  cause.clear();
  EXPECT_FALSE(printer.write("more", &cause));
  EXPECT_EQ(cause, "COMMAND FAILED (EXIT 4)");
  EXPECT_TRUE(printer.end_job(&cause));  // already told
  EXPECT_EQ(printer.device_name(), "PRINTER |exit 4");
}

TEST(SystemClock, TodayIsTheLocalDate) {
  SystemClock clock;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  model::CivilDate d;
  ASSERT_TRUE(model::civil_date(clock.today(), &d));
  EXPECT_EQ(d.year, t.tm_year + 1900);
  EXPECT_EQ(d.month, t.tm_mon + 1);
  EXPECT_EQ(d.day, t.tm_mday);
  const int64_t seconds = clock.time_of_day();
  EXPECT_GE(seconds, 0);
  EXPECT_LT(seconds, 86400);
}

}  // namespace
}  // namespace runtime
