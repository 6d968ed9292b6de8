// The work a user waits for on books of a million and of ten million transactions (60 accounts,
// 9 types, eleven years 1989 ... 1999, each day's transactions with references 0, 1, ... so that
// every key is unique), the books made once per size and order by an import of the CSV: in date
// order (order:0) or in no order at all (order:1, the same rows shuffled, as books imported from
// many statements are). Every command of the issue: the three whole-period reports, one month,
// the first report after an import, the exports, check, the chart, copy, import (beside
// sqlite3's own .import of the same CSV), the dry run of a bank statement of 5,000 entries of
// the last quarter (those of its type and account that the books hold, the rest new: each entry
// is matched against the books), purge and restore of 1989, the program printing the detailed
// report; the start of the program and the opening of the transaction browse.
//
// Each command runs in a process of its own (the real expense-tool or expense, or a child of
// the benchmark), VNX_BOOKS_BENCH_RUNS times (3), each run right after a run of R in the same
// way: R is sqlite3 reading every column of every row of every table of TRANSACT.DAT (the
// sqlite3 program when it is installed, else the same statements through the library). The time
// shown is the least of the runs, ref_s the least R, ratio the one over the other, rss_mb the
// largest peak resident size of the command's processes, load the load average at the end (the
// machine may be shared: read the ratios, which are of one run). Import also shows sqlite3's
// .import (sqlite_import_s) and its own time over that (to_sqlite_import).
//
// VNX_BOOKS_BENCH_SIZES picks the sizes ("1000000" by default; "1000000,10000000" adds the ten
// million books, which take a few minutes to make and about 2 GB of /tmp a size and order) and
// VNX_BOOKS_BENCH_ORDERS the orders ("0,1").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/books_bench_tools.h"
#include "data/archive.h"
#include "data/books.h"
#include "data/records.h"
#include "maint/browse_procedures.h"
#include "model/calendar.h"
#include "model/keys.h"
#include "reports/expense_procedures.h"
#include "runtime/core/platform.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/destinations.h"
#include "runtime/print/print_job.h"

namespace {

namespace fs = std::filesystem;
using books_bench::Run;

const int64_t kFirstDay = model::day_number(1989, 1, 1);
const int64_t kLastDay = model::day_number(1999, 12, 31);

// Books of n transactions in a directory of their own, in date order or shuffled.
class Books {
 public:
  Books(int64_t n, bool shuffled) : n_(n) {
    dir_ = (fs::temp_directory_path() /
            ("vnx_books_bench_" + std::to_string(n) + (shuffled ? "_random" : "_dates")))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write_csv(shuffled);
    const auto start = std::chrono::steady_clock::now();
    books_bench::tool(dir_, {"import", "types", csv("types")});
    books_bench::tool(dir_, {"import", "accounts", csv("accounts")});
    const Run made = books_bench::tool(dir_, {"import", "transactions", csv("transactions")});
    std::fprintf(stderr, "made %s books of %lld transactions in %.1f s%s\n",
                 shuffled ? "shuffled" : "dated", static_cast<long long>(n),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 made.ok ? "" : " (the import FAILED)");
  }
  ~Books() { fs::remove_all(dir_); }
  const std::string& dir() const { return dir_; }
  std::string csv(const char* name) const { return dir_ + "/" + name + ".csv"; }
  int64_t size() const { return n_; }
  // A directory beside the books for work that makes books (holding the two look-up files).
  std::string scratch(const char* name) const {
    const std::string d = dir_ + "/" + name;
    fs::remove_all(d);
    fs::create_directories(d);
    for (const char* file : {"ACCOUNTS.DAT", "TYPES.DAT"}) {
      fs::copy_file(dir_ + "/" + file, d + "/" + file);
    }
    return d;
  }

