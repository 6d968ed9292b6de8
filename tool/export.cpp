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

}  // namespace

int export_table(Table table, Format format, const std::string& output, Io io) {
  runtime::KeyedFile& file = table == Table::kAccounts ? ACC::FILE
                             : table == Table::kTypes  ? TYP::FILE
                                                       : TRA::FILE;
  runtime::Key& key = table == Table::kAccounts ? ACC::ACCT_KEY
                      : table == Table::kTypes  ? TYP::TYPE_KEY
                                                : TRA::TRANS_KEY;
  std::string error;
  if (!open_file(file, Access::kRead, false, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  std::map<int64_t, std::string> accounts;
  std::map<int64_t, std::string> types;
  if (table == Table::kTransactions && format == Format::kJournal) {
    // The names come from the other two files; a missing one leaves bare codes.
    for (runtime::KeyedFile* other : {&ACC::FILE, &TYP::FILE}) {
      if (!open_file(*other, Access::kRead, false, nullptr, &error) &&
          runtime::errorcode() != runtime::kFileNotFound) {
        std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
        return 1;
      }
    }
    accounts = names_of(ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, ACC::ACCT_DESC, account_name);
    types = names_of(TYP::FILE, TYP::TYPE_KEY, TYP::KEY, TYP::DESCRIPTION, type_name);
  }

  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  std::string chunk;
  if (format == Format::kCsv) {
    chunk = table == Table::kAccounts ? "number,description\n"
            : table == Table::kTypes  ? "code,description\n"
                                      : "date,type,account,reference,amount,description\n";
  } else {
    chunk = std::string("; ") +
            (table == Table::kTransactions ? "Expense transactions" : "Accounts") + " of " +
            file.file_name() + "\n\n";
  }
  Progress progress("export", runtime::records(file));
  int64_t done = 0;
  runtime::set(key);
  while (!runtime::eof(file)) {
    runtime::next(file);
    if (runtime::errorcode() != 0) {
      std::fprintf(io.err, "expense-tool: %s: %s\n", file.file_name().c_str(),
                   file_error().c_str());
      return 1;
    }
    progress.update(++done);
    if (table == Table::kAccounts) {
      const int64_t number = ACC::ACCT_NUMBER.scaled();
      if (format == Format::kCsv) {
        append_csv_record({std::to_string(number), field_text(ACC::ACCT_DESC.str())}, &chunk);
      } else {
        chunk += "account " + account_name(number, ACC::ACCT_DESC.str()) + "\n";
      }
    } else if (table == Table::kTypes) {
      const int64_t code = TYP::KEY.scaled();
      if (format == Format::kCsv) {
        append_csv_record({std::to_string(code), field_text(TYP::DESCRIPTION.str())}, &chunk);
      } else {
        chunk += "account " + type_name(code, TYP::DESCRIPTION.str()) + "\n";
      }
    } else if (format == Format::kCsv) {
      append_csv_record(
          {iso_date(TRA::DATE.scaled()), std::to_string(TRA::TYPE.scaled()),
           std::to_string(TRA::ACCOUNT.scaled()), std::to_string(TRA::REFERENCE.scaled()),
           format_cents(TRA::AMOUNT.scaled()), field_text(TRA::DESC.str())},
          &chunk);
    } else {
      const int64_t cents = TRA::AMOUNT.scaled();
      std::string payee = std::string(trim(field_text(TRA::DESC.str())));
      chunk += iso_date(TRA::DATE.scaled()) + " (" + std::to_string(TRA::REFERENCE.scaled()) + ")" +
               (payee.empty() ? "" : " " + payee) + "\n    " +
               name_in(accounts, TRA::ACCOUNT.scaled(), account_name) + "  " + format_cents(cents) +
               "\n    " + name_in(types, TRA::TYPE.scaled(), type_name) + "  " +
               format_cents(-cents) + "\n\n";
    }
    if (chunk.size() >= (1 << 16)) {
      if (!out.write(chunk)) break;
      chunk.clear();
    }
  }
  progress.finish();
  if (!out.write(chunk) || !out.commit()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace tool
