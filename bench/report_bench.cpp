// The expense report routine over an in-memory file of a million transactions, printing to a
// printer that throws the bytes away: the cost of selection, grouping, filling the sections and
// paging, without the keyed files.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/calendar.h"
#include "reports/expense_reports.h"
#include "runtime/core/platform.h"
#include "runtime/print/print_job.h"

namespace {

class NullPrinter : public runtime::Printer {
 public:
  bool begin_job(std::string*) override { return true; }
  bool write(std::string_view bytes, std::string*) override {
    bytes_ += bytes.size();
    return true;
  }
  bool end_job(std::string*) override { return true; }
  std::string device_name() const override { return "NULL"; }
  size_t bytes_ = 0;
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

// The records already in index order: build() has nothing to sort.
class VectorSource : public reports::ReportSource {
 public:
  VectorSource(std::vector<Record> records, Record* buffer)
      : records_(std::move(records)), buffer_(buffer) {}
  void build() override {}
  void start() override { next_ = 0; }
  bool eof() override { return next_ >= records_.size(); }
  void next() override { *buffer_ = records_[next_++]; }
  std::string lookup_description(int64_t) override { return "Expense account"; }

 private:
  std::vector<Record> records_;
  Record* buffer_;
  size_t next_ = 0;
};

// n records over 100 accounts, in account and date order; every other day outside the period
// when half_selected.
std::vector<Record> make_records(int n, bool half_selected) {
  std::vector<Record> records;
  records.reserve(static_cast<size_t>(n));
  int per_account = n / 100;
  int64_t first = model::day_number(1991, 1, 1);
  for (int i = 0; i < n; ++i) {
    int64_t account = 1 + i / per_account;
    int64_t date = first + (i % per_account) * 365 / per_account;
    if (half_selected && i % 2 == 1) date += 400;  // next year: outside the period
    records.push_back(
        {date, 1 + i % 9, i % 100000, account, 1 + i % 50000, "Description of the payee      "});
  }
  return records;
}

void BM_ExpenseReport(benchmark::State& state) {
  NullPrinter printer;
  runtime::Platform platform;
  platform.printer = &printer;
  runtime::install(platform);

  Record record{};
  int64_t from = model::day_number(1991, 1, 1), to = model::day_number(1991, 12, 31);
  int16_t page = 0, line = 0;
  model::NumberVariable date(&record.date), type(&record.type), ref(&record.reference),
      account(&record.account), amount(&record.cents, 2), from_var(&from), to_var(&to);
  Desc desc(&record);
  reports::ExpenseReport report(
      reports::Grouping::kByAccount,
      {&date, &type, &ref, &account, &amount, &desc, &from_var, &to_var, &page, &line});
  const int n = static_cast<int>(state.range(0));
  VectorSource source(make_records(n, state.range(1) != 0), &record);
  for (auto _ : state) report.run(source);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(static_cast<int64_t>(printer.bytes_));
  state.counters["pages"] = page;
  runtime::install(runtime::Platform{});
}
BENCHMARK(BM_ExpenseReport)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->ArgNames({"records", "half_outside"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
