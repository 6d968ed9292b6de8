// Printing a report of the program into a file: the tool stands in as the program's printer,
// so what lands in the file is exactly what the printer receives from the same report, the
// leading CR included (or, with --encoding utf-8, those bytes as UTF-8 text with plain LF line
// ends). A printer failure (the disk is full) gives up the file, which then never appears.
//
// The reports are the program's own (the same report objects and sources), read through a
// source that decodes every record strictly: a record that does not decode ends the report at
// once, naming the record, and the file is given up. --archive reads ARCHIVE.DAT, the purged
// transactions, in place of TRANSACT.DAT: each of its records is read into the transaction
// record buffer, where the report reads it. --uncleared passes over the transactions a statement
// confirmed (CLEARED.DAT): the report's bytes are those of the same report over the others.
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/archive.h"
#include "data/cleared.h"
#include "data/records.h"
#include "data/transaction_key.h"
#include "model/cp437.h"
#include "reports/expense_reports.h"
#include "reports/journal_report.h"
#include "reports/keyed_source.h"
#include "runtime/core/platform.h"
#include "runtime/print/print_job.h"
#include "tool/common/archived_note.h"
#include "tool/common/data_files.h"
#include "tool/common/held_copies.h"
#include "tool/common/output.h"
#include "tool/common/progress.h"
#include "tool/common/record_check.h"
#include "tool/export/export.h"

namespace tool {
namespace {

// The printer's bytes as UTF-8 text: the CRs of the line ends dropped, the PC characters as
// their Unicode ones.
std::string as_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto code = static_cast<uint8_t>(c);
    if (c == '\r') continue;
    if (c == '\n') {
      text.push_back('\n');
    } else {
      model::append_utf8(code == 0 ? U' ' : model::to_unicode(code), &text);
    }
  }
  return text;
}

// The printer of the tool: the bytes of the one report go to the output.
// The progress follows the transactions the report has read so far.
class OutputPrinter : public runtime::Printer {
 public:
  OutputPrinter(Output* out, Progress* progress, runtime::KeyedFile* read, bool utf8)
      : out_(out), progress_(progress), read_(read), utf8_(utf8) {}
  bool begin_job(std::string*) override { return true; }
  bool write(std::string_view bytes, std::string* cause) override {
    // The count of reads is asked only for a bar that is shown (a write a line).
    if (progress_->shown()) progress_->update(runtime::counters(*read_).reads - reads_before_);
    if (utf8_ ? out_->write(as_utf8(bytes)) : out_->write(bytes)) return true;
    *cause = "WRITE ERROR";
    return false;
  }
  bool end_job(std::string*) override { return true; }
  std::string device_name() const override {
    return out_->path().empty() ? "OUTPUT" : out_->path();
  }

 private:
  Output* out_;
  Progress* progress_;
  runtime::KeyedFile* read_;
  bool utf8_;
  int64_t reads_before_ = runtime::counters(*read_).reads;
};

// A printer failure has no user to ask: the run goes on to its end and is then given up.
bool g_print_failed = false;
runtime::DeviceAction give_up_later(std::string_view, std::string_view, bool) {
  g_print_failed = true;
  return runtime::DeviceAction::kIgnore;
}

// The platform and the device-error handler of the program while the tool prints, put back
// afterwards.
class PrinterInstalled {
 public:
  explicit PrinterInstalled(runtime::Printer* printer) : saved_(runtime::platform()) {
    runtime::Platform p = saved_;
    p.printer = printer;
    runtime::install(p);
    runtime::set_device_error_handler(&give_up_later);
    runtime::set_given_up_handler(nullptr);  // the failure is reported on standard error
    g_print_failed = false;
  }
  ~PrinterInstalled() {
    runtime::install(saved_);
    runtime::set_device_error_handler(&runtime::device_error);
    runtime::set_given_up_handler(&runtime::not_printed_whole);
    runtime::print_reset();
  }

 private:
  runtime::Platform saved_;
};

