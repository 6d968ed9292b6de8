// Speed of books on a PostgreSQL server on this machine, each figure beside the same work on
// SQLite books in a directory: a key of the transaction browse table on files of a thousand, a
// hundred thousand and a million transactions (PgDn, PgUp, Ctrl-PgDn, Ctrl-PgUp, Down on the
// last row, Up on the first, each timed alone from a page in the middle of the file, as
// bench_browse times them), the detailed expense report of a million transactions printed to a
// file (as bench_expense_report prints it), the import of a million transactions by the real
// expense-tool into empty books (the CSV of bench_books), expense-tool copy of the books of the
// report to the other kind of location, and one guarded change of a transaction (as the form
// writes it) in books never purged.
//
// The server is the tests' own (tests/support/pg_server.h): Debian's PostgreSQL, initdb into a
// temporary directory as an unprivileged user, a Unix socket in that directory only, stopped and
// removed when the benchmark ends. Where none can be started every benchmark of the server is
// skipped with the reason; the SQLite figures are measured still. The books are made once per
// size and kind in one bulk transaction each (the time it took is written to standard error).
// In the names, server:0 is the SQLite books and server:1 the books on the server (from_server
// likewise for the copy, which goes to the other kind).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/books.h"
#include "bench/report_books.h"
#include "data/records.h"
#include "maint/browse_procedures.h"
#include "model/keys.h"
#include "reports/expense_procedures.h"
#include "runtime/core/platform.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/destinations.h"
#include "runtime/print/print_job.h"
#include "runtime/screen/screen.h"
#include "tests/support/pg_server.h"

extern char** environ;