 private:
  void write_csv(bool shuffled) {
    std::ofstream(csv("types")) << "code,description\n1,Cash\n2,Credit Card\n3,Check\n"
                                   "4,Debit Card\n5,Transfer\n6,Petty Cash\n7,Voucher\n"
                                   "8,Wire\n9,Other\n";
    std::ofstream accounts(csv("accounts"));
    accounts << "number,description\n";
    for (int a = 101; a <= 160; ++a) accounts << a << ",Account " << a << "\n";
    accounts.close();
    std::vector<uint32_t> order(static_cast<size_t>(n_));
    std::iota(order.begin(), order.end(), 0u);
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
    std::FILE* f = std::fopen(csv("transactions").c_str(), "w");
    std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    std::fputs("date,type,account,reference,amount,description\n", f);
    std::ofstream(csv("statement") + ".rules") << "SHOP 101 1\n";
    std::vector<std::pair<int64_t, long>> statement;  // day and cents of the entries
    const int64_t quarter = model::day_number(1999, 10, 1);
    const int64_t days = kLastDay - kFirstDay + 1;
    for (const uint32_t place : order) {
      const int64_t i = place;
      const int64_t day = kFirstDay + i * days / n_;
      // The reference is the transaction's place within its day: every key is unique.
      const int64_t day_start = ((day - kFirstDay) * n_ + days - 1) / days;
      uint64_t h = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
      h *= 0xBF58476D1CE4E5B9ull;
      h ^= h >> 32;
      const long cents = static_cast<long>((h >> 20) % 1000000) - 10000;
      if (day >= quarter && h % 9 == 0 && (h >> 8) % 60 == 0 && cents > 0) {
        statement.emplace_back(day, cents);  // type 1, account 101: the books hold it
      }
      model::CivilDate date;
      model::civil_date(day, &date);
      std::fprintf(f, "%04d-%02d-%02d,%d,%d,%lld,%s%ld.%02ld,Payee number %lld\n", date.year,
                   date.month, date.day, 1 + static_cast<int>(h % 9),
                   101 + static_cast<int>((h >> 8) % 60), static_cast<long long>(i - day_start),
                   cents < 0 ? "-" : "", std::labs(cents) / 100, std::labs(cents) % 100,
                   static_cast<long long>(i % 100000));
    }
    std::fclose(f);
    // The rest of the statement's entries at amounts above any of the books'.
    for (int64_t i = static_cast<int64_t>(statement.size()); i < 5000; ++i) {
      statement.emplace_back(quarter + i * (kLastDay - quarter + 1) / 5000, 990000 + i);
    }
    std::sort(statement.begin(), statement.end());
    std::ofstream entries(csv("statement"));
    entries << "Date,Description,Amount\n";
    for (const auto& [day, cents] : statement) {
      model::CivilDate date;
      model::civil_date(day, &date);
      char line[64];
      std::snprintf(line, sizeof line, "%04d-%02d-%02d,SHOP,-%ld.%02ld\n", date.year, date.month,
                    date.day, cents / 100, cents % 100);
      entries << line;
    }
  }

