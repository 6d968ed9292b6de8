// The report viewer over the detailed report of a million transactions (about 85 MB, 18,000
// printed pages), printed by the report routine itself from records made as they are read:
//  - BM_ViewerOpens: the report printed to the view printer; the time measured is from the end
//    of its job (the report complete) to the first screen of the viewer handed to the terminal.
//    The whole run (printing into the spool included) is the counter "report_s".
//  - BM_Key/...: one key of each kind on the viewer open over that report, from a line chosen at
//    random: the key's work and the whole screen painted and handed to the terminal.
//  - BM_Search/...: Enter on the search prompt: a text on every page, a text about 90 pages on
//    (the account totals), a text that is nowhere, a text that is nowhere though every pair of
//    its bytes is on every page, and one with blanks at both ends, the last three searched from
//    the top (all 85 MB).
//  - BM_CopyToFile: p, the whole report sent to a file as a second printer (the file forced to
//    the disk at the end of the job): not a key that answers at once, but the user waits for it.
// The memory measured is then the report's and the viewer's, as in the program: "peak_rss_MB" is
// the peak resident size during the benchmark (the process's VmHWM, reset at its start), file pages
// included; "rss_file_MB" the resident pages of files with the viewer open (where a map of the
// spool would show). What the spool adds to the heap, the size of its index of lines and of its
// pair sets show that the report is not held in memory; "read_KB" is what one search reads of the
// spool file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "model/calendar.h"
#include "model/keys.h"
#include "reports/expense_reports.h"
#include "runtime/core/platform.h"
#include "runtime/print/destinations.h"
#include "runtime/print/print_job.h"
#include "runtime/print/report_viewer.h"
#include "runtime/print/view_printer.h"
#include "runtime/screen/paint.h"

namespace {

using Clock = std::chrono::steady_clock;

double heap_mb() {
  const struct mallinfo2 m = ::mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

// A figure of /proc/self/status in MB: VmHWM, the peak resident size since the last reset of
// it; VmRSS, the resident size now; RssFile, the part of it that is pages of files mapped (a map
// of the spool counts there).
double status_mb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string name = std::string(field) + ":";
  std::string word;
  while (status >> word) {
    if (word == name) {
      double kb = 0;
      status >> kb;
      return kb / 1e3;
    }
  }
  return -1;
}

// Starts the peak resident size (VmHWM) again from the size resident now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A terminal that notes when it is first shown a frame and answers Esc to every key.
class EscTerminal : public runtime::Terminal {
 public:
  void present(const runtime::Frame&) override {
    if (!shown_) {
      first_present = Clock::now();
      file_mb = status_mb("RssFile");
    }
    shown_ = true;
  }
  int read_key() override { return keys::kEsc; }
  void beep(int, int) override {}
  void rearm() { shown_ = false; }
  Clock::time_point first_present;
  double file_mb = 0;  // the resident pages of files with the viewer open

 private:
  bool shown_ = false;
};

// The view printer, noting when the report's job ends.
class TimedViewPrinter : public runtime::ViewPrinter {
 public:
  bool end_job(std::string* cause) override {
    job_ended = Clock::now();
    return ViewPrinter::end_job(cause);
  }
  Clock::time_point job_ended;
};

// A printer that keeps the bytes in a spool (the report for the key benchmarks).
class SpoolPrinter : public runtime::Printer {
 public:
  explicit SpoolPrinter(runtime::ReportSpool* spool) : spool_(spool) {}
  bool begin_job(std::string* cause) override { return spool_->open(cause); }
  bool write(std::string_view bytes, std::string* cause) override {
    return spool_->append(bytes, cause);
  }
  bool end_job(std::string* cause) override { return spool_->flush(cause); }
  std::string device_name() const override { return "SPOOL"; }

 private:
  runtime::ReportSpool* spool_;
};

struct Record {
  int64_t date, type, reference, account, cents;
  std::string desc;
};

class Desc : public model::Variable {
 public:
  explicit Desc(const Record* r) : r_(r) {}
  bool is_text() const override { return true; }
  std::string text() const override { return r_->desc; }

