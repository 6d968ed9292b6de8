// How the reports read the books: a report of one month over a large file reads that month's
// records and not the rest (the file counters tell); a report writes nothing, so it prints the
// same bytes from books opened for reading only and from books on a disk that takes no more
// bytes; and books of the former layout (format 1) print the same bytes read as they are and
// after they were brought up to date. A whole-period report sorts more records than a small
// memory bound holds into runs of a temporary file outside the books: it prints the same bytes
// as with every record in memory, as when the temporary file cannot be made or written (the
// index is then built in memory), on books opened for reading only and on a full disk, and a
// report killed in the middle leaves no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/records.h"
#include "reports/expense_procedures.h"
#include "reports/journal_report.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/print_job.h"
#include "runtime/sqlite/sqlite_store.h"
#include "runtime/storage/record_sort.h"
#include "runtime/storage/spill_file.h"
#include "tests/reports/expense_fixture.h"
#include "tests/support/program_test.h"

namespace reports_test {
namespace {

// Transactions of every day of 1990 and 1991, kPerDay a day over ten accounts and nine types,
// added in a random order so that no report's order lies in the file as it reads.
constexpr int kPerDay = 8;

class ReportReading : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    runtime::set_device_error_handler(&runtime::device_error);
    ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    for (int a = 101; a <= 110; ++a) {
      runtime::clear(ACC::FILE);
      ACC::ACCT_NUMBER.set_scaled(a);
      ACC::ACCT_DESC = "Account " + std::to_string(a);
      runtime::add(ACC::FILE);
    }
    for (int t = 1; t <= 9; ++t) {
      runtime::clear(TYP::FILE);
      TYP::KEY.set_scaled(t);
      TYP::DESCRIPTION = "Type " + std::to_string(t);
      runtime::add(TYP::FILE);
    }
    std::vector<int64_t> order;
    for (int64_t d = day(1, 1, 1990); d <= day(12, 31, 1991); ++d) {
      for (int i = 0; i < kPerDay; ++i) order.push_back(d * kPerDay + i);
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    runtime::begin_bulk(TRA::FILE);
    for (int64_t k : order) {
      runtime::clear(TRA::FILE);
      TRA::DATE.set_scaled(k / kPerDay);
      TRA::TYPE.set_scaled(1 + k % 9);
      TRA::ACCOUNT.set_scaled(101 + k % 10);
      TRA::REFERENCE.set_scaled(k % 99991);
      TRA::AMOUNT.set_scaled(k % 100000 - 5000);
      TRA::DESC = "Payee " + std::to_string(k % 977);
      runtime::add(TRA::FILE);
    }
    runtime::commit_bulk(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    total_ = static_cast<int64_t>(order.size());
  }

  void period(int64_t from, int64_t to) {
    WRK::FROM_DATE.set_scaled(from);
    WRK::TO_DATE.set_scaled(to);
  }
  // The bytes of one report.
  std::string run(void (*procedure)()) {
    const size_t jobs = printer_.jobs().size();
    procedure();
    EXPECT_EQ(printer_.jobs().size(), jobs + 1) << "one report, one job";
    return printer_.jobs().empty() ? std::string() : printer_.jobs().back();
  }
  // The three reports of March 1991, the whole of 1990 and the whole file, one after another.
  std::string every_report() {
    std::string all;
    for (auto [from, to] :
         {std::pair{day(3, 1), day(3, 31)}, std::pair{day(1, 1, 1990), day(12, 31, 1990)},
          std::pair{day(1, 1, 1989), day(12, 31, 1999)}}) {
      period(from, to);
      for (void (*procedure)() : {EXP_RPT, EXP_TYPE_RPT, JOURN_RPT}) all += run(procedure) + "|";
    }
    return all;
  }
  static std::string file_bytes() {
    std::string all;
    for (const char* name : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
      for (const char* side : {"", "-wal"}) all += read_bytes(std::string(name) + side) + "|";
    }
    return all;
  }
  static std::string read_bytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "";
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
  }
  static void open_for_reading() {
    data::close_books();
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
      runtime::open_read_only(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    }
  }

