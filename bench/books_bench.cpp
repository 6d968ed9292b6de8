// The work a user waits for on books of 1,000, 100,000 and 1,000,000 transactions (60 accounts,
// 9 types, dates spread at random over 1989 ... 1999, imported in that random order): the import,
// the reports of the whole period and of one month, the exports, the check, the opening of the
// transaction browse, and the program printing a report. Beside them, SQLite's own sequential
// scan of the same TRANSACT.DAT (every record's bytes read) is measured as the reference the
// hardware allows.
//
// Every command runs in a process of its own (the real expense-tool, or a child of the benchmark
// for the program's report and the reference scan), three times: the time shown is the median,
// rss_mb the largest peak resident size of those processes (file pages included), ref_s the
// median of the reference scan and ratio the time over the reference. The browse is timed in the
// benchmark's own process from the call of SHOW_TRANS to its first wait for a key, with
// TRANSACT.DAT opened afresh before each run (the count is not carried over).
//
// Set VNX_BOOKS_BENCH_SIZES (e.g. "1000,100000") to run fewer sizes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/records.h"
#include "maint/browse_procedures.h"
#include "model/keys.h"
#include "reports/expense_procedures.h"
#include "runtime/core/platform.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/destinations.h"
#include "runtime/print/print_job.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One run of a process: its wall time, its peak resident size and how it ended.
struct Run {
  double seconds = 0;
  double rss_mb = 0;
  bool ok = false;
};

Run wait_for(pid_t pid, Clock::time_point start) {
  int status = 0;
  rusage usage{};
  Run run;
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = seconds_since(start);
  run.rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs expense-tool with the arguments (and --dir), its output thrown away.
Run tool(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), EXPENSE_TOOL);
  args.push_back("--dir");
  args.push_back(dir);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, EXPENSE_TOOL, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {};
  return wait_for(pid, start);
}

// Runs work in a child process; it succeeds when work answers true.
Run child(const std::function<bool()>& work) {
  std::fflush(nullptr);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() ? 0 : 1);
  return wait_for(pid, start);
}

// Books of n transactions in a directory of their own, made once per size.
class Books {
 public:
  explicit Books(int64_t n) : n_(n) {
    char pattern[] = "/tmp/vnx_books_bench_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    write_csv();
    tool(dir_, {"import", "types", dir_ + "/types.csv"});
    tool(dir_, {"import", "accounts", dir_ + "/accounts.csv"});
    tool(dir_, {"import", "transactions", dir_ + "/transactions.csv"});
  }
  ~Books() { std::filesystem::remove_all(dir_); }
  const std::string& dir() const { return dir_; }
  int64_t size() const { return n_; }

 private:
  void write_csv() {
    std::FILE* f = std::fopen((dir_ + "/types.csv").c_str(), "w");
    std::fputs("code,description\n", f);
    for (int i = 1; i <= 9; ++i) std::fprintf(f, "%d,Type %d\n", i, i);
    std::fclose(f);
    f = std::fopen((dir_ + "/accounts.csv").c_str(), "w");
    std::fputs("number,description\n", f);
    for (int i = 101; i <= 160; ++i) std::fprintf(f, "%d,Account %d\n", i, i);
    std::fclose(f);
    f = std::fopen((dir_ + "/transactions.csv").c_str(), "w");
    std::fputs("date,type,account,reference,amount,description\n", f);
    std::mt19937 random(1);
    for (int64_t i = 0; i < n_; ++i) {
      const int year = 1989 + static_cast<int>(random() % 11);
      const int month = 1 + static_cast<int>(random() % 12);
      const int day = 1 + static_cast<int>(random() % 28);
      const long cents = static_cast<long>(random() % 1000000) - 10000;
      std::fprintf(f, "%04d-%02d-%02d,%d,%lld,%lld,%s%ld.%02ld,Payee number %lld\n", year, month,
                   day, 1 + static_cast<int>(random() % 9), static_cast<long long>(101 + i % 60),
                   static_cast<long long>(i / 60 % 100000), cents < 0 ? "-" : "",
                   std::labs(cents) / 100, std::labs(cents) % 100, static_cast<long long>(i));
    }
    std::fclose(f);
  }

  int64_t n_;
  std::string dir_;
};

Books& books(int64_t n) {
  static std::map<int64_t, std::unique_ptr<Books>> made;
  auto& b = made[n];
  if (!b) b = std::make_unique<Books>(n);
  return *b;
}

