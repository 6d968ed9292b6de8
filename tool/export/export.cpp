// Exporting a data file in key order as CSV, in the very form import reads (so that export and
// import give back the same records); the journal form of a table is written by the journal
// export (tool/export/journal_export.cpp), in the names of export all.
//
// Every record is decoded strictly (tool/common/record_check.h): one that does not decode stops the
// export, naming it; one that holds a value the forms would refuse is written as it is, with a
// warning, so that an import as stored reads it back. A transaction without a date has an empty
// date and one whose day number names no date in the calendar has the bare number. --archive
// exports ARCHIVE.DAT, the purged transactions, in the same form.
#include "tool/export/export.h"

#include <cstring>
#include <map>
#include <vector>

#include "data/archive.h"
#include "data/dates.h"
#include "data/find.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/transaction_key.h"
#include "tool/common/archived_note.h"
#include "tool/common/csv.h"
#include "tool/common/data_files.h"
#include "tool/common/held_copies.h"
#include "tool/common/output.h"
#include "tool/common/record_check.h"
#include "tool/common/values.h"
#include "tool/export/internal/export_writer.h"

namespace tool {
namespace {

// What the export looks up while it writes: whether a transaction's codes exist.
struct Lookups {
  CodeLookup type_exists{&data::type_exists, false};
  CodeLookup account_exists{&data::account_exists, false};
  // What the writing keeps from record to record: the date of the last transaction as the
  // format spells it, and the place the description is spelled in.
  DayTexts days;
  std::string text;
};

// A transaction's date as the CSV form holds it: yyyy-mm-dd, "" for none, or the bare day
// number when it names no date of the calendar.
void append_csv_date(int64_t day, std::string* out) {
  if (!append_iso_date(day, out) && day != 0) append_whole(day, out);
}

// Each appends the current record of its table in the format to the chunk; false (the reason
// in *why) when the format cannot hold it.
bool append_account(Lookups&, std::string* chunk, std::string*) {
  append_csv_record({std::to_string(ACC::ACCT_NUMBER.scaled()), field_text(ACC::ACCT_DESC.str())},
                    chunk);
  return true;
}

bool append_type(Lookups&, std::string* chunk, std::string*) {
  append_csv_record({std::to_string(TYP::KEY.scaled()), field_text(TYP::DESCRIPTION.str())}, chunk);
  return true;
}

// Copies the text to out; answers the end of the copy.
char* put(std::string_view text, char* out) {
  text.copy(out, text.size());
  return out + text.size();
}

// The transaction is written straight into the chunk, each field decoded once: the parts of
// bounded length (dates, numbers, the payee) are gathered in a line of their own first, so
// that the chunk grows a few times a transaction rather than at every part.
bool append_transaction(Lookups& l, std::string* chunk, std::string*) {
  const int64_t day = TRA::DATE.scaled();
  const int64_t cents = TRA::AMOUNT.scaled();
  l.text.clear();
  append_field_text(TRA::DESC.bytes(), &l.text);
  // A date or a number takes at most kMaxNumberText bytes, the payee three for each of its
  // 30 characters.
  char line[8 * kMaxNumberText + 3 * 30];
  char* p = line;
  // Dates and numbers hold nothing that needs quotes.
  p = put(l.days.of(day, append_csv_date), p);
  *p++ = ',';
  p = write_whole(TRA::TYPE.scaled(), p);
  *p++ = ',';
  p = write_whole(TRA::ACCOUNT.scaled(), p);
  *p++ = ',';
  p = write_whole(TRA::REFERENCE.scaled(), p);
  *p++ = ',';
  p = write_cents(cents, p);
  *p++ = ',';
  chunk->append(line, p);
  append_csv_field(l.text, chunk);
  *chunk += '\n';
  return true;
}

// The rules of the forms each table's record breaks; "" when none.
std::string account_refusals(Lookups&) {
  return ACC::ACCT_NUMBER.scaled() < 0 ? "the account number is negative" : "";
}
std::string type_refusals(Lookups&) { return data::check_type_code(TYP::KEY.scaled()); }
std::string stored_transaction_refusals(Lookups& l) {
  return transaction_refusals(l.type_exists, l.account_exists);
}

struct TableExport {
  runtime::KeyedFile* file;
  int key;                 // the index of the key whose order the output follows
  const char* csv_header;  // the first line of the CSV form
  bool (*append)(Lookups& lookups, std::string* chunk, std::string* why);
  std::string (*refusals)(Lookups& lookups);
  bool archive = false;  // ARCHIVE.DAT: its records are read into the transaction buffer
};

TableExport table_export(Table table, bool archive) {
  switch (table) {
    case Table::kAccounts:
      return {&ACC::FILE, ACC::ACCT_KEY.index(), "number,description\n", append_account,
              account_refusals};
    case Table::kTypes:
      return {&TYP::FILE, TYP::TYPE_KEY.index(), "code,description\n", append_type, type_refusals};
    case Table::kTransactions:
      break;
  }
  return {archive ? &data::archive_file() : &TRA::FILE,
          TRA::TRANS_KEY.index(),
          "date,type,account,reference,amount,description\n",
          append_transaction,
          stored_transaction_refusals,
          archive};
}

// Opens the table's file for reading and, for the transactions, the other two files for the
// names of the journal and the look-ups of the warnings (a missing one leaves bare codes).
// False (the reason written to err) on a failure.
bool open_sources(const TableExport& t, Table table, Lookups* lookups, Io io) {
  std::string error;
  if (t.archive) t.file->set_location(TRA::FILE.location());  // ARCHIVE.DAT lies beside the books
  if (!open_file(*t.file, Access::kRead, false, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return false;
  }
  if (table != Table::kTransactions) return true;
  bool accounts_present = false;
  bool types_present = false;
  if (!open_lookup(ACC::FILE, &accounts_present, &error) ||
      !open_lookup(TYP::FILE, &types_present, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return false;
  }
  lookups->account_exists = CodeLookup(&data::account_exists, accounts_present);
  lookups->type_exists = CodeLookup(&data::type_exists, types_present);
  return true;
}

// Reads the current record on: the archive's record into the transaction buffer, where the
// writers read it; a record that does not decode stops the export (false, the reason written
// to err); a value the forms would refuse is warned of.
bool take_record(const TableExport& t, Lookups& lookups, ExportWriter& writer, Io io) {
  if (t.archive) {
    std::memcpy(TRA::FILE.buffer(), t.file->buffer(),
                static_cast<size_t>(TRA::FILE.record_length()));
  }
  if (std::string bad = undecodable(*t.file); !bad.empty()) {
    writer.stop_progress();
    std::fprintf(io.err, "expense-tool: %s: %s; nothing exported\n", record_named(*t.file).c_str(),
                 bad.c_str());
    return false;
  }
  if (std::string refused = t.refusals(lookups); !refused.empty()) {
    writer.stop_progress();
    std::fprintf(io.err, "expense-tool: warning: %s: %s; exported as it is\n",
                 record_named(*t.file).c_str(), refused.c_str());
  }
  return true;
}

// Which transactions find writes (none given: every record of the table).
struct Filter {
  const data::TransactionFinder* finder = nullptr;
  bool period = false;
  int64_t from = 0;
  int64_t to = 0;
};

// Positions the file at the first record to write: the start of the key, or the first
// transaction of the period (the transactions' key leads with the date).
void position(const TableExport& t, const Filter& filter, runtime::Key& key) {
  if (!filter.period) {
    runtime::set(key);
    return;
  }
  runtime::clear(*t.file);
  runtime::DecimalField date(t.file->buffer(), t.file->definition().fields.front());
  date.set_scaled(filter.from);
  runtime::set(key, key);
}

// Writes the heading and every record in key order (those the filter lets through) into the
// output and commits it. False (the reason written to err) when a record cannot be read or
// written in the format, or the output cannot be written.
bool write_records(const TableExport& t, Lookups& lookups, Output& out, Io io,
                   const Filter& filter = {}) {
  // One moment of the file, whatever other programs write meanwhile.
  const runtime::ReadMoment moment({t.file});
  // The archive's copies of a move cut short that the books still hold are theirs.
  HeldCopies held;
  if (t.archive) {
    std::string error;
    if (!held.find(*t.file, &error)) {
      std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
      return false;
    }
    std::fputs(held.note().c_str(), io.err);
  }
  ExportWriter writer(out, runtime::records(*t.file), t.csv_header);
  int64_t done = 0;
  runtime::Key key(*t.file, t.key);
  position(t, filter, key);
  while (!runtime::eof(*t.file)) {
    runtime::next(*t.file);
    if (runtime::errorcode() != 0) {
      writer.stop_progress();
      std::fprintf(io.err, "expense-tool: %s: %s\n", t.file->file_name().c_str(),
                   file_error().c_str());
      return false;
    }
    writer.progress(++done);
    // A record whose bytes do not decode stops a find as it stops the export, matched or not.
    if ((filter.period || filter.finder != nullptr) && !undecodable(*t.file).empty()) {
      take_record(t, lookups, writer, io);
      return false;
    }
    if (filter.period) {
      // The date leads the record's bytes and the key: past the period, nothing more is in it.
      const int64_t day =
          runtime::DecimalField(t.file->buffer(), t.file->definition().fields.front()).scaled();
      if (day > filter.to) break;
      if (day < filter.from) continue;
    }
    if (filter.finder != nullptr && !filter.finder->holds(t.file->buffer())) continue;
    if (held.count() > 0 && held.held(data::transaction_key_of(t.file->buffer()))) continue;
    if (!take_record(t, lookups, writer, io)) return false;
    std::string why;
    if (!t.append(lookups, writer.chunk(), &why)) {
      writer.stop_progress();
      std::fprintf(io.err, "expense-tool: %s: %s; nothing exported\n",
                   record_named(*t.file).c_str(), why.c_str());
      return false;
    }
    if (!writer.flush_full()) break;
  }
  return writer.commit(io);
}

}  // namespace

int export_table(Table table, const ExportOptions& options, const std::string& output, Io io) {
  if (options.format == Format::kJournal) return export_journal_table(table, options, output, io);
  const TableExport t = table_export(table, options.archive);
  // ARCHIVE.DAT is none of the books' files, which the command line closes: it is closed here.
  struct Closer {
    runtime::KeyedFile* file;
    ~Closer() {
      if (file != nullptr) runtime::close(*file);
    }
  } const closer{options.archive ? t.file : nullptr};
  Lookups lookups;
  if (!open_sources(t, table, &lookups, io)) return 1;
  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  return write_records(t, lookups, out, io) ? 0 : 1;
}

int find_transactions(const FindOptions& options, const std::string& output, Io io) {
  const TableExport t = table_export(Table::kTransactions, options.archive);
  struct Closer {
    runtime::KeyedFile* file;
    ~Closer() {
      if (file != nullptr) runtime::close(*file);
    }
  } const closer{options.archive ? t.file : nullptr};
  Lookups lookups;
  if (!open_sources(t, Table::kTransactions, &lookups, io)) return 1;
  const data::TransactionFinder finder(options.text);
  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  const Filter filter{&finder, options.period, options.from, options.to};
  if (!write_records(t, lookups, out, io, filter)) return 1;
  if (!options.archive) {
    const int64_t from = options.period ? options.from : data::first_day_number();
    const int64_t to = options.period ? options.to : data::last_day_number();
    std::fputs(archived_note(from, to, "this find", "find --archive looks there",
                             [&] { return finder.holds(TRA::FILE.buffer()); })
                   .c_str(),
               io.err);
  }
  return 0;
}

}  // namespace tool