namespace {

using report_books::kFirstDay;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum Kind { kSqlite = 0, kServer = 1 };

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The tests' server, started on first use; nullptr (with the reason) where none can be.
testing_support::PgServer* server(std::string* why) {
  static std::string reason;
  static testing_support::PgServer* started = [] {
    bool installed = false;
    testing_support::PgServer* s = testing_support::PgServer::get(&reason, &installed);
    if (s == nullptr && !installed) reason = "PostgreSQL is not installed: " + reason;
    return s;
  }();
  *why = "no PostgreSQL server could be started here (" + reason + ")";
  return started;
}

// A place for books of a kind: a fresh directory of its own, or a fresh database of the server.
// False (the benchmark skipped with the reason) where there is no server.
bool fresh_place(benchmark::State& state, Kind kind, const std::string& name,
                 runtime::BooksLocation* location) {
  if (kind == kSqlite) {
    const fs::path dir = fs::temp_directory_path() / ("vnx_server_bench_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    *location = runtime::BooksLocation::directory(dir.string());
    return true;
  }
  std::string why;
  testing_support::PgServer* s = server(&why);
  if (s == nullptr) {
    state.SkipWithError(why.c_str());
    return false;
  }
  if (std::string failed = s->fresh_database(name); !failed.empty()) {
    state.SkipWithError(failed.c_str());
    return false;
  }
  std::string problem;
  if (!runtime::BooksLocation::parse(s->uri(name), location, &problem)) {
    state.SkipWithError(problem.c_str());
    return false;
  }
  return true;
}

const char* kind_name(Kind kind) { return kind == kSqlite ? "sqlite" : "server"; }

void stop_on_error(const char* what) {
  if (runtime::errorcode() == 0) return;
  std::fprintf(stderr, "%s: %s\n", what, runtime::last_error_detail().c_str());
  std::exit(1);
}

// ---- The browse table ----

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

// Opens TRANSACT.DAT of n transactions of the kind, made on first use. False when skipped.
bool open_browse_books(benchmark::State& state, Kind kind, int64_t n) {
  static std::map<std::pair<int, int64_t>, runtime::BooksLocation> made;
  static std::pair<int, int64_t> open{-1, 0};
  const std::pair<int, int64_t> wanted{kind, n};
  if (open == wanted && TRA::FILE.is_open()) return true;
  runtime::close_all_files();
  auto it = made.find(wanted);
  if (it == made.end()) {
    runtime::BooksLocation location;
    const std::string name = std::string("browse_") + kind_name(kind) + "_" + std::to_string(n);
    if (!fresh_place(state, kind, name, &location)) return false;
    TRA::FILE.set_location(location);
    const auto start = Clock::now();
    runtime::create(TRA::FILE);
    runtime::begin_bulk(TRA::FILE);
    for (int64_t i = 0; i < n; ++i) {
      fill_transaction(i);
      runtime::add(TRA::FILE);
    }
    runtime::commit_bulk(TRA::FILE);
    stop_on_error("making the browse books");
    std::fprintf(stderr, "made %s books of %lld transactions in %.1f s\n", kind_name(kind),
                 static_cast<long long>(n), seconds_since(start));
    runtime::close(TRA::FILE);
    it = made.emplace(wanted, location).first;
  }
  TRA::FILE.set_location(it->second);
  runtime::open(TRA::FILE);
  stop_on_error("opening the browse books");
  open = wanted;
  return true;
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
      in_key_ = false;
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
    in_key_ = true;
    return c_.key;
  }

 private:
  benchmark::State& state_;
  const KeyCase& c_;
  size_t next_setup_ = 0;
  size_t next_undo_ = 0;
  bool in_key_ = false;
  bool undoing_ = false;
};

void BM_BrowseKey(benchmark::State& state, const KeyCase& c) {
  const auto kind = static_cast<Kind>(state.range(0));
  const int64_t n = state.range(1);
  if (!open_browse_books(state, kind, n)) return;
  runtime::reset_screen_state();
  KeyLoop terminal(state, c);
  runtime::install({&terminal, nullptr, nullptr, nullptr});
  // Opened as a pick list at the middle transaction: the page starts there.
  fill_transaction(n / 2);
  WRK::REQUEST = 4;
  SHOW_TRANS();
  runtime::install({});
}

const KeyCase kPgDn{{}, keys::kPgDn, {keys::kPgUp}};
const KeyCase kPgUp{{}, keys::kPgUp, {keys::kPgDn}};
const KeyCase kCtrlPgDn{{}, keys::kCtrlPgDn, {keys::kCtrlPgUp}};
const KeyCase kCtrlPgUp{{}, keys::kCtrlPgUp, {keys::kCtrlPgDn}};
const KeyCase kDownOnLastRow{{keys::kEnd}, keys::kDown, {keys::kHome, keys::kUp, keys::kEnd}};
const KeyCase kUpOnFirstRow{{}, keys::kUp, {keys::kEnd, keys::kDown, keys::kHome}};

void browse_sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"server", "transactions"});
  for (int kind : {kSqlite, kServer}) {
    for (int64_t n : {1000, 100000, 1000000}) b->Args({kind, n});
  }
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_BrowseKey, PgDn, kPgDn)->Apply(browse_sizes);
BENCHMARK_CAPTURE(BM_BrowseKey, PgUp, kPgUp)->Apply(browse_sizes);
BENCHMARK_CAPTURE(BM_BrowseKey, CtrlPgDn, kCtrlPgDn)->Apply(browse_sizes);
BENCHMARK_CAPTURE(BM_BrowseKey, CtrlPgUp, kCtrlPgUp)->Apply(browse_sizes);
BENCHMARK_CAPTURE(BM_BrowseKey, DownOnLastRow, kDownOnLastRow)->Apply(browse_sizes);
BENCHMARK_CAPTURE(BM_BrowseKey, UpOnFirstRow, kUpOnFirstRow)->Apply(browse_sizes);

// ---- The detailed report ----