  int64_t total_ = 0;
};

TEST_F(ReportReading, AMonthOverALargeFileReadsThatMonthOnly) {
  const int64_t month = 31 * kPerDay;
  period(day(3, 1), day(3, 31));
  const struct {
    const char* name;
    void (*procedure)();
  } kReports[] = {{"EXP_RPT", EXP_RPT}, {"EXP_TYPE_RPT", EXP_TYPE_RPT}, {"JOURN_RPT", JOURN_RPT}};
  for (const auto& r : kReports) {
    SCOPED_TRACE(r.name);
    runtime::reset_counters(TRA::FILE);
    run(r.procedure);
    const runtime::FileCounters& read = runtime::counters(TRA::FILE);
    EXPECT_EQ(read.reads, month) << "records read into the buffer";
    EXPECT_EQ(read.storage_reads, month) << "records the storage read from the file";
  }
}

TEST_F(ReportReading, BooksOpenedForReadingOnlyPrintTheSameBytes) {
  const std::string expected = every_report();
  open_for_reading();
  const std::string before = file_bytes();
  EXPECT_EQ(every_report(), expected);
  data::close_books();
  EXPECT_EQ(file_bytes(), before) << "a report writes nothing";
}

// A disk that takes no more bytes: no file may grow (a write that would fails as on a full
// disk; SIGXFSZ is ignored so that it fails instead of ending the test).
class FullDisk {
 public:
  FullDisk() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

TEST_F(ReportReading, BooksOnAFullDiskPrintTheSameBytes) {
  const std::string expected = every_report();
  // Opened afresh, so that the log beside each file is empty: any write would have to grow it.
  data::close_books();
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  std::string printed;
  int add_error = 0;
  {
    FullDisk full;
    printed = every_report();
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(day(5, 5));
    TRA::TYPE.set_scaled(1);
    runtime::add(TRA::FILE);
    add_error = runtime::errorcode();
  }
  EXPECT_EQ(add_error, runtime::kDiskError) << "the disk was full for writes";
  EXPECT_EQ(printed, expected);
}

// Temporary files go to a directory of the test's own, which is looked at afterwards; the sort
// budget and the spill faults are put back however the test ends.
class SortedReading : public ReportReading {
 protected:
  void SetUp() override {
    ReportReading::SetUp();
    spill_dir_ = work_dir() + "/spill";
    std::filesystem::create_directory(spill_dir_);
    const char* tmpdir = std::getenv("TMPDIR");
    old_tmpdir_ = tmpdir != nullptr ? tmpdir : "";
    ::setenv("TMPDIR", spill_dir_.c_str(), 1);
  }
  void TearDown() override {
    runtime::internal::set_sort_budget(0);
    runtime::internal::fail_spill_writes_after(-1);
    if (old_tmpdir_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    }
    ReportReading::TearDown();
  }
  bool spill_dir_empty() const { return std::filesystem::is_empty(spill_dir_); }