  int64_t n_;
  std::string dir_;
};

Books& books(int64_t n, bool shuffled) {
  static std::map<std::pair<int64_t, bool>, std::unique_ptr<Books>> made;
  auto& b = made[{n, shuffled}];
  if (!b) b = std::make_unique<Books>(n, shuffled);
  return *b;
}

Books& books_of(const benchmark::State& state) {
  return books(state.range(0), state.range(1) != 0);
}

// Runs each command after R, the least of the runs shown; false (skipped) when one failed.
// `extra` runs too, its least time in *extra_seconds (sqlite3's .import beside the import).
bool measure(benchmark::State& state, const Books& b, const std::function<Run()>& once,
             const std::function<Run()>& extra = nullptr, double* extra_seconds = nullptr) {
  books_bench::Least command, reference, beside;
  for (int i = 0; i < books_bench::runs(); ++i) {
    reference.add(books_bench::reference_scan(b.dir()));
    if (extra) beside.add(extra());
    command.add(once());
    if (!command.ok || !reference.ok || (extra && !beside.ok)) {
      state.SkipWithError("a run failed");
      return false;
    }
  }
  state.SetIterationTime(command.seconds);
  state.counters["rss_mb"] = command.rss_mb;
  state.counters["ref_s"] = reference.seconds;
  state.counters["ratio"] = command.seconds / reference.seconds;
  state.counters["load"] = books_bench::load_average();
  if (extra_seconds != nullptr) *extra_seconds = beside.seconds;
  return true;
}

std::vector<std::string> with_dir(const Books& b, std::vector<std::string> args) {
  for (std::string& a : args) {
    if (a.rfind("@", 0) == 0) a = b.dir() + "/" + a.substr(1);
  }
  return args;
}

void BM_Tool(benchmark::State& state, std::vector<std::string> args) {
  Books& b = books_of(state);
  for (auto _ : state) {
    measure(state, b, [&] { return books_bench::tool(b.dir(), with_dir(b, args)); });
  }
}

void BM_ReferenceScan(benchmark::State& state) {
  Books& b = books_of(state);
  for (auto _ : state) measure(state, b, [&] { return books_bench::reference_scan(b.dir()); });
}

// The import of every transaction into empty books, beside sqlite3's .import of the same CSV
// into a table with the same unique key.
void BM_Import(benchmark::State& state) {
  Books& b = books_of(state);
  for (auto _ : state) {
    double sqlite_import = 0;
    const bool ok = measure(
        state, b,
        [&] {
          const std::string dir = b.scratch("import");
          return books_bench::tool(dir, {"import", "transactions", b.csv("transactions")});
        },
        [&] { return books_bench::sqlite_import(b.csv("transactions"), b.dir() + "/sq.db"); },
        &sqlite_import);
    if (!ok) return;
    state.counters["sqlite_import_s"] = sqlite_import;
    state.counters["to_sqlite_import"] =
        sqlite_import > 0 ? state.counters["ratio"] * state.counters["ref_s"] / sqlite_import : 0;
  }
}

// The detailed report of the whole period as the first report after an import (imported afresh,
// untimed, before each run).
void BM_FirstReportAfterImport(benchmark::State& state) {
  Books& b = books_of(state);
  for (auto _ : state) {
    measure(state, b, [&] {
      const std::string dir = b.scratch("first");
      if (!books_bench::tool(dir, {"import", "transactions", b.csv("transactions")}).ok) {
        return Run{};
      }
      return books_bench::tool(dir, {"report", "detailed", "--from", "1989-01-01", "--to",
                                     "1999-12-31", "-o", dir + "/report.txt"});
    });
  }
}

void BM_Copy(benchmark::State& state) {
  Books& b = books_of(state);
  for (auto _ : state) {
    measure(state, b, [&] {
      const std::string to = b.dir() + "/copy";
      fs::remove_all(to);
      const Run r = books_bench::tool(b.dir(), {"copy", "--to", to});
      fs::remove_all(to);
      return r;
    });
  }
}

// The program's purge of 1989 into the archive, in a child process (the program has no command
// line for it): its count of records moved.
Run purge(const Books& b) {
  return books_bench::child([&] {
    if (!data::open_books(runtime::BooksLocation::directory(b.dir())).empty()) return false;
    const int64_t moved = data::purge_transactions(model::day_number(1990, 1, 1));
    runtime::close_all_files();
    return moved > 0;
  });
}

Run restore(const Books& b) {
  return books_bench::tool(b.dir(), {"restore", "--from", "1989-01-01", "--to", "1989-12-31"});
}

// Purge and restore, each timed with the other run untimed, so that the books are as they were.
void BM_Purge(benchmark::State& state) {
  Books& b = books_of(state);
  for (auto _ : state) {
    measure(state, b, [&] {
      const Run r = purge(b);
      return restore(b).ok ? r : Run{};
    });
  }
}

void BM_Restore(benchmark::State& state) {
  Books& b = books_of(state);
  for (auto _ : state) {
    measure(state, b, [&] { return purge(b).ok ? restore(b) : Run{}; });
  }
}

// The program printing the detailed report of the whole period into a printer file.
void BM_ProgramPrintsReport(benchmark::State& state) {
  Books& b = books_of(state);
  for (auto _ : state) {
    measure(state, b, [&] {
      const Run r = books_bench::child([&] {
        if (!data::open_books(runtime::BooksLocation::directory(b.dir())).empty()) return false;
        std::unique_ptr<runtime::Printer> printer =
            runtime::make_printer(b.dir() + "/PRINTOUT.TXT");
        runtime::Platform platform;
        platform.printer = printer.get();
        runtime::install(platform);
        runtime::set_device_error_handler(nullptr);
        WRK::FROM_DATE.set_scaled(kFirstDay);
        WRK::TO_DATE.set_scaled(kLastDay);
        EXP_RPT();
        return runtime::print_errorcode() == 0;
      });
      fs::remove(b.dir() + "/PRINTOUT.TXT");
      return r;
    });
  }
}

// The start of the program: expense --version, beside R.
void BM_Start(benchmark::State& state) {
  Books& b = books_of(state);
  for (auto _ : state) measure(state, b, [&] { return books_bench::program({"--version"}); });
}

// SHOW_TRANS from its call to its first wait for a key, over a freshly opened TRANSACT.DAT.
void BM_OpenBrowse(benchmark::State& state) {
  Books& b = books_of(state);
  data::place_books(runtime::BooksLocation::directory(b.dir()));
  books_bench::FirstKey terminal;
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
    const auto start = std::chrono::steady_clock::now();
    SHOW_TRANS();
    state.SetIterationTime(std::chrono::duration<double>(terminal.at() - start).count());
  }
  runtime::close_all_files();
  runtime::install({});
  data::place_books(runtime::BooksLocation());
}