 private:
  const Record* r_;
};

// The records in index order over 100 accounts, all in the period, each made as it is read: the
// memory of the benchmark is the report's and the viewer's, as in the program.
class GeneratedSource : public reports::ReportSource {
 public:
  GeneratedSource(int n, Record* buffer)
      : n_(n), per_account_(n / 100), first_(model::day_number(1991, 1, 1)), buffer_(buffer) {}
  void build() override {}
  void start() override { next_ = 0; }
  bool eof() override { return next_ >= n_; }
  void next() override {
    const int i = next_++;
    *buffer_ = {first_ + (i % per_account_) * 365 / per_account_,
                1 + i % 9,
                i % 100000,
                1 + i / per_account_,
                1 + i % 50000,
                "Description of the payee      "};
  }
  std::string lookup_description(int64_t) override { return "Expense account     "; }

 private:
  int n_, per_account_;
  int64_t first_;
  Record* buffer_;
  int next_ = 0;
};

constexpr int kTransactions = 1000000;

// The detailed report of a million transactions, printed on whatever printer is installed.
class MillionReport {
 public:
  MillionReport()
      : from_(model::day_number(1991, 1, 1)),
        to_(model::day_number(1991, 12, 31)),
        date_(&record_.date),
        type_(&record_.type),
        ref_(&record_.reference),
        account_(&record_.account),
        amount_(&record_.cents, 2),
        from_var_(&from_),
        to_var_(&to_),
        desc_(&record_),
        report_(reports::Grouping::kByAccount, {&date_, &type_, &ref_, &account_, &amount_, &desc_,
                                                &from_var_, &to_var_, &page_, &line_}),
        source_(kTransactions, &record_) {}
  void print() { report_.run(source_); }

 private:
  Record record_{};
  int64_t from_, to_;
  int16_t page_ = 0, line_ = 0;
  model::NumberVariable date_, type_, ref_, account_, amount_, from_var_, to_var_;
  Desc desc_;
  reports::ExpenseReport report_;
  GeneratedSource source_;
};

MillionReport& million_report() {
  static MillionReport report;
  return report;
}

// What the spool of the report adds to the heap (its batch and its index), in MB.
double spool_heap_mb = 0;

// The spool of the report, printed once for the key benchmarks.
const runtime::ReportSpool& spool() {
  static runtime::ReportSpool s;
  static bool printed = false;
  if (!printed) {
    MillionReport& report = million_report();  // the records, made before the heap is measured
    const double heap_before = heap_mb();
    SpoolPrinter printer(&s);
    runtime::install({nullptr, nullptr, &printer, nullptr});
    report.print();
    runtime::install(runtime::Platform{});
    spool_heap_mb = heap_mb() - heap_before;
    printed = true;
  }
  return s;
}

void BM_ViewerOpens(benchmark::State& state) {
  EscTerminal terminal;
  TimedViewPrinter printer;
  runtime::install({&terminal, nullptr, &printer, nullptr});
  MillionReport& report = million_report();
  double report_s = 0;
  reset_peak();
  for (auto _ : state) {
    terminal.rearm();
    const auto start = Clock::now();
    report.print();
    report_s += std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(
        std::chrono::duration<double>(terminal.first_present - printer.job_ended).count());
  }
  state.counters["report_s"] = report_s / static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = status_mb("VmHWM");
  state.counters["rss_file_MB"] = terminal.file_mb;
  runtime::install(runtime::Platform{});
}
BENCHMARK(BM_ViewerOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A terminal that takes the frames and reads no key.
class NullTerminal : public runtime::Terminal {
 public:
  void present(const runtime::Frame&) override {}
  int read_key() override { return keys::kEsc; }
  void beep(int, int) override {}
};

// Times one key (after `before` keys, not timed) on the viewer from a random line each time.
void time_key(benchmark::State& state, const std::vector<int>& before, int key, bool from_top) {
  const runtime::ReportSpool& report = spool();
  NullTerminal terminal;
  runtime::install({&terminal, nullptr, nullptr, nullptr});
  runtime::ReportViewer viewer(report, reports::kDetailedTitle, nullptr);
  std::mt19937_64 random(1);
  reset_peak();
  const uint64_t searched = report.bytes_searched();
  for (auto _ : state) {
    viewer.go_to(from_top ? 0 : static_cast<int64_t>(random() % report.line_count()));
    for (int k : before) viewer.handle(k);
    const auto start = Clock::now();
    viewer.handle(key);
    viewer.draw();
    runtime::internal::present();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["MB"] = static_cast<double>(report.size()) / 1e6;
  state.counters["pages"] = static_cast<double>(report.page_count());
  state.counters["index_KB"] = static_cast<double>(report.index_bytes()) / 1e3;
  state.counters["filter_KB"] = static_cast<double>(report.filter_bytes()) / 1e3;
  state.counters["read_KB"] = static_cast<double>(report.bytes_searched() - searched) / 1e3 /
                              static_cast<double>(state.iterations());
  state.counters["spool_heap_MB"] = spool_heap_mb;
  state.counters["peak_rss_MB"] = status_mb("VmHWM");
  state.counters["rss_file_MB"] = status_mb("RssFile");
  runtime::install(runtime::Platform{});
}

void BM_Key(benchmark::State& state, int key) { time_key(state, {}, key, false); }
BENCHMARK_CAPTURE(BM_Key, Down, keys::kDown)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, Up, keys::kUp)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, PgDn, keys::kPgDn)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, PgUp, keys::kPgUp)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, CtrlPgDn, keys::kCtrlPgDn)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, CtrlPgUp, keys::kCtrlPgUp)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, Home, keys::kHome)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, End, keys::kEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, Slash, '/')->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, Beeps, 'x')->UseManualTime()->Unit(benchmark::kMicrosecond);

