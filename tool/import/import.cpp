// Importing CSV files into the data files. Transactions go through the import of transactions
// (tool/import/internal/transaction_import.h), their columns found by the header
// (tool/import/internal/bank_csv.h). Accounts and types are read here: the header names their two
// columns in their order, and each row goes into the file inside one bulk transaction as it is
// read, so that the file's own unique key finds a duplicate of a stored record and of an earlier
// row alike; when any row is bad the transaction is rolled back at the end and the file is exactly
// as it was (a file this run created is removed again: the ImportTarget undoes every import that
// does not commit).
#include "tool/import/import.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "data/history.h"
#include "data/records.h"
#include "data/rules.h"
#include "tool/common/csv.h"
#include "tool/common/data_files.h"
#include "tool/common/input_file.h"
#include "tool/common/progress.h"
#include "tool/common/text_decode.h"
#include "tool/common/values.h"
#include "tool/import/bank_values.h"
#include "tool/import/internal/bank_csv.h"
#include "tool/import/internal/import_target.h"
#include "tool/import/internal/transaction_import.h"

namespace tool {
namespace {

using Row = std::vector<std::string>;

// How the rows of a table are read: the file's encoding and how strictly the forms' rules hold.
struct RowReading {
  const TextDecoder& decoder;
  bool as_stored;
  Reasons* reasons;
  Reasons* warnings;
  // A rule of the forms: a refusal, or a warning in an import as stored.
  void forms_rule(const std::string& why) const { (as_stored ? warnings : reasons)->add(why); }
};

// Reads a whole number into a decimal field of the record buffer; false when it is no number
// or does not fit.
bool whole_into(runtime::DecimalField& field, const std::string& text, const char* what,
                const RowReading& r, int64_t* value) {
  const std::optional<int64_t> v = parse_whole(text);
  const std::optional<int64_t> signed_v = parse_signed_whole(text);
  if (!v && !(r.as_stored && signed_v)) {
    r.reasons->add(std::string(what) + " \"" + text + "\" is not a whole number");
    return false;
  }
  const int64_t n = v ? *v : *signed_v;
  if (std::string fits = data::check_fits(field, n, what); !fits.empty()) {
    r.reasons->add(fits);
    return false;
  }
  if (n < 0) r.forms_rule(std::string(what) + " " + std::to_string(n) + " is negative");
  field.set_scaled(n);
  *value = n;
  return true;
}

// Reads text in the file's encoding into a string field of the record buffer.
void text_into(runtime::StringField& field, const std::string& text, const char* what,
               const RowReading& r) {
  std::string utf8;
  std::string bytes;
  if (!r.decoder.to_utf8(text, &utf8)) {
    r.reasons->add(std::string(what) + " is no text in the file's encoding");
    return;
  }
  if (std::string why = r.decoder.to_cp437(utf8, &bytes); !why.empty()) {
    r.reasons->add(std::string(what) + " " + why);
    return;
  }
  std::string fits = data::check_text(field, bytes, what);
  r.reasons->add(fits);
  if (fits.empty()) {
    field = bytes;
    r.forms_rule(data::check_typed_text(bytes, what));
  }
}

void parse_account(const Row& row, const RowReading& r) {
  int64_t number = 0;
  whole_into(ACC::ACCT_NUMBER, row[0], "account number", r, &number);
  text_into(ACC::ACCT_DESC, row[1], "description", r);
}

void parse_type(const Row& row, const RowReading& r) {
  int64_t code = 0;
  if (whole_into(TYP::KEY, row[0], "type code", r, &code)) {
    r.forms_rule(data::check_type_code(code));
  }
  text_into(TYP::DESCRIPTION, row[1], "description", r);
}

struct TableImport {
  runtime::KeyedFile* file;
  std::vector<const char*> header;
  const char* duplicate;  // the reason of a row whose key is taken
  const char* one;        // "account"
  const char* noun;       // "accounts"
  // Reads a row of the header's length into the record buffer, adding the reasons it is bad.
  void (*parse)(const Row& row, const RowReading& r);
  // The record in the buffer as a dry run shows it.
  std::string (*shown)();
};

TableImport table_import(Table table) {
  if (table == Table::kTypes) {
    return {&TYP::FILE,
            {"code", "description"},
            "a type with this code exists already",
            "type",
            "types",
            parse_type,
            [] {
              return std::to_string(TYP::KEY.scaled()) + "," + field_text(TYP::DESCRIPTION.str());
            }};
  }
  return {&ACC::FILE,
          {"number", "description"},
          "an account with this number exists already",
          "account",
          "accounts",
          parse_account,
          [] {
            return std::to_string(ACC::ACCT_NUMBER.scaled()) + "," +
                   field_text(ACC::ACCT_DESC.str());
          }};
}

// Reads the header line; false (the reason written to err) when it is missing or not the
// table's.
bool read_header(const TableImport& t, CsvReader& reader, const ImportOptions& options,
                 const std::string& name, Io io) {
  std::string expected;
  for (const char* h : t.header) expected += (expected.empty() ? "" : ",") + std::string(h);
  Row row;
  if (!reader.next(&row)) {
    std::fprintf(io.err, "expense-tool: %s: empty; the first line must be the header %s\n",
                 name.c_str(), expected.c_str());
    return false;
  }
  bool header_ok = row.size() == t.header.size();
  for (size_t i = 0; header_ok && i < row.size(); ++i)
    header_ok = lowered(trim(row[i])) == t.header[i];
  if (!header_ok) {
    const std::string hint = delimiter_hint(row, options.dialect.delimiter);
    std::fprintf(io.err, "expense-tool: %s: line %lld: the header must be %s%s\n", name.c_str(),
                 static_cast<long long>(reader.line()), expected.c_str(),
                 hint.empty() ? "" : ("; " + hint).c_str());
  }
  return header_ok;
}

struct RowsRead {
  int64_t good = 0;
  int64_t bad = 0;
};

// Reads and checks every row, adding the good ones to the file and listing each bad one on err
// as it is found. False (the reason written to err) when the file failed under an add.
bool import_rows(const TableImport& t, CsvReader& reader, const ImportOptions& options,
                 const TextDecoder& decoder, Progress& progress, const std::string& name, Io io,
                 RowsRead* rows) {
  Row row;
  while (reader.next(&row)) {
    progress.update(reader.bytes_read());
    Reasons reasons;
    Reasons warnings;
    const RowReading reading{decoder, options.as_stored, &reasons, &warnings};
    runtime::clear(*t.file);
    if (reader.unterminated()) {
      reasons.add("a quoted field is not closed before the end of the file");
    } else if (row.size() != t.header.size()) {
      reasons.add(std::to_string(row.size()) + " fields, " + std::to_string(t.header.size()) +
                  " expected");
    } else {
      t.parse(row, reading);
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
    const long long line = static_cast<long long>(reader.line());
    if (!reasons.empty()) {
      ++rows->bad;
      progress.finish();
      std::fprintf(io.err, "%s: line %lld: %s\n", name.c_str(), line, reasons.text.c_str());
      continue;
    }
    ++rows->good;
    if (!warnings.empty()) {
      std::fprintf(io.err, "%s: line %lld: warning: %s; imported as it is\n", name.c_str(), line,
                   warnings.text.c_str());
    }
    if (options.dry_run) {
      std::fprintf(io.out, "%s: line %lld: would import %s\n", name.c_str(), line,
                   t.shown().c_str());
    }
  }
  return true;
}

int import_accounts_or_types(Table table, InputFile& input, const ImportOptions& options, Io io) {
  const TableImport t = table_import(table);
  std::string why;
  TextDecoder decoder(options.dialect.encoding, options.dialect.translit, &why);
  if (!decoder.ready()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  CsvReader reader(input.get(), options.dialect.delimiter);
  if (!read_header(t, reader, options, input.name(), io)) return 1;

  // From here on every return without the commit undoes the import.
  ImportTarget target(*t.file, runtime::WorkName{data::kImportWork, input.name()});
  std::string error;
  if (!target.open(&error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  if (!target.begin()) {
    std::fprintf(io.err, "expense-tool: %s: %s; nothing imported\n", t.file->file_name().c_str(),
                 file_error().c_str());
    return 1;
  }
  RowsRead rows;
  Progress progress("import", input.size());
  if (!import_rows(t, reader, options, decoder, progress, input.name(), io, &rows)) return 1;
  progress.finish();
  if (std::ferror(input.get())) {
    std::fprintf(io.err, "expense-tool: %s: read failed; nothing imported\n", input.name().c_str());
    return 1;
  }
  if (rows.bad > 0) {
    std::fprintf(io.err, "expense-tool: %lld bad %s in %s; nothing imported\n",
                 static_cast<long long>(rows.bad), rows.bad == 1 ? "row" : "rows",
                 input.name().c_str());
    return 1;
  }
  const char* noun = rows.good == 1 ? t.one : t.noun;
  if (options.dry_run) {
    std::fprintf(io.out, "dry run: %lld %s would be imported into %s; nothing was changed\n",
                 static_cast<long long>(rows.good), noun, t.file->file_name().c_str());
    return 0;
  }
  if (!target.commit()) {
    std::fprintf(io.err, "expense-tool: %s: %s; nothing imported\n", t.file->file_name().c_str(),
                 file_error().c_str());
    return 1;
  }
  std::fprintf(io.out, "%lld %s imported into %s\n", static_cast<long long>(rows.good), noun,
               t.file->file_name().c_str());
  return 0;
}

}  // namespace

int import_table(Table table, const std::string& path, const ImportOptions& options, Io io) {
  InputFile input;
  if (!input.open(path, io)) return 1;
  if (table != Table::kTransactions) return import_accounts_or_types(table, input, options, io);
  bool ok = false;
  const std::unique_ptr<StatementRules> rules = load_rules(options, io, &ok);
  if (!ok) return 1;
  if (rules != nullptr && rules->hledger() != nullptr) {
    std::fprintf(io.err,
                 "expense-tool: %s holds rules of hledger's form, which read a bank's statement: "
                 "import statement %s --rules %s\n",
                 options.rules.c_str(), input.name().c_str(), options.rules.c_str());
    return 1;
  }
  std::optional<TransactionCsv> csv;
  csv.emplace(input.get(), input.name(), options, /*statement=*/false);
  if (!csv->start(io)) return 1;
  TransactionSource source{input.name(), "row", "rows", false, input.size()};
  if (input.size() > 0) {  // a regular file: it can be read again from its start
    source.again = [&] {
      if (std::fseek(input.get(), 0, SEEK_SET) != 0) return false;
      std::clearerr(input.get());
      csv.emplace(input.get(), input.name(), options, /*statement=*/false);
      return csv->start(io);
    };
  }
  return import_transactions(
      source, options, rules.get(), [&](const EntrySink& sink) { return csv->read(sink); }, io);
}

}  // namespace tool