// ARCHIVE.DAT in the order of one of its indexes, each record read into the transaction
// buffer; the descriptions come from the books as for TRANSACT.DAT.
class ArchiveSource : public reports::ReportSource {
 public:
  ArchiveSource(runtime::KeyedFile& archive, const runtime::Key& books_index,
                reports::KeyedSource lookups)
      : archive_(archive), index_(archive, books_index.index()), lookups_(std::move(lookups)) {}
  void build() override { reports::build_for_period(index_); }
  void start() override { runtime::set(index_); }
  bool eof() override { return runtime::eof(archive_); }
  void next() override {
    runtime::next(archive_);
    std::memcpy(TRA::FILE.buffer(), archive_.buffer(),
                static_cast<size_t>(TRA::FILE.record_length()));
  }
  std::string lookup_description(int64_t code) override {
    return lookups_.lookup_description(code);
  }

 private:
  runtime::KeyedFile& archive_;
  runtime::Key index_;
  reports::KeyedSource lookups_;
};

// A source read strictly: the first record (or looked-up record) that does not decode is
// named in *problem, and the source then ends, so that the report stops there.
class CheckedSource : public reports::ReportSource {
 public:
  CheckedSource(reports::ReportSource& inner, runtime::KeyedFile& read, runtime::KeyedFile& lookup,
                std::string* problem)
      : inner_(inner), read_(read), lookup_(lookup), problem_(problem) {}
  void build() override { inner_.build(); }
  void start() override { inner_.start(); }
  bool eof() override { return !problem_->empty() || inner_.eof(); }
  void next() override {
    inner_.next();
    if (!problem_->empty()) return;
    if (std::string bad = undecodable(read_); !bad.empty()) {
      *problem_ = record_named(read_) + ": " + bad;
      runtime::clear(TRA::FILE);  // no day: the record is no part of any period
    }
  }
  std::string lookup_description(int64_t code) override {
    std::string description = inner_.lookup_description(code);
    if (problem_->empty()) {
      if (std::string bad = undecodable(lookup_); !bad.empty()) {
        *problem_ = record_named(lookup_) + ": " + bad;
        runtime::clear(lookup_);
        return std::string(description.size(), ' ');
      }
    }
    return description;
  }

 private:
  reports::ReportSource& inner_;
  runtime::KeyedFile& read_;
  runtime::KeyedFile& lookup_;
  std::string* problem_;
};

// The amounts the marks confirm, by the transaction's key, looked up once for every transaction
// the report reads.
struct KeyHash {
  size_t operator()(const data::TransactionKey& k) const {
    uint64_t h = static_cast<uint64_t>(k.date) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(k.type) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(k.account) + 0x8CB92BA72F3D8DD7ull + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(k.reference) + 0xE7037ED1A0B428DBull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h);
  }
};
using ConfirmedAmounts = std::unordered_map<data::TransactionKey, int64_t, KeyHash>;

// A source that passes over some transactions: those a statement confirmed (CLEARED.DAT, with
// their amount unchanged since their mark) when only the uncleared ones are reported, and the
// archive's copies of a move cut short that the books still hold. The record buffer changes only
// in next(), as for every source: the look for the next one to hand on puts back what was there.
class PassOverSource : public reports::ReportSource {
 public:
  PassOverSource(reports::ReportSource& inner, const ConfirmedAmounts* confirmed,
                 const HeldCopies* held)
      : inner_(inner),
        confirmed_(confirmed),
        held_(held),
        shown_(static_cast<size_t>(TRA::FILE.record_length())),
        pending_(shown_.size()) {}
  void build() override { inner_.build(); }
  void start() override {
    inner_.start();
    has_pending_ = false;
  }
  bool eof() override {
    if (has_pending_) return false;
    std::memcpy(shown_.data(), TRA::FILE.buffer(), shown_.size());
    while (!has_pending_ && !inner_.eof()) {
      inner_.next();
      has_pending_ = !passed_over(data::transaction_key(), TRA::AMOUNT.scaled());
    }
    if (has_pending_) std::memcpy(pending_.data(), TRA::FILE.buffer(), pending_.size());
    std::memcpy(TRA::FILE.buffer(), shown_.data(), shown_.size());
    return !has_pending_;
  }
  void next() override {
    if (!has_pending_ && eof()) return;
    std::memcpy(TRA::FILE.buffer(), pending_.data(), pending_.size());
    has_pending_ = false;
  }
  std::string lookup_description(int64_t code) override { return inner_.lookup_description(code); }

