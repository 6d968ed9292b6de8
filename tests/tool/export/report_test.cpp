// Reports into files: the bytes are those the program's printer receives from the same report
// of the same books, which are in turn the layout of the printed report. A report interrupted
// while it prints (SIGINT, SIGTERM, SIGHUP, SIGKILL) leaves nothing in the temporary directory,
// where its sorted runs lay in a file without a name.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "data/dates.h"
#include "reports/expense_procedures.h"
#include "reports/journal_report.h"
#include "runtime/storage/record_sort.h"
#include "tests/reports/expense_fixture.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

class Report : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "01/05/91,1,100,17,12.38,Office Depot\n"
           "01/06/91,2,200,18,1234.50,Flight\n"
           "01/07/91,2,100,19,-2.00,Refund\n"
           "03/01/91,1,100,21,9.00,After the period\n");
    // A transaction whose account was deleted later.
    runtime::open(TRA::FILE);
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(data::day_number(1991, 2, 1));
    TRA::TYPE.set_scaled(1);
    TRA::ACCOUNT.set_scaled(400);
    TRA::REFERENCE.set_scaled(20);
    TRA::AMOUNT.set_scaled(500);
    TRA::DESC = "Account without record";
    runtime::add(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
    runtime::close(TRA::FILE);
  }

  // The bytes of the program's own report of the period, as its printer receives them.
  std::string program_report(void (*procedure)(), int64_t from, int64_t to) {
    runtime::open(ACC::FILE);
    runtime::open(TYP::FILE);
    runtime::open(TRA::FILE);
    WRK::FROM_DATE.set_scaled(from);
    WRK::TO_DATE.set_scaled(to);
    procedure();
    data::reset_working_state();
    return printer_.jobs().empty() ? "" : printer_.jobs().back();
  }
};

TEST_F(Report, BytesAreThoseOfTheProgramsOwnReport) {
  struct {
    const char* kind;
    void (*procedure)();
  } kCases[] = {
      {"detailed", EXP_RPT},
      {"by-type", EXP_TYPE_RPT},
      {"journal", JOURN_RPT},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    Outcome r = tool(
        {"report", c.kind, "--from", "1991-01-01", "--to", "02/28/91", "--output", "report.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string printed =
        program_report(c.procedure, model::day_number(1991, 1, 1), model::day_number(1991, 2, 28));
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(read_file("report.txt"), printed);
  }
}

TEST_F(Report, DetailedReportFollowsThePrintedLayout) {
  namespace a = reports_test::by_account;
  Outcome r = tool({"report", "detailed", "--from", "01/05/91", "--to", "01/06/91"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string body = a::heading("00100", "Office Supplies     ") +
                     a::detail(" 1/05/91", "01", "00017", "Office Depot", "    12.38") +
                     a::total("    12.38") + a::heading("00200", "Travel              ") +
                     a::detail(" 1/06/91", "02", "00018", "Flight", " 1,234.50") +
                     a::total(" 1,234.50") + a::grand(" 1,246.88");
  std::string expected =
      reports_test::report({a::header(" 1/05/91", " 1/06/91", 1), body,
                            reports_test::footer(55 - reports_test::count_lf(body))});
  EXPECT_EQ(r.out, expected);
}

TEST_F(Report, FailuresLeaveNoOutputFile) {
  struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"report", "detailed", "--from", "01/01/91", "--to", "12/31/91", "--output", "out.txt",
        "--dir", "empty"},
       "TRANSACT.DAT: FILE NOT FOUND"},
      {{"report", "detailed", "--from", "01/01/91", "--to", "12/31/91", "--output",
        "no/such/dir/out.txt"},
       "cannot be written"},
  };
  ASSERT_EQ(::mkdir("empty", 0755), 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream("out.txt").good());
    EXPECT_FALSE(std::ifstream("empty/TRANSACT.DAT").good()) << "a report makes no data file";
  }
}

// The temporary files a process holds open without a name in the directory.
int unnamed_files(pid_t pid, const std::string& dir) {
  int n = 0;
  std::error_code ignored;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    if (target.rfind(dir, 0) == 0 && target.find("(deleted)") != std::string::npos) ++n;
  }
  return n;
}

TEST_F(ToolTest, AReportInterruptedWhilePrintingLeavesNoTemporaryFile) {
  small_books();
  // Six thousand transactions in no order, more than the small sort bound holds at once.
  std::vector<int> order(6000);
  for (int i = 0; i < 6000; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  std::string csv = "date,type,account,reference,amount,description\n";
  for (int i : order) {
    char row[96];
    std::snprintf(row, sizeof row, "1990-%02d-%02d,%d,%d,%d,%d.25,Payee %d\n", 1 + i % 12,
                  1 + i / 12 % 28, 1 + i % 2, 100 * (1 + i % 3), i, i % 997, i);
    csv += row;
  }
  import("transactions", csv);
  const std::string spill = work_dir() + "/spill";
  std::filesystem::create_directory(spill);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The report goes to standard output, a pipe the test stops reading: it waits there in
      // the middle of its merge.
      ::close(pipe_fds[0]);
      ::setenv("TMPDIR", spill.c_str(), 1);
      runtime::internal::set_sort_budget(8192);
      std::FILE* out = ::fdopen(pipe_fds[1], "w");
      std::FILE* err = std::fopen("/dev/null", "w");
      const int status = tool::run(
          {"report", "detailed", "--from", "1990-01-01", "--to", "1990-12-31"}, {out, err, stdin});
      ::_exit(10 + status);  // never here: the report does not fit into the pipe
    }
    ::close(pipe_fds[1]);
    char byte = 0;
    ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1) << "the report began to print";
    EXPECT_EQ(unnamed_files(child, spill), 1) << "its runs lie in a file without a name";
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(pipe_fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(std::filesystem::is_empty(spill));
  }
}

}  // namespace
}  // namespace tool_test