// The books of bench_expense_report: n transactions, 250 a day in TRA::TRANS_KEY order (so
// TRA::ACCT_KEY order is another), over kAccounts accounts, nine types. False when skipped.
bool place_report_books(benchmark::State& state, Kind kind, int64_t n, int64_t* last_day) {
  static std::map<std::pair<int, int64_t>, runtime::BooksLocation> made;
  runtime::close_all_files();
  const std::pair<int, int64_t> wanted{kind, n};
  *last_day = kFirstDay + (n - 1) / 250;
  auto it = made.find(wanted);
  if (it != made.end()) {
    data::place_books(it->second);
    return true;
  }
  runtime::BooksLocation location;
  const std::string name = std::string("report_") + kind_name(kind) + "_" + std::to_string(n);
  if (!fresh_place(state, kind, name, &location)) return false;
  data::place_books(location);
  const auto start = Clock::now();
  report_books::make_accounts();
  runtime::create(TYP::FILE);
  runtime::create(TRA::FILE);
  runtime::begin_bulk(TRA::FILE);
  for (int64_t i = 0; i < n; ++i) {
    report_books::set_transaction(i);
    runtime::add(TRA::FILE);
  }
  runtime::commit_bulk(TRA::FILE);
  stop_on_error("making the report books");
  std::fprintf(stderr, "made %s books of %lld transactions for the report in %.1f s\n",
               kind_name(kind), static_cast<long long>(n), seconds_since(start));
  runtime::close_all_files();
  made.emplace(wanted, location);
  return true;
}

