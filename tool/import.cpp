// Importing CSV rows into a data file. The rows go into the file inside one bulk transaction as
// they are read, so that the file's own unique key finds a duplicate of a record already in the
// file and of an earlier row alike; when any row is bad the transaction is rolled back at the
// end and the file is exactly as it was (a file this run created is removed again: the
// ImportTarget undoes every import that does not commit). Bad rows are listed as they are found,
// so memory stays flat however long the file is. Each table has a parser of its own that reads
// one row into the record buffer and gives the reasons it refuses it.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/date_window.h"
#include "data/records.h"
#include "data/rules.h"
#include "tool/books.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/import_target.h"
#include "tool/progress.h"
#include "tool/values.h"

namespace tool {
namespace {

// The reasons a row is refused, joined into one line.
struct Reasons {
  std::string text;
  void add(const std::string& reason) {
    if (reason.empty()) return;
    text += (text.empty() ? "" : "; ") + reason;
  }
  bool empty() const { return text.empty(); }
};

// Reads a whole number into a decimal field of the record buffer.
void whole_into(runtime::DecimalField& field, const std::string& text, const char* what,
                Reasons* reasons, int64_t* value = nullptr) {
  std::optional<int64_t> v = parse_whole(text);
  if (!v) {
    reasons->add(std::string(what) + " \"" + text + "\" is not a whole number");
    return;
  }
  std::string fits = data::check_fits(field, *v, what);
  reasons->add(fits);
  if (fits.empty()) field.set_scaled(*v);
  if (value != nullptr) *value = *v;
}

// Reads UTF-8 text into a string field of the record buffer.
void text_into(runtime::StringField& field, const std::string& text, const char* what,
               Reasons* reasons) {
  std::optional<std::string> bytes = data::exact_cp437(text);
  if (!bytes) {
    reasons->add(std::string(what) +
                 " holds a character outside the PC character set (or is no UTF-8)");
    return;
  }
  std::string fits = data::check_text(field, *bytes, what);
  reasons->add(fits);
  if (fits.empty()) field = *bytes;
}

// Whether a code exists in a look-up file, remembered per code (the files are not written
// during an import of another one).
class Lookup {
 public:
  Lookup(bool (*exists)(int64_t), bool present) : exists_(exists), present_(present) {}
  bool has(int64_t code) {
    if (!present_) return false;
    auto it = known_.find(code);
    if (it != known_.end()) return it->second;
    bool found = exists_(code);
    known_.emplace(code, found);
    return found;
  }