  std::string spill_dir_;
  std::string old_tmpdir_;
};

TEST_F(SortedReading, RunsInATemporaryFilePrintTheSameBytesAsEveryRecordInMemory) {
  // The index held in memory the classic way: the temporary file cannot be written at all.
  runtime::internal::set_sort_budget(8192);
  runtime::internal::fail_spill_writes_after(0);
  const std::string expected = every_report();
  runtime::internal::fail_spill_writes_after(-1);
  const struct {
    const char* name;
    size_t budget;       // 0: the default, which holds these books in memory
    int64_t room;        // bytes the temporary files may take, -1 without limit
    const char* tmpdir;  // nullptr: the test's own
    bool read_only;
  } kCases[] = {
      {"sorted in memory", 0, -1, nullptr, false},
      {"a hundred runs of a temporary file", 8192, -1, nullptr, false},
      {"runs on books opened for reading only", 8192, -1, nullptr, true},
      {"a temporary file that fills on the way", 8192, 100000, nullptr, false},
      {"no directory for the temporary file", 8192, -1, "/nonexistent/vnx-spill", false},
      {"a file where the temporary directory should be", 8192, -1, "TYPES.DAT", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    runtime::internal::set_sort_budget(c.budget);
    runtime::internal::fail_spill_writes_after(c.room);
    ::setenv("TMPDIR", c.tmpdir != nullptr ? c.tmpdir : spill_dir_.c_str(), 1);
    if (c.read_only) open_for_reading();
    const std::string before = file_bytes();
    EXPECT_EQ(every_report(), expected);
    if (c.read_only) {
      data::close_books();
      EXPECT_EQ(file_bytes(), before) << "a report writes nothing";
      ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    }
    EXPECT_TRUE(spill_dir_empty());
  }
}

TEST_F(SortedReading, BooksOnAFullDiskPrintTheSameBytesWithASmallBound) {
  const std::string expected = every_report();
  data::close_books();
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  runtime::internal::set_sort_budget(8192);
  std::string printed;
  {
    FullDisk full;  // the temporary file cannot grow either
    printed = every_report();
  }
  EXPECT_EQ(printed, expected);
  EXPECT_TRUE(spill_dir_empty());
}

// A printer that tells the test when the report has begun to print and then waits for ever.
class StuckPrinter : public runtime::Printer {
 public:
  explicit StuckPrinter(int tell) : tell_(tell) {}
  bool begin_job(std::string*) override { return true; }
  bool write(std::string_view, std::string*) override {
    const char byte = 1;
    if (::write(tell_, &byte, 1) != 1) ::_exit(3);
    for (;;) ::pause();
  }
  bool end_job(std::string*) override { return true; }
  std::string device_name() const override { return "PRINTER"; }

 private:
  int tell_;
};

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

TEST_F(SortedReading, AReportKilledInTheMiddleLeavesNoTemporaryFile) {
  period(day(1, 1, 1989), day(12, 31, 1999));
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    runtime::internal::set_sort_budget(8192);
    StuckPrinter stuck(pipe_fds[1]);
    runtime::Platform platform = runtime::platform();
    platform.printer = &stuck;
    runtime::install(platform);
    EXP_RPT();
    ::_exit(2);  // never here: the printer waits for ever
  }
  ::close(pipe_fds[1]);
  char byte = 0;
  ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1) << "the report began to print";
  EXPECT_EQ(unnamed_files(child, spill_dir_), 1) << "its runs lie in a file without a name";
  EXPECT_TRUE(spill_dir_empty());
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(pipe_fds[0]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(spill_dir_empty());
}

// Turns the books into books of format 1, exactly as that format made them: no count of
// records, a table per index of TRANSACT.DAT (holding stale entries, which nothing may read).
void to_format_1() {
  const std::string index_tables =
      " CREATE TABLE index_1(k0 INTEGER NOT NULL, recno INTEGER NOT NULL, PRIMARY KEY(k0, recno))"
      " WITHOUT ROWID;"
      " CREATE TABLE index_2(k0 INTEGER NOT NULL, k1 INTEGER NOT NULL, k2 INTEGER NOT NULL,"
      " k3 INTEGER NOT NULL, recno INTEGER NOT NULL, PRIMARY KEY(k0, k1, k2, k3, recno))"
      " WITHOUT ROWID;"
      " CREATE TABLE index_3(k0 INTEGER NOT NULL, k1 INTEGER NOT NULL, k2 INTEGER NOT NULL,"
      " k3 INTEGER NOT NULL, recno INTEGER NOT NULL, PRIMARY KEY(k0, k1, k2, k3, recno))"
      " WITHOUT ROWID;"
      " INSERT INTO index_3 VALUES(105, 68000, 1, 1, 3), (999, 1, 1, 1, 4);";
  for (const char* name : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(name, &db), SQLITE_OK);
    const std::string sql = std::string("DROP TABLE record_count; DROP TABLE history;") +
                            (std::string(name) == "TRANSACT.DAT" ? index_tables : "") +
                            " PRAGMA user_version = 1;";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
}

int64_t format_of(runtime::KeyedFile& file) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(runtime::internal::sqlite_connection(file), "PRAGMA user_version", -1, &stmt,
                     nullptr);
  sqlite3_step(stmt);
  const int64_t version = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return version;
}

TEST_F(ReportReading, BooksOfTheFormerLayoutPrintTheSameBytesBeforeAndAfterTheUpgrade) {
  const std::string expected = every_report();
  data::close_books();
  to_format_1();
  open_for_reading();
  const std::string before = file_bytes();
  EXPECT_EQ(every_report(), expected) << "read as they are";
  EXPECT_EQ(format_of(TRA::FILE), 1);
  data::close_books();
  EXPECT_EQ(file_bytes(), before);

  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
    EXPECT_EQ(format_of(*f), 3) << f->file_name();
  }
  EXPECT_EQ(runtime::records(TRA::FILE), total_);
  EXPECT_EQ(every_report(), expected) << "brought up to date";
}

}  // namespace
}  // namespace reports_test