void BM_DetailedReport(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  int64_t last_day = 0;
  if (!place_report_books(state, kind, state.range(1), &last_day)) return;
  const fs::path out = fs::temp_directory_path() / "vnx_server_bench_PRINTOUT.TXT";
  std::unique_ptr<runtime::Printer> printer = runtime::make_printer(out.string());
  runtime::Platform platform;
  platform.printer = printer.get();
  runtime::install(platform);
  runtime::set_device_error_handler(nullptr);
  WRK::FROM_DATE.set_scaled(kFirstDay);
  WRK::TO_DATE.set_scaled(last_day);
  uintmax_t bytes = 0;
  for (auto _ : state) {
    EXP_RPT();
    state.PauseTiming();
    if (runtime::print_errorcode() != 0) state.SkipWithError(runtime::print_error().c_str());
    std::error_code ec;
    bytes = fs::file_size(out, ec);
    fs::remove(out, ec);
    state.ResumeTiming();
  }
  state.counters["report_MB"] = static_cast<double>(bytes) / 1e6;
  runtime::install(runtime::Platform{});
  runtime::close_all_files();
}
BENCHMARK(BM_DetailedReport)
    ->ArgNames({"server", "transactions"})
    ->Args({kSqlite, 1000000})
    ->Args({kServer, 1000000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- The import ----

// Runs expense-tool with the arguments, its output thrown away; its exit status.
int tool(std::vector<std::string> args) {
  args.insert(args.begin(), EXPENSE_TOOL);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, EXPENSE_TOOL, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The CSV files of bench_books: 60 accounts, 9 types, n transactions dated at random over
// 1989 ... 1999. Written once; the directory they are in.
const fs::path& import_files(int64_t n) {
  static std::map<int64_t, fs::path> written;
  fs::path& dir = written[n];
  if (!dir.empty()) return dir;
  dir = fs::temp_directory_path() / ("vnx_server_bench_csv_" + std::to_string(n));
  fs::create_directories(dir);
  std::FILE* f = std::fopen((dir / "types.csv").c_str(), "w");
  std::fputs("code,description\n", f);
  for (int i = 1; i <= 9; ++i) std::fprintf(f, "%d,Type %d\n", i, i);
  std::fclose(f);
  f = std::fopen((dir / "accounts.csv").c_str(), "w");
  std::fputs("number,description\n", f);
  for (int i = 101; i <= 160; ++i) std::fprintf(f, "%d,Account %d\n", i, i);
  std::fclose(f);
  f = std::fopen((dir / "transactions.csv").c_str(), "w");
  std::fputs("date,type,account,reference,amount,description\n", f);
  std::mt19937 random(1);
  for (int64_t i = 0; i < n; ++i) {
    const int year = 1989 + static_cast<int>(random() % 11);
    const int month = 1 + static_cast<int>(random() % 12);
    const int day = 1 + static_cast<int>(random() % 28);
    const long cents = static_cast<long>(random() % 1000000) - 10000;
    std::fprintf(f, "%04d-%02d-%02d,%d,%lld,%lld,%s%ld.%02ld,Payee number %lld\n", year, month, day,
                 1 + static_cast<int>(random() % 9), static_cast<long long>(101 + i % 60),
                 static_cast<long long>(i / 60 % 100000), cents < 0 ? "-" : "",
                 std::labs(cents) / 100, std::labs(cents) % 100, static_cast<long long>(i));
  }
  std::fclose(f);
  return dir;
}

void BM_Import(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const int64_t n = state.range(1);
  const fs::path& csv = import_files(n);
  for (auto _ : state) {
    state.PauseTiming();
    runtime::BooksLocation location;
    if (!fresh_place(state, kind, std::string("import_") + kind_name(kind), &location)) return;
    const std::string& dir = location.text();
    if (tool({"import", "types", (csv / "types.csv").string(), "--dir", dir}) != 0 ||
        tool({"import", "accounts", (csv / "accounts.csv").string(), "--dir", dir}) != 0) {
      state.SkipWithError("the types and accounts could not be imported");
      return;
    }
    state.ResumeTiming();
    const int status =
        tool({"import", "transactions", (csv / "transactions.csv").string(), "--dir", dir});
    if (status != 0) {
      state.SkipWithError("the import failed");
      return;
    }
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Import)
    ->ArgNames({"server", "transactions"})
    ->Args({kSqlite, 1000000})
    ->Args({kServer, 1000000})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- A guarded write ----

// One change of a transaction in books that were never purged (no MOVES.DAT beside them), as
// the form writes it: each write first looks whether a move is recorded in MOVES.DAT.
void BM_GuardedWrite(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  runtime::BooksLocation location;
  if (!fresh_place(state, kind, std::string("write_") + kind_name(kind), &location)) return;
  if (std::string why = data::open_books(location); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  fill_transaction(0);
  runtime::add(TRA::FILE);
  stop_on_error("add");
  int64_t n = 0;
  for (auto _ : state) {
    TRA::AMOUNT.set_scaled(100 + ++n % 1000);
    runtime::put(TRA::FILE);
    stop_on_error("put");
  }
  data::close_books();
  state.counters["writes_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GuardedWrite)
    ->ArgNames({"server"})
    ->Arg(kSqlite)
    ->Arg(kServer)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- The copy ----

// expense-tool copy of the report's books of a million transactions from one kind of location
// to a fresh one of the other.
void BM_Copy(benchmark::State& state) {
  const auto from = static_cast<Kind>(state.range(0));
  const Kind to = from == kSqlite ? kServer : kSqlite;
  int64_t last_day = 0;
  if (!place_report_books(state, from, state.range(1), &last_day)) return;
  const std::string books = data::books_location().text();
  runtime::close_all_files();
  data::place_books(runtime::BooksLocation());
  for (auto _ : state) {
    state.PauseTiming();
    runtime::BooksLocation there;
    if (!fresh_place(state, to, std::string("copy_") + kind_name(to), &there)) return;
    state.ResumeTiming();
    if (tool({"copy", "--dir", books, "--to", there.text()}) != 0) {
      state.SkipWithError("the copy failed");
      return;
    }
  }
}
BENCHMARK(BM_Copy)
    ->ArgNames({"from_server", "transactions"})
    ->Args({kSqlite, 1000000})
    ->Args({kServer, 1000000})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