// The median time and the largest peak of kRuns runs; false when one failed.
bool median_of(const std::function<Run()>& once, double* seconds, double* rss_mb) {
  std::vector<double> times;
  *rss_mb = 0;
  for (int i = 0; i < kRuns; ++i) {
    const Run r = once();
    if (!r.ok) return false;
    times.push_back(r.seconds);
    *rss_mb = std::max(*rss_mb, r.rss_mb);
  }
  std::sort(times.begin(), times.end());
  *seconds = times[times.size() / 2];
  return true;
}

// SQLite's own sequential scan of TRANSACT.DAT: every record's bytes read, in a process of its
// own.
bool reference_scan(const std::string& dir) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir + "/TRANSACT.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT recno, data FROM records", -1, &stmt, nullptr);
  uint64_t sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 1));
    const int n = sqlite3_column_bytes(stmt, 1);
    for (int i = 0; i < n; ++i) sum += bytes[i];
    sum += static_cast<uint64_t>(sqlite3_column_int64(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  benchmark::DoNotOptimize(sum);
  return sum != 0;
}

double reference_seconds(int64_t n) {
  static std::map<int64_t, double> known;
  auto it = known.find(n);
  if (it != known.end()) return it->second;
  const std::string& dir = books(n).dir();
  double seconds = 0, rss = 0;
  median_of([&] { return child([&] { return reference_scan(dir); }); }, &seconds, &rss);
  return known[n] = seconds;
}

void report(benchmark::State& state, int64_t n, double seconds, double rss_mb) {
  state.SetIterationTime(seconds);
  const double ref = reference_seconds(n);
  state.counters["rss_mb"] = rss_mb;
  state.counters["ref_s"] = ref;
  state.counters["ratio"] = ref > 0 ? seconds / ref : 0;
}

// A benchmark of a tool command on the books of state.range(0) transactions.
void BM_Tool(benchmark::State& state, std::vector<std::string> args) {
  const int64_t n = state.range(0);
  Books& b = books(n);
  for (auto _ : state) {
    double seconds = 0, rss = 0;
    std::vector<std::string> with_paths = args;
    for (std::string& a : with_paths) {
      if (a.rfind("@", 0) == 0) a = b.dir() + "/" + a.substr(1);
    }
    if (!median_of([&] { return tool(b.dir(), with_paths); }, &seconds, &rss)) {
      state.SkipWithError("the command failed");
      return;
    }
    report(state, n, seconds, rss);
  }
}

// Removes TRANSACT.DAT and its side files.
void remove_transactions(const Books& b) {
  for (const char* side : {"", "-wal", "-shm"}) {
    std::filesystem::remove(b.dir() + "/TRANSACT.DAT" + side);
  }
}

// The detailed report of the whole period as the first report after an import (imported afresh,
// untimed, before each run).
void BM_FirstReportAfterImport(benchmark::State& state) {
  const int64_t n = state.range(0);
  Books& b = books(n);
  for (auto _ : state) {
    double seconds = 0, rss = 0;
    const bool ok = median_of(
        [&] {
          remove_transactions(b);
          if (!tool(b.dir(), {"import", "transactions", b.dir() + "/transactions.csv"}).ok) {
            return Run{};
          }
          return tool(b.dir(), {"report", "detailed", "--from", "1989-01-01", "--to", "1999-12-31",
                                "-o", b.dir() + "/report.txt"});
        },
        &seconds, &rss);
    if (!ok) {
      state.SkipWithError("the report failed");
      return;
    }
    report(state, n, seconds, rss);
  }
}

// The import of every transaction into an empty TRANSACT.DAT.
void BM_Import(benchmark::State& state) {
  const int64_t n = state.range(0);
  Books& b = books(n);
  for (auto _ : state) {
    double seconds = 0, rss = 0;
    const bool ok = median_of(
        [&] {
          remove_transactions(b);
          return tool(b.dir(), {"import", "transactions", b.dir() + "/transactions.csv"});
        },
        &seconds, &rss);
    if (!ok) {
      state.SkipWithError("the import failed");
      return;
    }
    report(state, n, seconds, rss);
  }
}

// The program printing the detailed report of the whole period into a printer file.
void BM_ProgramPrintsReport(benchmark::State& state) {
  const int64_t n = state.range(0);
  Books& b = books(n);
  for (auto _ : state) {
    double seconds = 0, rss = 0;
    const bool ok = median_of(
        [&] {
          return child([&] {
            if (!data::open_books(runtime::BooksLocation::directory(b.dir())).empty()) return false;
            std::unique_ptr<runtime::Printer> printer =
                runtime::make_printer(b.dir() + "/PRINTOUT.TXT");
            runtime::Platform platform;
            platform.printer = printer.get();
            runtime::install(platform);
            runtime::set_device_error_handler(nullptr);
            WRK::FROM_DATE.set_scaled(68670);  // 1 January 1989
            WRK::TO_DATE.set_scaled(72686);    // 31 December 1999
            EXP_RPT();
            return runtime::print_errorcode() == 0;
          });
        },
        &seconds, &rss);
    std::filesystem::remove(b.dir() + "/PRINTOUT.TXT");
    if (!ok) {
      state.SkipWithError("the report failed");
      return;
    }
    report(state, n, seconds, rss);
  }
}

// A terminal that ends the browse at its first wait for a key, noting when that came.
class FirstKey : public runtime::Terminal {
 public:
  void present(const runtime::Frame& frame) override {
    benchmark::DoNotOptimize(frame.cells[0][0]);
  }
  void beep(int, int) override {}
  int read_key() override {
    if (!waited_) {
      waited_ = true;
      at_ = Clock::now();
    }
    return keys::kCtrlEsc;
  }
  void start() { waited_ = false; }
  Clock::time_point at() const { return at_; }

 private:
  bool waited_ = false;
  Clock::time_point at_;
};

// SHOW_TRANS from its call to its first wait for a key, over a freshly opened TRANSACT.DAT.
void BM_OpenBrowse(benchmark::State& state) {
  const int64_t n = state.range(0);
  Books& b = books(n);
  data::place_books(runtime::BooksLocation::directory(b.dir()));
  FirstKey terminal;
  runtime::install({&terminal, nullptr, nullptr, nullptr});
  for (auto _ : state) {
    runtime::close(TRA::FILE);
    runtime::open(TRA::FILE);
    if (runtime::errorcode() != 0) {
      state.SkipWithError("TRANSACT.DAT did not open");
      break;
    }
    terminal.start();
    WRK::REQUEST = 0;
    const auto start = Clock::now();
    SHOW_TRANS();
    state.SetIterationTime(std::chrono::duration<double>(terminal.at() - start).count());
  }
  runtime::close_all_files();
  runtime::install({});
  data::place_books(runtime::BooksLocation());
}

// The reference itself, for the table.
void BM_ReferenceScan(benchmark::State& state) {
  const int64_t n = state.range(0);
  books(n);
  for (auto _ : state) {
    double seconds = 0, rss = 0;
    median_of([&] { return child([&] { return reference_scan(books(n).dir()); }); }, &seconds,
              &rss);
    report(state, n, seconds, rss);
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  const char* chosen = std::getenv("VNX_BOOKS_BENCH_SIZES");
  std::string list = chosen != nullptr ? chosen : "1000,100000,1000000";
  size_t at = 0;
  while (at < list.size()) {
    const size_t comma = std::min(list.find(',', at), list.size());
    b->Arg(std::stoll(list.substr(at, comma - at)));
    at = comma + 1;
  }
  b->ArgName("transactions")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

const std::vector<std::string> kWholePeriod = {"--from", "1989-01-01", "--to", "1999-12-31"};
const std::vector<std::string> kOneMonth = {"--from", "1995-03-01", "--to", "1995-03-31"};

std::vector<std::string> report_of(const char* kind, const std::vector<std::string>& period) {
  std::vector<std::string> args = {"report", kind};
  args.insert(args.end(), period.begin(), period.end());
  args.insert(args.end(), {"-o", "@report.txt"});
  return args;
}

BENCHMARK(BM_ReferenceScan)->Apply(sizes);
BENCHMARK(BM_Import)->Apply(sizes);
BENCHMARK(BM_FirstReportAfterImport)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Tool, ReportDetailedWholeAgain, report_of("detailed", kWholePeriod))
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Tool, ReportDetailedOneMonth, report_of("detailed", kOneMonth))->Apply(sizes);
BENCHMARK_CAPTURE(BM_Tool, ReportByTypeWhole, report_of("by-type", kWholePeriod))->Apply(sizes);
BENCHMARK_CAPTURE(BM_Tool, ReportJournalWhole, report_of("journal", kWholePeriod))->Apply(sizes);
BENCHMARK_CAPTURE(BM_Tool, ExportCsv,
                  std::vector<std::string>{"export", "transactions", "-o", "@export.csv"})
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Tool, ExportJournal,
                  std::vector<std::string>{"export", "transactions", "--format", "journal", "-o",
                                           "@export.journal"})
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Tool, Check, std::vector<std::string>{"check"})->Apply(sizes);
BENCHMARK(BM_ProgramPrintsReport)->Apply(sizes);
BENCHMARK(BM_OpenBrowse)->Apply(sizes)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
