// Speed of the transaction browse table's keys on files of a thousand, a million and (with
// VNX_BROWSE_BENCH_10M set: the file takes a minute to build and about 1 GB of the temporary
// directory) ten million transactions: PgDn, PgUp, Ctrl-PgDn, Ctrl-PgUp, Down on the last row and
// Up on the first. Each key is timed alone from a page in the middle of the file (the keys that
// bring the table back run with the clock stopped), so a key costs the same whatever the size of
// the file if it reads only what it shows. The "reads" counter is the records each timed key read.
//
// The files are built once, each in one bulk transaction, and kept in the temporary directory
// (expense-browse-bench-<uid>/<size>/TRANSACT.DAT) for later runs; a file with another count is
// built again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/records.h"
#include "maint/browse_procedures.h"
#include "model/keys.h"
#include "runtime/core/platform.h"
#include "runtime/files/keyed_file.h"
#include "runtime/screen/screen.h"

namespace {

// Transaction i: 250 a day from 1 January 1989, references unique within a day.
void fill_transaction(int64_t i) {
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(68670 + i / 250);
  TRA::TYPE.set_scaled(1 + i % 9);
  TRA::ACCOUNT.set_scaled(100 + i % 37);
  TRA::REFERENCE.set_scaled(i % 100000);
  TRA::AMOUNT.set_scaled(100 + i % 99900);
  TRA::DESC = "Payee";
}

// Opens TRANSACT.DAT with n transactions in its own directory, building it when needed.
void open_transactions(int64_t n) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("expense-browse-bench-" + std::to_string(::getuid())) / std::to_string(n);
  static fs::path open_dir;
  if (open_dir == dir && TRA::FILE.is_open()) return;
  runtime::close(TRA::FILE);
  fs::create_directories(dir);
  TRA::FILE.set_location(runtime::BooksLocation::directory(dir.string()));
  open_dir = dir;
  runtime::open(TRA::FILE);
  if (runtime::errorcode() == 0 && runtime::records(TRA::FILE) == n) return;
  const auto start = std::chrono::steady_clock::now();
  runtime::create(TRA::FILE);
  runtime::begin_bulk(TRA::FILE);
  for (int64_t i = 0; i < n; ++i) {
    fill_transaction(i);
    runtime::add(TRA::FILE);
  }
  runtime::commit_bulk(TRA::FILE);
  if (runtime::errorcode() != 0) {
    std::fprintf(stderr, "building %s: %s\n", dir.c_str(), runtime::last_error_detail().c_str());
    std::exit(1);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "built %lld transactions in %.1f s\n", static_cast<long long>(n), seconds);
}

struct KeyCase {
  std::vector<int> setup;  // after the table has opened in the middle of the file
  int key;                 // the key timed
  std::vector<int> undo;   // untimed: back to where the key was pressed
};

// Plays the case: the setup keys, then the timed key and the untimed undo keys for as long as
// the benchmark runs, then Ctrl-Esc, which leaves the table.
class KeyLoop : public runtime::Terminal {
 public:
  KeyLoop(benchmark::State& state, const KeyCase& c) : state_(state), c_(c) {}
  void present(const runtime::Frame& frame) override {
    benchmark::DoNotOptimize(frame.cells[0][0]);
  }
  void beep(int, int) override {}

  int read_key() override {
    if (next_setup_ < c_.setup.size()) return c_.setup[next_setup_++];
    if (in_key_) {
      // The timed key is done.
      in_key_ = false;
      reads_ += runtime::counters(TRA::FILE).reads;
      if (!c_.undo.empty()) {
        state_.PauseTiming();
        next_undo_ = 0;
        undoing_ = true;
      }
    }
    if (undoing_) {
      if (next_undo_ < c_.undo.size()) return c_.undo[next_undo_++];
      undoing_ = false;
      state_.ResumeTiming();
    }
    if (!state_.KeepRunning()) return keys::kCtrlEsc;
    runtime::reset_counters(TRA::FILE);
    in_key_ = true;
    return c_.key;
  }

  int64_t reads() const { return reads_; }

 private:
  benchmark::State& state_;
  const KeyCase& c_;
  size_t next_setup_ = 0;
  size_t next_undo_ = 0;
  bool in_key_ = false;
  bool undoing_ = false;
  int64_t reads_ = 0;
};

void BM_BrowseKey(benchmark::State& state, const KeyCase& c, int64_t n) {
  open_transactions(n);
  runtime::reset_screen_state();
  KeyLoop terminal(state, c);
  runtime::install({&terminal, nullptr, nullptr, nullptr});
  // Opened as a pick list at the middle transaction: the page starts there.
  fill_transaction(n / 2);
  WRK::REQUEST = 4;
  SHOW_TRANS();
  state.counters["reads"] =
      benchmark::Counter(static_cast<double>(terminal.reads()), benchmark::Counter::kAvgIterations);
  runtime::install({});
}

const KeyCase kPgDn{{}, keys::kPgDn, {keys::kPgUp}};
const KeyCase kPgUp{{}, keys::kPgUp, {keys::kPgDn}};
const KeyCase kCtrlPgDn{{}, keys::kCtrlPgDn, {keys::kCtrlPgUp}};
const KeyCase kCtrlPgUp{{}, keys::kCtrlPgUp, {keys::kCtrlPgDn}};
// The bar on the last row scrolls one transaction in; Home, Up (one back) and End undo it.
const KeyCase kDownOnLastRow{{keys::kEnd}, keys::kDown, {keys::kHome, keys::kUp, keys::kEnd}};
const KeyCase kUpOnFirstRow{{}, keys::kUp, {keys::kEnd, keys::kDown, keys::kHome}};

#define BROWSE_BENCH(name, key_case)                                                         \
  BENCHMARK_CAPTURE(BM_BrowseKey, name##_1k, key_case, 1000)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(BM_BrowseKey, name##_1M, key_case, 1000000)->Unit(benchmark::kMicrosecond)

BROWSE_BENCH(PgDn, kPgDn);
BROWSE_BENCH(PgUp, kPgUp);
BROWSE_BENCH(CtrlPgDn, kCtrlPgDn);
BROWSE_BENCH(CtrlPgUp, kCtrlPgUp);
BROWSE_BENCH(DownOnLastRow, kDownOnLastRow);
BROWSE_BENCH(UpOnFirstRow, kUpOnFirstRow);

// The same keys on ten million transactions, asked for by the environment.
const bool kTenMillion = [] {
  if (std::getenv("VNX_BROWSE_BENCH_10M") == nullptr) return false;
  const struct {
    const char* name;
    const KeyCase* key_case;
  } kCases[] = {{"PgDn", &kPgDn},
                {"PgUp", &kPgUp},
                {"CtrlPgDn", &kCtrlPgDn},
                {"CtrlPgUp", &kCtrlPgUp},
                {"DownOnLastRow", &kDownOnLastRow},
                {"UpOnFirstRow", &kUpOnFirstRow}};
  for (const auto& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_BrowseKey/") + c.name + "_10M").c_str(),
                                 [key_case = c.key_case](benchmark::State& state) {
                                   BM_BrowseKey(state, *key_case, 10000000);
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
