// The present style's F3 in the table of transactions against the whole detailed report, over
// the same books of a million transactions (TRANSACT.DAT, ACCOUNTS.DAT of their accounts,
// TYPES.DAT of their types). The find looks for a text no transaction holds, so it reads every
// record of the file, as the table reads a page, through the keyed files' next, and matches each
// against the payee, the numbers, the amount and the accounts' and types' descriptions. One run
// is what the user waits for after F3 and Enter: the table opened, the find, the page shown
// again. The report is printed to a file, the whole period. The ratio of the two (find / report)
// is the counter "ratio_to_report" of the find; the bare read through the table's key is the
// floor the find stands on.
//
// The books are made once for the binary in a directory of their own under /tmp and removed
// afterwards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "data/books.h"
#include "bench/report_books.h"
#include "data/records.h"
#include "maint/browse_procedures.h"
#include "model/keys.h"
#include "reports/expense_procedures.h"
#include "runtime/core/platform.h"
#include "runtime/core/style.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/destinations.h"
#include "runtime/print/print_job.h"
#include "runtime/screen/screen.h"

namespace {

using report_books::kFirstDay;

constexpr int64_t kRecords = 1000000;

class BenchBooks {
 public:
  BenchBooks() {
    char pattern[] = "/tmp/vnx_find_bench_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    data::place_books(runtime::BooksLocation::directory(dir_));
    const auto start = std::chrono::steady_clock::now();
    report_books::make_accounts();
    report_books::make_types();
    runtime::create(TRA::FILE);
    runtime::begin_bulk(TRA::FILE);
    for (int64_t i = 0; i < kRecords; ++i) {
      report_books::set_transaction(i);
      runtime::add(TRA::FILE);
    }
    runtime::commit_bulk(TRA::FILE);
    if (runtime::errorcode() != 0) {
      std::fprintf(stderr, "making the books: %s\n", runtime::last_error_detail().c_str());
      std::exit(1);
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "made %lld transactions in %.1f s\n", static_cast<long long>(kRecords), s);
    last_day_ = kFirstDay + (kRecords - 1) / 250;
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

BenchBooks& books() {
  static std::unique_ptr<BenchBooks> made;
  if (!made) made = std::make_unique<BenchBooks>();
  return *made;
}

// Plays the keys of one find and then leaves the table.
class FindKeys : public runtime::Terminal {
 public:
  void present(const runtime::Frame& frame) override { benchmark::DoNotOptimize(frame.cursor); }
  void beep(int, int) override {}
  int read_key() override {
    if (keys_.empty()) return keys::kCtrlEsc;
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  // F3, the text, Enter, then Ctrl-Esc once the find has shown what came of it.
  void find(const std::string& text) {
    keys_ = {keys::kF3};
    for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
    keys_.push_back(keys::kEnter);
    keys_.push_back(keys::kCtrlEsc);
  }

 private:
  std::deque<int> keys_;
};

// The whole detailed report, printed to a file, once: its seconds.
double report_seconds(BenchBooks& b) {
  const std::string out = b.dir() + "/PRINTOUT.TXT";
  std::unique_ptr<runtime::Printer> printer = runtime::make_printer(out);
  runtime::Platform platform;
  platform.printer = printer.get();
  runtime::install(platform);
  runtime::set_device_error_handler(nullptr);
  WRK::FROM_DATE.set_scaled(kFirstDay);
  WRK::TO_DATE.set_scaled(b.last_day());
  const auto start = std::chrono::steady_clock::now();
  EXP_RPT();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(out);
  runtime::install(runtime::Platform{});
  return s;
}

void BM_DetailedReportWholeFile(benchmark::State& state) {
  BenchBooks& b = books();
  for (auto _ : state) {
    state.SetIterationTime(report_seconds(b));
  }
}
BENCHMARK(BM_DetailedReportWholeFile)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FindReadingTheWholeFile(benchmark::State& state) {
  BenchBooks& b = books();
  const double report = report_seconds(b);
  FindKeys terminal;
  runtime::set_style(runtime::Style::kPresent);
  double found = 0;
  int64_t reads = 0;
  for (auto _ : state) {
    runtime::reset_screen_state();
    runtime::install({&terminal, nullptr, nullptr, nullptr});
    terminal.find("nowhere in the books");
    runtime::reset_counters(TRA::FILE);
    WRK::REQUEST = 0;
    const auto start = std::chrono::steady_clock::now();
    SHOW_TRANS();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    found += s;
    reads += runtime::counters(TRA::FILE).reads;
    runtime::install(runtime::Platform{});
  }
  runtime::set_style(runtime::Style::kLegacy);
  const double runs = static_cast<double>(state.iterations());
  state.counters["records_read"] = static_cast<double>(reads) / runs;
  state.counters["report_ms"] = report * 1000;
  state.counters["ratio_to_report"] = found / runs / report;
}
BENCHMARK(BM_FindReadingTheWholeFile)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor a find stands on: every record read through the table's key with next, nothing
// matched.
void BM_ReadThroughTheTablesKey(benchmark::State& state) {
  books();
  int64_t n = 0;
  for (auto _ : state) {
    runtime::set(TRA::TRANS_KEY);
    for (runtime::next(TRA::FILE); runtime::errorcode() == 0; runtime::next(TRA::FILE)) ++n;
  }
  state.counters["records"] = static_cast<double>(n) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadThroughTheTablesKey)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