 private:
  bool passed_over(const data::TransactionKey& key, int64_t amount) const {
    if (held_ != nullptr && held_->held(key)) return true;
    if (confirmed_ == nullptr || confirmed_->empty()) return false;
    const auto it = confirmed_->find(key);
    return it != confirmed_->end() && it->second == amount;
  }

  reports::ReportSource& inner_;
  const ConfirmedAmounts* confirmed_;
  const HeldCopies* held_;
  std::vector<uint8_t> shown_;    // the record handed on last, put back after a look ahead
  std::vector<uint8_t> pending_;  // the record next() hands on, once eof() has found it
  bool has_pending_ = false;
};

// The sources of one report: by account and by type, over the books or the archive, each read
// strictly (and, given marks, only the transactions they leave uncleared; given the archive's
// copies the books hold, without them).
class Sources {
 public:
  Sources(runtime::KeyedFile* archive, std::string* problem, const ConfirmedAmounts* marks,
          const HeldCopies* held)
      : read_(archive != nullptr ? *archive : TRA::FILE),
        books_by_account_(reports::transactions_by_account()),
        books_by_type_(reports::transactions_by_type()) {
    if (archive != nullptr) {
      archive_by_account_ = std::make_unique<ArchiveSource>(*archive, TRA::ACCT_KEY,
                                                            reports::transactions_by_account());
      archive_by_type_ =
          std::make_unique<ArchiveSource>(*archive, TRA::TYPE_KEY, reports::transactions_by_type());
    }
    reports::ReportSource& account_order =
        archive != nullptr ? static_cast<reports::ReportSource&>(*archive_by_account_)
                           : books_by_account_;
    reports::ReportSource& type_order = archive != nullptr
                                            ? static_cast<reports::ReportSource&>(*archive_by_type_)
                                            : books_by_type_;
    by_account_ = std::make_unique<CheckedSource>(account_order, read_, ACC::FILE, problem);
    by_type_ = std::make_unique<CheckedSource>(type_order, read_, TYP::FILE, problem);
    if (marks != nullptr || (held != nullptr && held->count() > 0)) {
      uncleared_by_account_ = std::make_unique<PassOverSource>(*by_account_, marks, held);
      uncleared_by_type_ = std::make_unique<PassOverSource>(*by_type_, marks, held);
    }
  }
  reports::ReportSource& by_account() {
    if (uncleared_by_account_) return *uncleared_by_account_;
    return *by_account_;
  }
  reports::ReportSource& by_type() {
    if (uncleared_by_type_) return *uncleared_by_type_;
    return *by_type_;
  }

 private:
  runtime::KeyedFile& read_;
  reports::KeyedSource books_by_account_;
  reports::KeyedSource books_by_type_;
  std::unique_ptr<ArchiveSource> archive_by_account_;
  std::unique_ptr<ArchiveSource> archive_by_type_;
  std::unique_ptr<CheckedSource> by_account_;
  std::unique_ptr<CheckedSource> by_type_;
  std::unique_ptr<PassOverSource> uncleared_by_account_;
  std::unique_ptr<PassOverSource> uncleared_by_type_;
};