 private:
  bool (*exists_)(int64_t);
  bool present_;
  std::unordered_map<int64_t, bool> known_;
};

// The look-up files of a transaction's codes.
struct Lookups {
  Lookup types;
  Lookup accounts;
};

using Row = std::vector<std::string>;

void parse_account(const Row& row, Lookups&, Reasons* reasons) {
  whole_into(ACC::ACCT_NUMBER, row[0], "account number", reasons);
  text_into(ACC::ACCT_DESC, row[1], "description", reasons);
}

void parse_type(const Row& row, Lookups&, Reasons* reasons) {
  int64_t code = 0;
  whole_into(TYP::KEY, row[0], "type code", reasons, &code);
  if (reasons->empty()) reasons->add(data::check_type_code(code));
  text_into(TYP::DESCRIPTION, row[1], "description", reasons);
}

void parse_transaction(const Row& row, Lookups& lookups, Reasons* reasons) {
  std::optional<int64_t> day = parse_date(row[0], data::date_window().two_digit_years());
  if (!day) {
    reasons->add("date \"" + row[0] + "\" is no date of the form mm/dd/yy or yyyy-mm-dd");
  } else {
    std::string rule = data::check_transaction_date(*day);
    reasons->add(rule);
    if (rule.empty()) TRA::DATE.set_scaled(*day);
  }
  Reasons type_reasons;
  int64_t type = 0;
  whole_into(TRA::TYPE, row[1], "type", &type_reasons, &type);
  if (type_reasons.empty()) type_reasons.add(data::check_type_code(type));
  if (type_reasons.empty() && !lookups.types.has(type)) {
    type_reasons.add("no type " + std::to_string(type) + " in TYPES.DAT");
  }
  reasons->add(type_reasons.text);
  Reasons account_reasons;
  int64_t account = 0;
  whole_into(TRA::ACCOUNT, row[2], "account", &account_reasons, &account);
  if (account_reasons.empty() && !lookups.accounts.has(account)) {
    account_reasons.add("no account " + std::to_string(account) + " in ACCOUNTS.DAT");
  }
  reasons->add(account_reasons.text);
  whole_into(TRA::REFERENCE, row[3], "reference", reasons);
  std::optional<int64_t> cents = parse_cents(row[4]);
  if (!cents) {
    reasons->add("amount \"" + row[4] + "\" is no amount of the form -1234.56");
  } else {
    std::string fits = data::check_fits(TRA::AMOUNT, *cents, "amount");
    reasons->add(fits);
    if (fits.empty()) TRA::AMOUNT.set_scaled(*cents);
  }
  text_into(TRA::DESC, row[5], "description", reasons);
}

struct TableImport {
  runtime::KeyedFile* file;
  std::vector<const char*> header;
  const char* duplicate;  // the reason of a row whose key is taken
  const char* noun;       // "transactions"
  // Reads a row of the header's length into the record buffer, adding the reasons it is bad.
  void (*parse)(const Row& row, Lookups& lookups, Reasons* reasons);
};

TableImport table_import(Table table) {
  switch (table) {
    case Table::kAccounts:
      return {&ACC::FILE,
              {"number", "description"},
              "an account with this number exists already",
              "accounts",
              parse_account};
    case Table::kTypes:
      return {&TYP::FILE,
              {"code", "description"},
              "a type with this code exists already",
              "types",
              parse_type};
    case Table::kTransactions:
      break;
  }
  return {&TRA::FILE,
          {"date", "type", "account", "reference", "amount", "description"},
          "another transaction has this date, type, account and reference",
          "transactions",
          parse_transaction};
}

std::string lower(std::string_view s) {
  std::string out(trim(s));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads the header line; false (the reason written to err) when it is missing or not the
// table's.
bool read_header(const TableImport& t, CsvReader& reader, const std::string& csv_path, Io io) {
  std::string expected;
  for (const char* name : t.header) expected += (expected.empty() ? "" : ",") + std::string(name);
  Row row;
  if (!reader.next(&row)) {
    std::fprintf(io.err, "expense-tool: %s: empty; the first line must be the header %s\n",
                 csv_path.c_str(), expected.c_str());
    return false;
  }
  bool header_ok = row.size() == t.header.size();
  for (size_t i = 0; header_ok && i < row.size(); ++i) header_ok = lower(row[i]) == t.header[i];
  if (!header_ok) {
    std::fprintf(io.err, "expense-tool: %s: line %lld: the header must be %s\n", csv_path.c_str(),
                 static_cast<long long>(reader.line()), expected.c_str());
  }
  return header_ok;
}

// Opens the look-up files of a transaction import for reading. They must be sound when
// present; a missing one holds no codes. False (the reason written to err) on a failure.
bool open_lookups(Table table, bool* types_present, bool* accounts_present, Io io) {
  *types_present = true;
  *accounts_present = true;
  if (table != Table::kTransactions) return true;
  std::string error;
  for (auto [file, present] :
       {std::pair{&TYP::FILE, types_present}, std::pair{&ACC::FILE, accounts_present}}) {
    if (!open_file(*file, Access::kRead, false, nullptr, &error)) {
      if (runtime::errorcode() != runtime::kFileNotFound) {
        std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
        return false;
      }
      *present = false;
    }
  }
  return true;
}

// The rows after the header, read into the file inside the bulk work.
struct RowsRead {
  int64_t good = 0;
  int64_t bad = 0;
};

// Reads and checks every row, adding the good ones to the file and listing each bad one on err
// as it is found. False (the reason written to err) when the file failed under an add.
bool import_rows(const TableImport& t, CsvReader& reader, Lookups& lookups, Progress& progress,
                 const std::string& csv_path, Io io, RowsRead* rows) {
  Row row;
  while (reader.next(&row)) {
    progress.update(reader.bytes_read());
    Reasons reasons;
    runtime::clear(*t.file);
    if (reader.unterminated()) {
      reasons.add("a quoted field is not closed before the end of the file");
    } else if (row.size() != t.header.size()) {
      reasons.add(std::to_string(row.size()) + " fields, " + std::to_string(t.header.size()) +
                  " expected");
    } else {
      t.parse(row, lookups, &reasons);
    }
    if (reasons.empty()) {
      runtime::add(*t.file);
      if (runtime::errorcode() == runtime::kDuplicateKey) {
        reasons.add(t.duplicate);
      } else if (runtime::errorcode() != 0) {
        progress.finish();
        std::fprintf(io.err, "expense-tool: %s: %s; nothing imported\n",
                     t.file->file_name().c_str(), file_error().c_str());
        return false;
      }
    }
    if (reasons.empty()) {
      ++rows->good;
    } else {
      ++rows->bad;
      progress.finish();
      std::fprintf(io.err, "%s: line %lld: %s\n", csv_path.c_str(),
                   static_cast<long long>(reader.line()), reasons.text.c_str());
    }
  }
  return true;
}

}  // namespace

int import_table(Table table, const std::string& csv_path, Io io) {
  const TableImport t = table_import(table);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> csv(std::fopen(csv_path.c_str(), "rb"),
                                                      &std::fclose);
  if (!csv) {
    std::fprintf(io.err, "expense-tool: %s: cannot be read (%s)\n", csv_path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  struct stat st;
  const int64_t size = ::fstat(::fileno(csv.get()), &st) == 0 ? st.st_size : 0;
  CsvReader reader(csv.get());
  if (!read_header(t, reader, csv_path, io)) return 1;

  // From here on every return without the commit undoes the import.
  ImportTarget target(*t.file);
  std::string error;
  if (!target.open(&error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  bool types_present = true;
  bool accounts_present = true;
  if (!open_lookups(table, &types_present, &accounts_present, io)) return 1;
  Lookups lookups{Lookup(&data::type_exists, types_present),
                  Lookup(&data::account_exists, accounts_present)};
  if (!target.begin()) {
    std::fprintf(io.err, "expense-tool: %s: %s\n", t.file->file_name().c_str(),
                 file_error().c_str());
    return 1;
  }
  RowsRead rows;
  Progress progress("import", size);
  if (!import_rows(t, reader, lookups, progress, csv_path, io, &rows)) return 1;
  progress.finish();
  if (std::ferror(csv.get())) {
    std::fprintf(io.err, "expense-tool: %s: read failed; nothing imported\n", csv_path.c_str());
    return 1;
  }
  if (rows.bad > 0) {
    std::fprintf(io.err, "expense-tool: %lld bad %s in %s; nothing imported\n",
                 static_cast<long long>(rows.bad), rows.bad == 1 ? "row" : "rows",
                 csv_path.c_str());
    return 1;
  }
  if (!target.commit()) {
    std::fprintf(io.err, "expense-tool: %s: %s; nothing imported\n", t.file->file_name().c_str(),
                 file_error().c_str());
    return 1;
  }
  std::fprintf(io.out, "%lld %s imported into %s\n", static_cast<long long>(rows.good), t.noun,
               t.file->file_name().c_str());
  return 0;
}

}  // namespace tool
