// Speed of the keyed file services on transaction files of 1,000 and 1,000,000 records: moving
// along TRA:TRANS_KEY, skips, gets, counts, building TRA:ACCT_KEY, open, bulk and durable adds,
// and the memory of a read through the whole file. The files are made once per run (in bulk
// work, in key order) in a temporary directory and shared by every benchmark.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace {

using runtime::DecimalField;
using runtime::Key;
using runtime::KeyedFile;
using runtime::StringField;

// The benchmark directory, removed when the run ends.
class BenchDir {
 public:
  BenchDir() {
    char pattern[] = "/tmp/vnx_bench_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~BenchDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

BenchDir& bench_dir() {
  static BenchDir dir;
  return dir;
}

// A transaction file with its own fields, over the layout of TRANSACT.DAT.
struct Transactions {
  explicit Transactions(const std::string& name)
      : file(layout(name)),
        date(file.buffer(), field("DATE")),
        type(file.buffer(), field("TYPE")),
        reference(file.buffer(), field("REFERENCE")),
        account(file.buffer(), field("ACCOUNT")),
        amount(file.buffer(), field("AMOUNT")),
        desc(file.buffer(), field("DESC")),
        trans_key(file, 0),
        acct_key(file, 3) {}

  static runtime::FileDef layout(const std::string& name) {
    runtime::FileDef def = data::transactions_layout();
    def.name = bench_dir().path() + "/" + name;
    return def;
  }
  static const runtime::FieldDef& field(const std::string& name) {
    for (const runtime::FieldDef& f : data::transactions_layout().fields) {
      if (f.name == name) return f;
    }
    std::abort();
  }
  // Fills the buffer with transaction i of a file: 250 a day from 1 January 1989, each day's
  // (type, account) pairs distinct and in key order.
  void fill(int64_t i) {
    runtime::clear(file);
    int64_t k = i % 250;
    date.set_scaled(68670 + i / 250);
    type.set_scaled(1 + k / 28);
    account.set_scaled(100 + k % 28);
    reference.set_scaled(i % 100000);
    amount.set_scaled((i * 7919) % 1000000 - 20000);
    desc = "Payee " + std::to_string(i % 1000);
  }

  KeyedFile file;
  DecimalField date, type, reference, account, amount;
  StringField desc;
  Key trans_key, acct_key;
};

// The shared file of n records, made on first use.
Transactions& file_of(int64_t n) {
  bench_dir();  // made first, so removed after the files are closed
  static std::map<int64_t, std::unique_ptr<Transactions>> files;
  auto& t = files[n];
  if (!t) {
    t = std::make_unique<Transactions>("T" + std::to_string(n));
    runtime::create(t->file);
    auto start = std::chrono::steady_clock::now();
    runtime::begin_bulk(t->file);
    for (int64_t i = 0; i < n; ++i) {
      t->fill(i);
      runtime::add(t->file);
      if (runtime::errorcode() != 0) std::abort();
    }
    runtime::commit_bulk(t->file);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "made a file of %lld records in %.2f s (%.1f MB)\n",
                 static_cast<long long>(n), s,
                 static_cast<double>(std::filesystem::file_size(t->file.path())) / 1e6);
  }
  return *t;
}

void check(benchmark::State& state) {
  if (runtime::errorcode() != 0) state.SkipWithError(runtime::last_error_detail().c_str());
}

void BM_NextAlongTransKey(benchmark::State& state) {
  Transactions& t = file_of(state.range(0));
  runtime::set(t.trans_key);
  for (auto _ : state) {
    runtime::next(t.file);
    if (runtime::errorcode() != 0) {
      runtime::set(t.trans_key);
      runtime::next(t.file);
    }
  }
  check(state);
}
BENCHMARK(BM_NextAlongTransKey)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_PreviousAlongTransKey(benchmark::State& state) {
  Transactions& t = file_of(state.range(0));
  runtime::set(t.trans_key);
  for (auto _ : state) {
    runtime::previous(t.file);
    if (runtime::errorcode() != 0) {
      runtime::set(t.trans_key);
      runtime::previous(t.file);
    }
  }
  check(state);
}
BENCHMARK(BM_PreviousAlongTransKey)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// One iteration is a skip of +10 and one of -10 from a record in the middle.
void BM_SkipTenForwardAndBack(benchmark::State& state) {
  Transactions& t = file_of(state.range(0));
  runtime::set(t.trans_key);
  runtime::skip(t.file, state.range(0) / 2);
  for (auto _ : state) {
    runtime::skip(t.file, 10);
    runtime::skip(t.file, -10);
  }
  check(state);
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SkipTenForwardAndBack)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_GetByKey(benchmark::State& state) {
  Transactions& t = file_of(state.range(0));
  std::mt19937_64 random(1);
  std::vector<int64_t> wanted(4096);
  for (int64_t& w : wanted) w = static_cast<int64_t>(random() % static_cast<uint64_t>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    t.fill(wanted[i++ % wanted.size()]);
    runtime::get(t.file, t.trans_key);
  }
  check(state);
}
BENCHMARK(BM_GetByKey)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_GetByRecordNumber(benchmark::State& state) {
  Transactions& t = file_of(state.range(0));
  std::mt19937_64 random(2);
  std::vector<int64_t> wanted(4096);
  for (int64_t& w : wanted) w = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) runtime::get(t.file, wanted[i++ % wanted.size()]);
  check(state);
}
BENCHMARK(BM_GetByRecordNumber)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// What a browse table asks on every pass and after every move.
void BM_RecordsAndEof(benchmark::State& state) {
  Transactions& t = file_of(state.range(0));
  runtime::set(t.trans_key);
  runtime::skip(t.file, state.range(0) / 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(runtime::records(t.trans_key));
    benchmark::DoNotOptimize(runtime::eof(t.file));
  }
}
BENCHMARK(BM_RecordsAndEof)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_BuildAcctKey(benchmark::State& state) {
  Transactions& t = file_of(state.range(0));
  for (auto _ : state) runtime::build(t.acct_key);
  check(state);
  state.counters["entries"] = static_cast<double>(runtime::records(t.acct_key));
}
BENCHMARK(BM_BuildAcctKey)->Arg(1000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  Transactions& made = file_of(state.range(0));
  runtime::close(made.file);
  Transactions t("T" + std::to_string(state.range(0)));
  for (auto _ : state) {
    runtime::open(t.file);
    state.PauseTiming();
    if (runtime::errorcode() != 0) state.SkipWithError(runtime::last_error_detail().c_str());
    runtime::close(t.file);
    state.ResumeTiming();
  }
  runtime::open(made.file);
}
BENCHMARK(BM_Open)->Arg(1000)->Arg(1000000)->Iterations(20)->Unit(benchmark::kMillisecond);

