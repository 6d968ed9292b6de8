// What the books' history costs bulk work: the import of 1,000,000 transactions (60 accounts, 9
// types, dates at random over 1989 ... 1999, in that random order) into an empty TRANSACT.DAT,
// with the history kept as the programs keep it (one entry for the whole import) and without any
// history at all (runtime::keep_histories(false)), and the undo of that import. Each import runs
// expense-tool's command line in a child process of its own, three times; the time shown is the
// median, and beside it the size of TRANSACT.DAT and its log once the import is committed
// (file_mb), and for the import with its history the bytes the history holds (history_bytes,
// read with SQLite from the file itself).
//
// Set VNX_HISTORY_BENCH_ROWS (e.g. "100000") for another size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/files/history.h"
#include "tool/cli/cli.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

int64_t rows() {
  const char* n = std::getenv("VNX_HISTORY_BENCH_ROWS");
  return n != nullptr && std::atoll(n) > 0 ? std::atoll(n) : 1000000;
}

// The books' directory with its CSV files and the types and accounts imported, made once.
class Books {
 public:
  Books() {
    char pattern[] = "/tmp/vnx_history_bench_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    write_csv();
    run({"import", "types", dir_ + "/types.csv"}, true);
    run({"import", "accounts", dir_ + "/accounts.csv"}, true);
  }
  ~Books() { std::filesystem::remove_all(dir_); }
  const std::string& dir() const { return dir_; }

  // Runs the tool's command line on the books in a child process (its output thrown away), with
  // the history kept or not. Answers the seconds it took, or a negative number when it failed.
  double run(std::vector<std::string> args, bool history, const std::string& input = "") const {
    args.push_back("--dir");
    args.push_back(dir_);
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      runtime::keep_histories(history);
      std::FILE* null = std::fopen("/dev/null", "w");
      std::FILE* in =
          input.empty() ? stdin : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
      ::_exit(tool::run(args, tool::Io{null, null, in}));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
  }
  void remove_transactions() const {
    for (const char* side : {"", "-wal", "-shm"}) {
      std::filesystem::remove(dir_ + "/TRANSACT.DAT" + side);
    }
  }
  double transactions_mb() const {
    double bytes = 0;
    for (const char* side : {"", "-wal"}) {
      std::error_code ignored;
      const auto size = std::filesystem::file_size(dir_ + "/TRANSACT.DAT" + side, ignored);
      if (!ignored) bytes += static_cast<double>(size);
    }
    return bytes / 1e6;
  }
  // The bytes the history of TRANSACT.DAT holds: every column of every entry.
  double history_bytes() const {
    sqlite3* db = nullptr;
    double bytes = 0;
    if (sqlite3_open_v2((dir_ + "/TRANSACT.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db,
                         "SELECT coalesce(sum(8 + 8 + length(person) + length(program) +"
                         " length(action) + length(detail) + 8 + coalesce(length(before), 0) +"
                         " coalesce(length(after), 0) + length(added) + length(removed) + 8 + 8),"
                         " 0) FROM history",
                         -1, &stmt, nullptr);
      if (sqlite3_step(stmt) == SQLITE_ROW) bytes = sqlite3_column_double(stmt, 0);
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return bytes;
  }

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
    for (int64_t i = 0; i < rows(); ++i) {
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

  std::string dir_;
};

Books& books() {
  static Books b;
  return b;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The import into an empty TRANSACT.DAT, with or without the history.
void BM_Import(benchmark::State& state, bool history) {
  Books& b = books();
  for (auto _ : state) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
      b.remove_transactions();
      const double t = b.run({"import", "transactions", b.dir() + "/transactions.csv"}, history);
      if (t < 0) {
        state.SkipWithError("the import failed");
        return;
      }
      times.push_back(t);
    }
    state.SetIterationTime(median(times));
    state.counters["rows"] = static_cast<double>(rows());
    state.counters["file_mb"] = b.transactions_mb();
    state.counters["history_bytes"] = history ? b.history_bytes() : 0;
  }
}

// Taking the import back: every record it added read, summed against its check sum and deleted.
void BM_UndoOfTheImport(benchmark::State& state) {
  Books& b = books();
  for (auto _ : state) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
      b.remove_transactions();
      if (b.run({"import", "transactions", b.dir() + "/transactions.csv"}, true) < 0) {
        state.SkipWithError("the import failed");
        return;
      }
      const double t = b.run({"undo", "--yes"}, true);
      if (t < 0) {
        state.SkipWithError("the undo failed");
        return;
      }
      times.push_back(t);
    }
    state.SetIterationTime(median(times));
    state.counters["rows"] = static_cast<double>(rows());
  }
}

BENCHMARK_CAPTURE(BM_Import, with_history, true)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Import, without_history, false)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_UndoOfTheImport)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
