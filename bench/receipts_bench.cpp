// What the files beside the books cost, on books of a million transactions in a directory: the
// tax summary of the whole period (its ratio to the detailed report of the same period is the
// counter ratio_to_report), the detailed report of the transactions no statement confirmed with
// a tenth of them marked (ratio to the whole report), and a receipt of 25 MB attached through the
// tool (the SHA-256 of its bytes and their write into RECEIPTS.DAT, made durable), beside the
// SHA-256 alone. Each report runs expense-tool's command in this process, its output into a file.
//
// The books are made once for the binary in a directory of their own under /tmp and removed
// afterwards.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/cleared.h"
#include "bench/report_books.h"
#include "data/records.h"
#include "data/tax_lines.h"
#include "runtime/files/keyed_file.h"
#include "runtime/files/sha256.h"
#include "tool/cli/cli.h"

namespace {

using report_books::kAccounts;
using report_books::kFirstDay;

constexpr int64_t kRecords = 1000000;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class BenchBooks {
 public:
  BenchBooks() {
    char pattern[] = "/tmp/vnx_receipts_bench_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    data::place_books(runtime::BooksLocation::directory(dir_));
    report_books::make_accounts();
    report_books::make_types();
    // Half the accounts on one of ten tax lines, a third of those with a rate.
    data::place_tax_lines();
    runtime::create(TAX::FILE);
    runtime::begin_bulk(TAX::FILE);
    for (int a = 1; a <= kAccounts; a += 2) {
      runtime::clear(TAX::FILE);
      TAX::ACCOUNT.set_scaled(100 + a);
      TAX::TAX_LINE = "Line " + std::to_string(a % 10);
      TAX::HAS_VAT.set_scaled(a % 3 == 0 ? 1 : 0);
      TAX::VAT.set_scaled(a % 3 == 0 ? 1900 : 0);
      runtime::add(TAX::FILE);
    }
    runtime::commit_bulk(TAX::FILE);
    runtime::close(TAX::FILE);
    runtime::create(TRA::FILE);
    data::place_cleared();
    runtime::create(CLR::FILE);
    runtime::begin_bulk(TRA::FILE);
    runtime::begin_bulk(CLR::FILE);
    for (int64_t i = 0; i < kRecords; ++i) {
      report_books::set_transaction(i);
      runtime::add(TRA::FILE);
      if (i % 10 == 0) {
        runtime::clear(CLR::FILE);
        CLR::DATE = TRA::DATE;
        CLR::TYPE = TRA::TYPE;
        CLR::ACCOUNT = TRA::ACCOUNT;
        CLR::REFERENCE = TRA::REFERENCE;
        CLR::AMOUNT = TRA::AMOUNT;
        runtime::add(CLR::FILE);
      }
    }
    runtime::commit_bulk(CLR::FILE);
    runtime::commit_bulk(TRA::FILE);
    if (runtime::errorcode() != 0) {
      std::fprintf(stderr, "making the books: %s\n", runtime::last_error_detail().c_str());
      std::exit(1);
    }
    runtime::close_all_files();
    last_day_ = kFirstDay + (kRecords - 1) / 250;
  }
  ~BenchBooks() {
    runtime::close_all_files();
    data::place_books(runtime::BooksLocation());
    std::filesystem::remove_all(dir_);
  }
  const std::string& dir() const { return dir_; }
  std::string last_date() const { return "1999-12-14"; }  // the day of the last transaction

 private:
  std::string dir_;
  int64_t last_day_ = 0;
};

BenchBooks& books() {
  static std::unique_ptr<BenchBooks> made;
  if (!made) made = std::make_unique<BenchBooks>();
  return *made;
}

// Runs one command of expense-tool on the books, its output thrown away: its seconds.
double tool_seconds(std::vector<std::string> args) {
  BenchBooks& b = books();
  args.insert(args.end(), {"--dir", b.dir()});
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  const auto start = std::chrono::steady_clock::now();
  const int status = tool::run(args, tool::Io{nowhere, stderr, stdin});
  const double s = seconds_since(start);
  std::fclose(nowhere);
  if (status != 0) std::fprintf(stderr, "expense-tool exited %d\n", status);
  return s;
}

std::vector<std::string> report(const char* kind) {
  return {"report", kind,
          "--from", "1989-01-01",
          "--to",   books().last_date(),
          "-o",     books().dir() + "/out.txt"};
}

double whole_report_seconds() {
  static const double seconds = tool_seconds(report("detailed"));
  return seconds;
}

void BM_TaxSummaryWholePeriod(benchmark::State& state) {
  const double report_s = whole_report_seconds();
  double total = 0;
  for (auto _ : state) {
    const double s = tool_seconds(report("tax"));
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["ratio_to_report"] = total / static_cast<double>(state.iterations()) / report_s;
}
BENCHMARK(BM_TaxSummaryWholePeriod)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

void BM_DetailedReportUncleared(benchmark::State& state) {
  const double report_s = whole_report_seconds();
  std::vector<std::string> args = report("detailed");
  args.push_back("--uncleared");
  double total = 0;
  for (auto _ : state) {
    const double s = tool_seconds(args);
    state.SetIterationTime(s);
    total += s;
  }
  state.counters["ratio_to_report"] = total / static_cast<double>(state.iterations()) / report_s;
}
BENCHMARK(BM_DetailedReportUncleared)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

void BM_Sha256(benchmark::State& state) {
  const std::string bytes(25 * 1024 * 1024, 'r');
  for (auto _ : state) benchmark::DoNotOptimize(runtime::sha256_hex(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

// A receipt of 25 MB attached to a transaction of the books; each run's bytes differ, so that
// each is kept anew.
void BM_AttachReceipt25MB(benchmark::State& state) {
  const std::string file = books().dir() + "/scan.pdf";
  std::string bytes(25 * 1024 * 1024, 's');
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bytes[0] = static_cast<char>('a' + run++);
    std::ofstream(file, std::ios::binary) << bytes;
    state.ResumeTiming();
    const double s = tool_seconds({"receipt", "add", file, "--date", "1989-01-01", "--type", "1",
                                   "--account", "101", "--reference", "0"});
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_AttachReceipt25MB)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
