// Exporting a data file in key order: CSV in the very form import reads (so that export and
// import give back the same records), or a plain-text accounting journal. In the journal every
// transaction is dated yyyy-mm-dd, carries its reference as its code and its description as its
// payee, and posts its amount to an expense account named after the transaction's account,
// balanced against an account named after its type:
//   1991-01-05 (17) Office Depot
//       Expenses:00123 Office Supplies      12.38
//       Types:05 Credit Card               -12.38
// Account names keep the code, so two accounts of one description stay apart; the characters
// that end or split an account name in a journal (runs of blanks, ':' and ';') are replaced.
#include <map>

#include "data/records.h"
#include "tool/books.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/output.h"
#include "tool/progress.h"
#include "tool/values.h"

namespace tool {
namespace {

std::string zero_filled(int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return (value < 0 ? "-" : "") + digits;
}

// An account name of the journal: "<prefix>:<code> <description>".
std::string journal_name(const char* prefix, const std::string& code, std::string_view cp437) {
  std::string desc = field_text(cp437);
  std::string clean;
  for (char c : desc) {
    if (c == ':' || c == ';') c = '-';
    if (c == '\t') c = ' ';
    if (c == ' ' && (clean.empty() || clean.back() == ' ')) continue;
    clean.push_back(c);
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return std::string(prefix) + ":" + code + (clean.empty() ? "" : " " + clean);
}

std::string account_name(int64_t number, std::string_view desc) {
  return journal_name("Expenses", zero_filled(number, 5), desc);
}
std::string type_name(int64_t code, std::string_view desc) {
  return journal_name("Types", zero_filled(code, 2), desc);
}

// The names of every account or type, by code (a code without a record gets a bare name).
std::map<int64_t, std::string> names_of(runtime::KeyedFile& file, runtime::Key& key,
                                        const runtime::DecimalField& code,
                                        const runtime::StringField& desc,
                                        std::string (*name)(int64_t, std::string_view)) {
  std::map<int64_t, std::string> names;
  if (!file.is_open()) return names;
  runtime::set(key);
  while (!runtime::eof(file)) {
    runtime::next(file);
    if (runtime::errorcode() != 0) break;
    names[code.scaled()] = name(code.scaled(), desc.str());
  }
  return names;
}

const std::string& name_in(std::map<int64_t, std::string>& names, int64_t code,
                           std::string (*name)(int64_t, std::string_view)) {
  auto it = names.find(code);
  if (it == names.end()) it = names.emplace(code, name(code, "")).first;
  return it->second;
}

// The names of the journal's accounts and types, by code.
struct JournalNames {
  std::map<int64_t, std::string> accounts;
  std::map<int64_t, std::string> types;
};

// Each appends the current record of its table in the format to the chunk.
void append_account(Format format, JournalNames&, std::string* chunk) {
  const int64_t number = ACC::ACCT_NUMBER.scaled();
  if (format == Format::kCsv) {
    append_csv_record({std::to_string(number), field_text(ACC::ACCT_DESC.str())}, chunk);
  } else {
    *chunk += "account " + account_name(number, ACC::ACCT_DESC.str()) + "\n";
  }
}

void append_type(Format format, JournalNames&, std::string* chunk) {
  const int64_t code = TYP::KEY.scaled();
  if (format == Format::kCsv) {
    append_csv_record({std::to_string(code), field_text(TYP::DESCRIPTION.str())}, chunk);
  } else {
    *chunk += "account " + type_name(code, TYP::DESCRIPTION.str()) + "\n";
  }
}

void append_transaction(Format format, JournalNames& names, std::string* chunk) {
  if (format == Format::kCsv) {
    append_csv_record(
        {iso_date(TRA::DATE.scaled()), std::to_string(TRA::TYPE.scaled()),
         std::to_string(TRA::ACCOUNT.scaled()), std::to_string(TRA::REFERENCE.scaled()),
         format_cents(TRA::AMOUNT.scaled()), field_text(TRA::DESC.str())},
        chunk);
    return;
  }
  const int64_t cents = TRA::AMOUNT.scaled();
  std::string payee = std::string(trim(field_text(TRA::DESC.str())));
  *chunk += iso_date(TRA::DATE.scaled()) + " (" + std::to_string(TRA::REFERENCE.scaled()) + ")" +
            (payee.empty() ? "" : " " + payee) + "\n    " +
            name_in(names.accounts, TRA::ACCOUNT.scaled(), account_name) + "  " +
            format_cents(cents) + "\n    " + name_in(names.types, TRA::TYPE.scaled(), type_name) +
            "  " + format_cents(-cents) + "\n\n";
}

struct TableExport {
  runtime::KeyedFile* file;
  runtime::Key* key;          // the order of the output
  const char* csv_header;     // the first line of the CSV form
  const char* journal_title;  // what the first line of the journal calls the records
  void (*append)(Format format, JournalNames& names, std::string* chunk);
};

TableExport table_export(Table table) {
  switch (table) {
    case Table::kAccounts:
      return {&ACC::FILE, &ACC::ACCT_KEY, "number,description\n", "Accounts", append_account};
    case Table::kTypes:
      return {&TYP::FILE, &TYP::TYPE_KEY, "code,description\n", "Accounts", append_type};
    case Table::kTransactions:
      break;
  }
  return {&TRA::FILE, &TRA::TRANS_KEY, "date,type,account,reference,amount,description\n",
          "Expense transactions", append_transaction};
}

// Opens the table's file for reading and, for the journal of the transactions, reads the names
// from the other two files (a missing one leaves bare codes). False (the reason written to err)
// on a failure.
bool open_sources(const TableExport& t, Table table, Format format, JournalNames* names, Io io) {
  std::string error;
  if (!open_file(*t.file, Access::kRead, false, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return false;
  }
  if (table != Table::kTransactions || format != Format::kJournal) return true;
  for (runtime::KeyedFile* other : {&ACC::FILE, &TYP::FILE}) {
    if (!open_file(*other, Access::kRead, false, nullptr, &error) &&
        runtime::errorcode() != runtime::kFileNotFound) {
      std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
      return false;
    }
  }
  names->accounts =
      names_of(ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, ACC::ACCT_DESC, account_name);
  names->types = names_of(TYP::FILE, TYP::TYPE_KEY, TYP::KEY, TYP::DESCRIPTION, type_name);
  return true;
}

// Writes the heading and every record in key order into the output, 64 KiB at a time, and
// commits it. False (the reason written to err) when a record cannot be read or the output
// cannot be written.
bool write_records(const TableExport& t, Format format, JournalNames& names, Output& out, Io io) {
  std::string chunk = format == Format::kCsv ? std::string(t.csv_header)
                                             : std::string("; ") + t.journal_title + " of " +
                                                   t.file->file_name() + "\n\n";
  Progress progress("export", runtime::records(*t.file));
  int64_t done = 0;
  runtime::set(*t.key);
  while (!runtime::eof(*t.file)) {
    runtime::next(*t.file);
    if (runtime::errorcode() != 0) {
      std::fprintf(io.err, "expense-tool: %s: %s\n", t.file->file_name().c_str(),
                   file_error().c_str());
      return false;
    }
    progress.update(++done);
    t.append(format, names, &chunk);
    if (chunk.size() >= (1 << 16)) {
      if (!out.write(chunk)) break;
      chunk.clear();
    }
  }
  progress.finish();
  if (!out.write(chunk) || !out.commit()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return false;
  }
  return true;
}

}  // namespace

int export_table(Table table, Format format, const std::string& output, Io io) {
  const TableExport t = table_export(table);
  JournalNames names;
  if (!open_sources(t, table, format, &names, io)) return 1;
  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  return write_records(t, format, names, out, io) ? 0 : 1;
}

}  // namespace tool