std::vector<int> typed(const std::string& text) {
  std::vector<int> keys = {'/'};
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

void BM_Search(benchmark::State& state, const char* text, bool from_top) {
  time_key(state, typed(text), keys::kEnter, from_top);
}
BENCHMARK_CAPTURE(BM_Search, EveryPage, "page:", false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, AccountTotal, "total this account", false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, NowhereFromTheTop, "no such text", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Every byte pair of the text stands on every page (the payee's description, the other way
// round), the text itself nowhere: no page can be passed over by its pairs.
BENCHMARK_CAPTURE(BM_Search, CommonPairsNowhere, "the payee of description", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Blanks at both ends, the commonest byte of a report: every place between two blanks is tried.
BENCHMARK_CAPTURE(BM_Search, BlanksAroundNowhere, " no such text ", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// n with a match on the screen: the next one, a page on.
void BM_NextMatch(benchmark::State& state) {
  std::vector<int> keys = typed("page:");
  keys.push_back(keys::kEnter);
  time_key(state, keys, 'n', false);
}
BENCHMARK(BM_NextMatch)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A terminal that answers p, then Esc, noting when each key was asked for.
class CopyTerminal : public runtime::Terminal {
 public:
  void present(const runtime::Frame&) override {}
  int read_key() override {
    asked.push_back(Clock::now());
    return asked.size() == 1 ? 'p' : keys::kEsc;
  }
  void beep(int, int) override {}
  std::vector<Clock::time_point> asked;
};

void BM_CopyToFile(benchmark::State& state) {
  const std::string path = "/var/tmp/vnx_viewer_bench_copy.txt";
  MillionReport& report = million_report();
  CopyTerminal terminal;
  runtime::ViewPrinter printer(runtime::make_printer(path));
  runtime::install({&terminal, nullptr, &printer, nullptr});
  reset_peak();
  for (auto _ : state) {
    std::remove(path.c_str());
    terminal.asked.clear();
    report.print();
    // From p to the next key asked for: the copy sent and the screen painted.
    state.SetIterationTime(
        std::chrono::duration<double>(terminal.asked.at(1) - terminal.asked.at(0)).count());
  }
  std::ifstream copy(path, std::ios::binary | std::ios::ate);
  state.counters["copy_MB"] = static_cast<double>(copy.tellg()) / 1e6;
  state.counters["peak_rss_MB"] = status_mb("VmHWM");
  std::remove(path.c_str());
  runtime::install(runtime::Platform{});
}
BENCHMARK(BM_CopyToFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