// 100,000 adds in shuffled key order to an empty file, in one bulk transaction.
void BM_BulkAdd100k(benchmark::State& state) {
  std::vector<int64_t> order(100000);
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int64_t>(i);
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (auto _ : state) {
    state.PauseTiming();
    Transactions t("BULK");
    runtime::create(t.file);
    state.ResumeTiming();
    runtime::begin_bulk(t.file);
    for (int64_t i : order) {
      t.fill(i);
      runtime::add(t.file);
    }
    runtime::commit_bulk(t.file);
    check(state);
    state.PauseTiming();
    runtime::close(t.file);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(order.size()));
}
BENCHMARK(BM_BulkAdd100k)->Iterations(3)->Unit(benchmark::kMillisecond);

// One add, committed and synced on its own.
void BM_DurableAdd(benchmark::State& state) {
  static Transactions t("DURABLE");
  if (!t.file.is_open()) runtime::create(t.file);
  static int64_t i = 0;
  for (auto _ : state) {
    t.fill(i++);
    runtime::add(t.file);
  }
  check(state);
}
BENCHMARK(BM_DurableAdd)->Unit(benchmark::kMicrosecond);

long resident_kb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Reads every record in key order; the resident memory before and after shows it stays flat.
void BM_ReadAllInKeyOrder(benchmark::State& state) {
  Transactions& t = file_of(state.range(0));
  int64_t n = 0;
  long before = resident_kb(), after = 0;
  for (auto _ : state) {
    runtime::set(t.trans_key);
    for (runtime::next(t.file); runtime::errorcode() == 0; runtime::next(t.file)) ++n;
    after = resident_kb();
  }
  state.counters["records"] = static_cast<double>(n / static_cast<int64_t>(state.iterations()));
  state.counters["rss_before_kB"] = static_cast<double>(before);
  state.counters["rss_after_kB"] = static_cast<double>(after);
}
BENCHMARK(BM_ReadAllInKeyOrder)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
