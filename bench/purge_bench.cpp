// The purge of old transactions on the keyed files: half of a file of n transactions moved to a
// fresh archive, whole or not at all (the books rebuilt, untimed, before every run), in a
// temporary directory of books.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/books.h"
#include "data/records.h"
#include "data/archive.h"
#include "model/calendar.h"

namespace {

void fill_books(const std::string& dir, int n) {
  runtime::create(TRA::FILE);
  runtime::begin_bulk(TRA::FILE);
  for (int i = 0; i < n; ++i) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(model::day_number(1990, 1, 1) + (i % 2 == 0 ? 0 : 1500) + i % 1000);
    TRA::TYPE.set_scaled(1 + i % 9);
    TRA::REFERENCE.set_scaled(i % 99999);
    TRA::ACCOUNT.set_scaled(i / 99999);
    TRA::AMOUNT.set_scaled(1234);
    TRA::DESC = "Office supplies";
    runtime::add(TRA::FILE);
  }
  runtime::commit_bulk(TRA::FILE);
  ::unlink((dir + "/ARCHIVE.DAT").c_str());
}

void BM_PurgeHalfOfTheBooks(benchmark::State& state) {
  char pattern[] = "/tmp/vnx_purge_bench_XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  data::place_books(runtime::BooksLocation::directory(dir));
  const int n = static_cast<int>(state.range(0));
  const int64_t before = model::day_number(1990, 1, 1) + 1500;
  int64_t purged = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fill_books(dir, n);
    state.ResumeTiming();
    purged = data::purge_transactions(before);
    benchmark::DoNotOptimize(purged);
  }
  if (purged != n / 2) state.SkipWithError("the purge did not move half of the books");
  state.SetItemsProcessed(state.iterations() * purged);
  runtime::close(TRA::FILE);
  data::place_books(runtime::BooksLocation());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PurgeHalfOfTheBooks)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
