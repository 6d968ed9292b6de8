// The detailed expense report over the real data files: TRANSACT.DAT with a million
// transactions, ACCOUNTS.DAT with their accounts, printed to a file. One run is what the user
// waits for after choosing the report: the build of TRA::ACCT_KEY in memory from the period's
// records, the read through it with the account look-ups, and every page written to the printer
// file. The heap before and after the runs shows whether memory stays flat; the resident size
// also counts the pages of the data files that are read.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/books.h"
#include "bench/report_books.h"
#include "data/records.h"
#include "reports/expense_procedures.h"
#include "runtime/core/platform.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/destinations.h"
#include "runtime/print/print_job.h"

namespace {

using report_books::kFirstDay;


long resident_kb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The heap in use: what the program allocated (the pages of the data files the system holds for
// the program count in the resident size, not here).
double heap_mb() {
  const struct mallinfo2 m = ::mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

long peak_kb() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A directory of books of its own with the data files of n transactions, made once: 250 a day
// from 1 January 1989 in TRA::TRANS_KEY order (so TRA::ACCT_KEY order is another), over
// kAccounts accounts, nine types and amounts from -200.00 to 9,799.99.
class BenchBooks {
 public:
  explicit BenchBooks(int64_t n) {
    char pattern[] = "/tmp/vnx_report_bench_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    data::place_books(runtime::BooksLocation::directory(dir_));
    auto start = std::chrono::steady_clock::now();
    report_books::make_accounts();
    runtime::create(TYP::FILE);
    runtime::create(TRA::FILE);
    runtime::begin_bulk(TRA::FILE);
    for (int64_t i = 0; i < n; ++i) {
      report_books::set_transaction(i);
      runtime::add(TRA::FILE);
      if (runtime::errorcode() != 0) {
        std::fprintf(stderr, "add: %s\n", runtime::last_error_detail().c_str());
        std::abort();
      }
    }
    runtime::commit_bulk(TRA::FILE);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "made TRANSACT.DAT of %lld records in %.1f s (%.0f MB)\n",
                 static_cast<long long>(n), s,
                 static_cast<double>(std::filesystem::file_size(TRA::FILE.path())) / 1e6);
    last_day_ = kFirstDay + (n - 1) / 250;
  }
  ~BenchBooks() {
    runtime::close_all_files();
    data::place_books(runtime::BooksLocation());
    std::filesystem::remove_all(dir_);
  }
  const std::string& dir() const { return dir_; }
  int64_t last_day() const { return last_day_; }

 private:
  std::string dir_;
  int64_t last_day_ = 0;
};

BenchBooks& books(int64_t n) {
  static std::unique_ptr<BenchBooks> made;
  if (!made) made = std::make_unique<BenchBooks>(n);
  return *made;
}

// Before each run, as the user would have it: 10 transactions added since the last report.
void prepare_run(int64_t* added) {
  for (int i = 0; i < 10; ++i, ++*added) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(kFirstDay + *added % 365);
    TRA::TYPE.set_scaled(9);
    TRA::ACCOUNT.set_scaled(999);
    TRA::REFERENCE.set_scaled(*added);
    TRA::AMOUNT.set_scaled(100);
    TRA::DESC = "Added since the last report";
    runtime::add(TRA::FILE);
  }
}

// days: the length of the period from the first day; 0 for every transaction of the file.
void BM_DetailedReportToFile(benchmark::State& state) {
  BenchBooks& b = books(state.range(0));
  const std::string out = b.dir() + "/PRINTOUT.TXT";
  std::unique_ptr<runtime::Printer> printer = runtime::make_printer(out);
  runtime::Platform platform;
  platform.printer = printer.get();
  runtime::install(platform);
  runtime::set_device_error_handler(nullptr);
  WRK::FROM_DATE.set_scaled(kFirstDay);
  WRK::TO_DATE.set_scaled(state.range(1) == 0 ? b.last_day() : kFirstDay + state.range(1) - 1);
  runtime::build(TRA::ACCT_KEY);  // the report before

  static int64_t added = 0;
  long before = resident_kb(), after = 0;
  const double heap_before = heap_mb();
  double heap_after = 0;
  uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare_run(&added);
    state.ResumeTiming();
    EXP_RPT();
    state.PauseTiming();
    if (runtime::print_errorcode() != 0) state.SkipWithError(runtime::print_error().c_str());
    bytes = std::filesystem::file_size(out);
    std::filesystem::remove(out);
    after = resident_kb();
    heap_after = heap_mb();
    state.ResumeTiming();
  }
  state.counters["heap_before_MB"] = heap_before;
  state.counters["heap_after_MB"] = heap_after;
  state.counters["report_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["pages"] = WRK::PAGE;
  state.counters["rss_before_MB"] = static_cast<double>(before) / 1024;
  state.counters["rss_after_MB"] = static_cast<double>(after) / 1024;
  state.counters["rss_peak_MB"] = static_cast<double>(peak_kb()) / 1024;
  runtime::install(runtime::Platform{});
}
BENCHMARK(BM_DetailedReportToFile)
    ->Args({1000000, 0})
    ->Args({1000000, 31})
    ->ArgNames({"records", "days"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The two parts of a run without the printing: the build of the whole index in memory, and the
// read through it.
void BM_BuildAcctKey(benchmark::State& state) {
  books(state.range(0));
  for (auto _ : state) runtime::build(TRA::ACCT_KEY);
  state.counters["entries"] = static_cast<double>(runtime::records(TRA::ACCT_KEY));
}
BENCHMARK(BM_BuildAcctKey)
    ->Arg(1000000)
    ->ArgName("records")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_ReadThroughAcctKey(benchmark::State& state) {
  books(state.range(0));
  runtime::build(TRA::ACCT_KEY);
  int64_t n = 0;
  for (auto _ : state) {
    runtime::set(TRA::ACCT_KEY);
    while (!runtime::eof(TRA::FILE)) {
      runtime::next(TRA::FILE);
      ++n;
    }
  }
  state.counters["records"] = static_cast<double>(n) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadThroughAcctKey)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