// Runs the program's report of the kind over the sources.
void run_report(ReportKind kind, Sources& sources) {
  switch (kind) {
    case ReportKind::kDetailed: {
      reports::ExpenseReport report(reports::Grouping::kByAccount,
                                    reports::transaction_variables());
      report.run(sources.by_account());
      break;
    }
    case ReportKind::kByType: {
      reports::ExpenseReport report(reports::Grouping::kByType, reports::transaction_variables());
      report.run(sources.by_type());
      break;
    }
    case ReportKind::kJournal: {
      reports::JournalReport report(reports::transaction_variables());
      report.run(sources.by_account(), sources.by_type());
      break;
    }
    case ReportKind::kTax:  // no report of the program's (print_tax_report)
      break;
  }
}

// Opens the file the report reads and the look-up files, all for reading only: a report writes
// nothing (its index is built in memory), and a missing look-up file leaves the descriptions
// blank, as in the program. False (the reason written to err) on a failure.
bool open_report_files(runtime::KeyedFile& read, Io io) {
  std::string error;
  if (!open_file(read, Access::kRead, false, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return false;
  }
  for (runtime::KeyedFile* lookup : {&ACC::FILE, &TYP::FILE}) {
    if (!open_file(*lookup, Access::kRead, false, nullptr, &error) &&
        runtime::errorcode() != runtime::kFileNotFound) {
      std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int print_report(ReportKind kind, int64_t from, int64_t to, const ReportOptions& options,
                 const std::string& output, Io io) {
  if (kind == ReportKind::kTax) return print_tax_report(from, to, options, output, io);
  runtime::KeyedFile* archive = options.archive ? &data::archive_file() : nullptr;
  if (archive != nullptr) archive->set_location(TRA::FILE.location());
  runtime::KeyedFile& read = archive != nullptr ? *archive : TRA::FILE;
  // ARCHIVE.DAT is none of the books' files, which the command line closes: it is closed here.
  struct Closer {
    runtime::KeyedFile* file;
    ~Closer() {
      if (file != nullptr) runtime::close(*file);
    }
  } const closer{archive};
  if (!open_report_files(read, io)) return 1;
  // The transactions a statement confirmed, when only the others are reported.
  ConfirmedAmounts marks;
  if (options.uncleared) {
    data::ClearedMarks kept;
    if (!data::cleared_marks(from, to, &kept)) {
      std::fprintf(io.err, "expense-tool: CLEARED.DAT: %s\n", file_error().c_str());
      return 1;
    }
    marks.reserve(kept.size());
    for (const auto& [key, mark] : kept) marks.emplace(key, mark.amount);
  }
  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  WRK::FROM_DATE.set_scaled(from);
  WRK::TO_DATE.set_scaled(to);
  std::string problem;
  {
    // One moment of the books, whatever other programs write meanwhile (a look-up file that is
    // not there has none).
    const runtime::ReadMoment moment({&read, &ACC::FILE, &TYP::FILE});
    // The archive's copies of a move cut short that the books still hold are theirs.
    HeldCopies held;
    if (archive != nullptr) {
      if (std::string error; !held.find(*archive, &error)) {
        std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
        return 1;
      }
      std::fputs(held.note().c_str(), io.err);
    }
    // The journal entry reads the transactions twice.
    const int64_t records = runtime::records(read);
    Progress progress("report", kind == ReportKind::kJournal ? 2 * records : records);
    OutputPrinter printer(&out, &progress, &read, options.utf8);
    PrinterInstalled installed(&printer);
    Sources sources(archive, &problem, options.uncleared ? &marks : nullptr, &held);
    run_report(kind, sources);
    progress.finish();
    if (!problem.empty()) {
      std::fprintf(io.err, "expense-tool: %s; the report stops there\n", problem.c_str());
      return 1;
    }
    if (g_print_failed) {
      std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
      return 1;
    }
  }
  if (!out.commit()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  // The printout keeps the report's own heading: the note says what it holds.
  if (options.uncleared) {
    std::fputs(
        "expense-tool: note: this report holds only the transactions no statement has "
        "confirmed (--uncleared), under the heading of the whole report\n",
        io.err);
  }
  if (archive == nullptr) {
    std::fputs(archived_note(from, to, "this report", "report --archive reports them").c_str(),
               io.err);
  }
  return 0;
}

}  // namespace tool