void cases(benchmark::internal::Benchmark* b) {
  for (const int64_t n : books_bench::sizes()) {
    for (const int64_t order : books_bench::orders()) b->Args({n, order});
  }
  b->ArgNames({"transactions", "order"})
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

const std::vector<std::string> kWholePeriod = {"--from", "1989-01-01", "--to", "1999-12-31"};
const std::vector<std::string> kOneMonth = {"--from", "1995-03-01", "--to", "1995-03-31"};

std::vector<std::string> report_of(const char* kind, const std::vector<std::string>& period) {
  std::vector<std::string> args = {"report", kind};
  args.insert(args.end(), period.begin(), period.end());
  args.insert(args.end(), {"-o", "@report.txt"});
  return args;
}

BENCHMARK(BM_ReferenceScan)->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ReportDetailedWhole, report_of("detailed", kWholePeriod))->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ReportDetailedOneMonth, report_of("detailed", kOneMonth))->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ReportByTypeWhole, report_of("by-type", kWholePeriod))->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ReportJournalWhole, report_of("journal", kWholePeriod))->Apply(cases);
BENCHMARK(BM_FirstReportAfterImport)->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ExportCsv,
                  std::vector<std::string>{"export", "transactions", "-o", "@export.csv"})
    ->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ExportJournal,
                  std::vector<std::string>{"export", "transactions", "--format", "journal", "-o",
                                           "@export.journal"})
    ->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ExportAllJournal,
                  std::vector<std::string>{"export", "all", "--format", "journal", "-o",
                                           "@all.journal"})
    ->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, Check, std::vector<std::string>{"check"})->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ChartWhole,
                  [] {
                    std::vector<std::string> args = {"chart"};
                    args.insert(args.end(), kWholePeriod.begin(), kWholePeriod.end());
                    args.insert(args.end(), {"-o", "@chart.svg"});
                    return args;
                  }())
    ->Apply(cases);
BENCHMARK(BM_Copy)->Apply(cases);
BENCHMARK(BM_Import)->Apply(cases);
BENCHMARK_CAPTURE(BM_Tool, ImportStatementDryRun,
                  std::vector<std::string>{"import", "statement", "@statement.csv", "--rules",
                                           "@statement.csv.rules", "--dry-run"})
    ->Apply(cases);
BENCHMARK(BM_Purge)->Apply(cases);
BENCHMARK(BM_Restore)->Apply(cases);
BENCHMARK(BM_ProgramPrintsReport)->Apply(cases);
BENCHMARK(BM_Start)->Apply(cases);
BENCHMARK(BM_OpenBrowse)->Apply(cases)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
