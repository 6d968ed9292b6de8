// expense-tool on books of a million transactions (200 accounts, 9 types, dates over 1989 ...
// 1999): the import of the CSV file, the CSV export, the detailed report of the whole period
// (twice) and the check of the books, each run once. The peak resident memory of the process so far
// is shown with each (max_rss_mb), so that a command whose memory grows with the file shows it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tool/cli.h"

namespace {

constexpr int kTransactions = 1000000;

// The working directory of the books, made once.
const std::string& books() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/expense-tool-bench-XXXXXX";
    std::string d = ::mkdtemp(pattern);
    std::FILE* f = std::fopen((d + "/types.csv").c_str(), "w");
    std::fputs("code,description\n", f);
    for (int i = 1; i <= 9; ++i) std::fprintf(f, "%d,Type %d\n", i, i);
    std::fclose(f);
    f = std::fopen((d + "/accounts.csv").c_str(), "w");
    std::fputs("number,description\n", f);
    for (int i = 1; i <= 200; ++i) std::fprintf(f, "%d,Account %d\n", i, i);
    std::fclose(f);
    f = std::fopen((d + "/transactions.csv").c_str(), "w");
    std::fputs("date,type,account,reference,amount,description\n", f);
    std::mt19937 random(1);
    for (int i = 0; i < kTransactions; ++i) {
      int year = 1989 + static_cast<int>(random() % 11);
      int month = 1 + static_cast<int>(random() % 12);
      int day = 1 + static_cast<int>(random() % 28);
      long cents = static_cast<long>(random() % 1000000) - 10000;
      std::fprintf(f, "%04d-%02d-%02d,%d,%d,%d,%s%ld.%02ld,Payee number %d\n", year, month, day,
                   1 + static_cast<int>(random() % 9), 1 + i % 200, (i / 200) % 100000,
                   cents < 0 ? "-" : "", std::labs(cents) / 100, std::labs(cents) % 100, i);
    }
    std::fclose(f);
    return d;
  }();
  return dir;
}

int tool(std::vector<std::string> args) {
  args.push_back("--dir");
  args.push_back(books());
  static std::FILE* null = std::fopen("/dev/null", "w");
  return tool::run(args, tool::Io{null, stderr});
}

void memory(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // The resident size split after the run: memory the tool holds, and pages of the data files
  // seen through their memory map (the system's file cache, not the tool's own memory).
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    double kb = 0;
    if (std::sscanf(line.c_str(), "RssAnon: %lf", &kb) == 1) state.counters["anon_mb"] = kb / 1024;
    if (std::sscanf(line.c_str(), "RssFile: %lf", &kb) == 1) state.counters["file_mb"] = kb / 1024;
  }
}

void BM_ImportTransactions(benchmark::State& state) {
  const std::string& dir = books();
  if (tool({"import", "types", dir + "/types.csv"}) != 0 ||
      tool({"import", "accounts", dir + "/accounts.csv"}) != 0) {
    state.SkipWithError("the accounts and types could not be imported");
    return;
  }
  for (auto _ : state) {
    if (tool({"import", "transactions", dir + "/transactions.csv"}) != 0) {
      state.SkipWithError("import failed");
    }
  }
  memory(state);
}
BENCHMARK(BM_ImportTransactions)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ExportTransactions(benchmark::State& state) {
  for (auto _ : state) {
    if (tool({"export", "transactions", "--output", books() + "/export.csv"}) != 0) {
      state.SkipWithError("export failed");
    }
  }
  memory(state);
}
BENCHMARK(BM_ExportTransactions)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ExportJournal(benchmark::State& state) {
  for (auto _ : state) {
    if (tool({"export", "transactions", "--format", "journal", "--output",
              books() + "/export.journal"}) != 0) {
      state.SkipWithError("export failed");
    }
  }
  memory(state);
}
BENCHMARK(BM_ExportJournal)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The first report after the import fills the index it reads; a second one finds it current.
void BM_DetailedReport(benchmark::State& state) {
  for (auto _ : state) {
    if (tool({"report", "detailed", "--from", "01/01/89", "--to", "12/31/99", "--output",
              books() + "/report.txt"}) != 0) {
      state.SkipWithError("report failed");
    }
  }
  memory(state);
}
BENCHMARK(BM_DetailedReport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_DetailedReport)
    ->Name("BM_DetailedReportAgain")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_Check(benchmark::State& state) {
  for (auto _ : state) {
    if (tool({"check"}) != 0) state.SkipWithError("the books are not sound");
  }
  memory(state);
  std::filesystem::remove_all(books());
}
BENCHMARK(BM_Check)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
