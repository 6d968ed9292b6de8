// Checking the books: the three files, the archive, the statement ids (STMTIDS.DAT) and the
// files beside the books (RECEIPTS.DAT, CLEARED.DAT, TAXLINES.DAT) are opened for reading only and
// read whole. Each file's storage is verified by the keyed file services (structure, record
// lengths, packed numbers, keys in order and unique); on top of that every record is held to the
// rules the forms keep (a type code 1 ... 9, a transaction dated) and every stored field to the
// rules of its kind (tool/books/internal/check_fields.h). Codes of deleted accounts and types in
// transactions are no damage: the program allows them; each such transaction is listed as a
// warning, with the count for each missing code. Nor is a transaction dated outside the books'
// date window (data/date_window.h): the window may have been changed since it was written,
// which changes no record, so it is listed as a warning and the books stay sound. A date that is no
// day at all (0, or outside 1801 ... 2099) is damage, and so is a kept window that cannot be read.
// A text that holds the glyph of a control code (which no key types and a printer acts on) is a
// warning too. Each problem names the file, the record and its key; a file that cannot be read to
// its end is reported and the others are checked still. A file of the books that is not there yet
// is no damage (the program makes it empty when it next starts): it is named, and the books are
// sound when every file that is there is. The archive, the statement ids, the receipts, the cleared
// marks and the tax lines are passed over in silence when they are not there: the first purge,
// statement import, receipt, reconcile --mark and tax line make them; the receipts' bytes are read
// whole and held to their hashes (check_beside.cpp). Nor is a file the user may not read, or one
// that a crash left for the program to mend first: it is named, and the books are said not to be
// checked whole.
#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "data/archive.h"
#include "data/cleared.h"
#include "data/date_window.h"
#include "data/dates.h"
#include "data/receipts.h"
#include "data/records.h"
#include "data/recur.h"
#include "data/rules.h"
#include "data/statement_ids.h"
#include "data/tax_lines.h"
#include "runtime/record/packed.h"
#include "tool/books/books.h"
#include "tool/books/internal/check_beside.h"
#include "tool/books/internal/check_fields.h"
#include "tool/books/internal/check_moves.h"
#include "tool/books/internal/unfinished_copy.h"
#include "tool/common/data_files.h"
#include "tool/common/progress.h"
#include "tool/common/record_check.h"
#include "tool/common/values.h"
#include "tool/common/visible_text.h"

namespace tool {
namespace {

// The rules of the forms for one record: "" or why the record breaks them (damage); a rule
// the record may break in sound books leaves its warning in *warning.
using FormRules = std::string (*)(const uint8_t* record, std::string* warning);

struct FileCheck {
  runtime::KeyedFile* file;
  FormRules rules;
  bool of_the_books;  // one of the three files (the archive and the statement ids may well be
                      // missing: they are made by the first purge and the first statement import)
  bool texts_typed = true;  // its texts are the user's, held to what the keyboard types
};

int64_t decimal_at(const uint8_t* record, const runtime::DecimalField& field) {
  return runtime::unpack_decimal(record + field.offset(), field.digits());
}

// What is wrong with a stored transaction date as damage: "" for a day of 1801 ... 2099.
std::string stored_date_problem(int64_t day) {
  if (day == 0) return "no date";
  if (day < data::first_day_number() || day > data::last_day_number()) {
    return "date " + std::to_string(day) + " is no day of 1801 ... 2099";
  }
  return "";
}

// A transaction dated outside the window in force: "dated 2026-12-22, outside ...".
std::string outside_window(int64_t day) {
  const data::DateWindow& w = data::date_window();
  if (w.contains(day)) return "";
  return "dated " + iso_date(day) + ", outside the date window " + w.text() + " (" +
         w.range_text() + ")";
}

std::string type_rules(const uint8_t* r, std::string*) {
  return data::check_type_code(decimal_at(r, TYP::KEY));
}

std::string transaction_rules(const uint8_t* r, std::string* warning) {
  const int64_t day = decimal_at(r, TRA::DATE);
  std::string why = stored_date_problem(day);
  std::string type = data::check_type_code(decimal_at(r, TRA::TYPE));
  if (!type.empty()) why += (why.empty() ? "" : "; ") + type;
  if (why.empty()) *warning = outside_window(day);
  return why;
}

// A number of the record; none when its bytes are no packed decimal, which the storage's own
// verification reports.
std::optional<int64_t> valid_decimal_at(const uint8_t* record, const runtime::DecimalField& field) {
  if (!runtime::packed_valid(record + field.offset(), field.digits())) return std::nullopt;
  return decimal_at(record, field);
}

// The ids a statement import remembers (data/statement_ids.h): each is being imported or
// imported, under a key of a hash and a serial that are never negative, and names the
// transaction it became by a key the forms would take (a day, a type code 1 ... 9; the account
// and the reference are held to the digits by the field rules).
// A schedule of recurring expenses: how often, its day, and its first and last day.
std::string schedule_rules(const uint8_t* r, std::string*) {
  const int64_t every = decimal_at(r, REC::EVERY), day = decimal_at(r, REC::DAY);
  if (every < 1 || every > 3)
    return "it comes every " + std::to_string(every) + ", no week, month or year";
  if (day < 1 || day > (every == 1 ? 7 : 31))
    return "its day " + std::to_string(day) + " is no day";
  if (every == 3 && (decimal_at(r, REC::MONTH) < 1 || decimal_at(r, REC::MONTH) > 12)) {
    return "its month " + std::to_string(decimal_at(r, REC::MONTH)) + " is no month";
  }
  if (std::string why = stored_date_problem(decimal_at(r, REC::FROM)); !why.empty()) {
    return "its first day: " + why;
  }
  const int64_t until = decimal_at(r, REC::UNTIL);
  if (until != 0 && until < decimal_at(r, REC::FROM)) return "its last day is before its first";
  return "";
}

std::string statement_id_rules(const uint8_t* r, std::string*) {
  std::string why;
  auto add = [&why](const std::string& problem) {
    if (!problem.empty()) why += (why.empty() ? "" : "; ") + problem;
  };
  for (const auto& [name, field] :
       {std::pair{"ID_HASH", &STM::ID_HASH}, std::pair{"SERIAL", &STM::SERIAL}}) {
    const std::optional<int64_t> v = valid_decimal_at(r, *field);
    if (v && *v < 0) {
      add(std::string("field ") + name + " holds " + std::to_string(*v) +
          ", which is never negative");
    }
  }
  const std::optional<int64_t> state = valid_decimal_at(r, STM::STATE);
  if (state && *state != data::kIdBeingImported && *state != data::kIdImported) {
    add("state " + std::to_string(*state) + " is neither 1 (being imported) nor 2 (imported)");
  }
  if (const std::optional<int64_t> day = valid_decimal_at(r, STM::DATE)) {
    add(stored_date_problem(*day));
  }
  if (const std::optional<int64_t> type = valid_decimal_at(r, STM::TYPE)) {
    add(data::check_type_code(*type));
  }
  return why;
}

bool exists(const runtime::KeyedFile& file) { return runtime::file_exists(file); }

// Everything check has found so far.
struct Findings {
  Io io;
  int64_t problems = 0;
  int64_t warnings = 0;       // transactions dated outside the window
  int64_t text_warnings = 0;  // texts that hold a control code's glyph
  int64_t orphans = 0;        // transactions whose account or type has no record
  int64_t unreadable = 0;     // files the user may not read (or that need the program first)
  // The codes of the look-up files and whether a transaction names one they lack, noted as the
  // files are checked: the transactions are read again for their orphans only when some are.
  std::set<int64_t> accounts_seen = {}, types_seen = {};
  bool maybe_orphans = false;

  // One problem; a text of several lines (the storage's own report) has the file on each. What
  // the lines quote of the books is shown with its control bytes in the visible form.
  void problem(const runtime::KeyedFile& file, const std::string& text) {
    ++problems;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::fprintf(io.out, "%s: %s\n", file.file_name().c_str(),
                   visible(std::string_view(text).substr(start, end - start)).c_str());
      start = end + 1;
    }
  }
  void note(const std::string& line) { std::fprintf(io.out, "%s\n", visible(line).c_str()); }
  void warning(const runtime::KeyedFile& file, int64_t recno, const std::string& key,
               const std::string& text, bool of_a_text = false) {
    ++(of_a_text ? text_warnings : warnings);
    std::fprintf(io.out, "%s: record %lld%s: warning: %s\n", file.file_name().c_str(),
                 static_cast<long long>(recno), key.empty() ? "" : (" (" + key + ")").c_str(),
                 visible(text).c_str());
  }
};

// The dates of TRANSACT.DAT are held to the window the file keeps (the archive's to the same).
void use_kept_window(Findings* findings) {
  data::DateWindow window;
  if (const std::string why = data::read_date_window(&window); !why.empty()) {
    ++findings->problems;
    findings->note(why);
  }
  data::use_date_window(window);
}

// The first text field of the record that holds the glyph of a control code, as a warning: the
// file can hold it and the books are sound, but the forms cannot type it and a printed report
// sends the code to the printer as it is (the import refuses such a text). "" for none; a NUL
// byte is the field rules' damage (check_fields.h).
std::string text_warning(const runtime::KeyedFile& file, const uint8_t* record) {
  for (const runtime::FieldDef& f : file.definition().fields) {
    if (f.kind != runtime::FieldKind::kString) continue;
    const std::string_view text(reinterpret_cast<const char*>(record + f.offset),
                                static_cast<size_t>(f.width));
    if (std::string why = data::check_typed_text(text, field_words(f.name)); !why.empty()) {
      return why;
    }
  }
  return "";
}

// Notes the code of a look-up record, or whether a transaction names a code not seen.
void note_codes(const runtime::KeyedFile& file, const uint8_t* record, Findings* findings) {
  if (&file == &ACC::FILE) {
    findings->accounts_seen.insert(decimal_at(record, ACC::ACCT_NUMBER));
  } else if (&file == &TYP::FILE) {
    findings->types_seen.insert(decimal_at(record, TYP::KEY));
  } else if (&file == &TRA::FILE || &file == &data::archive_file()) {
    findings->maybe_orphans =
        findings->maybe_orphans ||
        findings->accounts_seen.count(decimal_at(record, TRA::ACCOUNT)) == 0 ||
        findings->types_seen.count(decimal_at(record, TRA::TYPE)) == 0;
  }
}

// The record's key as the orphan warnings name it ("date 1991-01-06, type 3, account 500,
// reference 18", "account 100", "type 1"); check's own words for the key of another file.
std::string warning_key(const runtime::KeyedFile& file, const uint8_t* record,
                        const FieldCheck& fields) {
  if (&file == &TRA::FILE || &file == &data::archive_file()) {
    const int64_t day = decimal_at(record, TRA::DATE);
    const std::string date = iso_date(day);
    return "date " + (date.empty() ? std::to_string(day) : date) + ", type " +
           std::to_string(decimal_at(record, TRA::TYPE)) + ", account " +
           std::to_string(decimal_at(record, TRA::ACCOUNT)) + ", reference " +
           std::to_string(decimal_at(record, TRA::REFERENCE));
  }
  if (&file == &ACC::FILE) return "account " + std::to_string(decimal_at(record, ACC::ACCT_NUMBER));
  if (&file == &TYP::FILE) return "type " + std::to_string(decimal_at(record, TYP::KEY));
  return fields.key_text(record);
}

// Reads one file whole and reports what is wrong with it.
void check_file(const FileCheck& c, Findings* findings) {
  runtime::KeyedFile& file = *c.file;
  std::string error;
  if (!open_file(file, Access::kRead, false, nullptr, &error)) {
    if (runtime::errorcode() == runtime::kFileNotFound && !exists(file)) {
      if (c.of_the_books) {
        findings->note(file.file_name() +
                       " is not there yet: the program makes it empty when it "
                       "next starts");
      }
      return;
    }
    ++(runtime::errorcode() == runtime::kAccessDenied ? findings->unreadable : findings->problems);
    findings->note(error);
    return;
  }
  if (&file == &TRA::FILE) use_kept_window(findings);
  FieldCheck fields(file, [&](const std::string& line) { findings->problem(file, line); });
  // The bar counts the verification's own steps: no count of the records is asked for first,
  // since a damaged file may not answer it.
  std::optional<Progress> progress;
  const int64_t found = runtime::verify(
      file, [&](const std::string& line) { fields.storage_problem(line); },
      [&](int64_t recno, const uint8_t* record) {
        fields.record(recno, record);
        note_codes(file, record, findings);
        std::string warning;
        const std::string why = c.rules == nullptr ? "" : c.rules(record, &warning);
        if (!why.empty()) {
          findings->problem(file, "record " + std::to_string(recno) + " (" +
                                      fields.key_text(record) + "): " + why);
        } else {
          if (c.texts_typed) {
            const std::string text = text_warning(file, record);
            if (!text.empty()) {
              findings->warning(file, recno, warning_key(file, record, fields), text, true);
            }
          }
          if (!warning.empty()) {
            findings->warning(file, recno, warning_key(file, record, fields), warning);
          }
        }
      },
      [&](int64_t done, int64_t total) {
        if (!progress) progress.emplace("check " + file.file_name(), total);
        progress->update(done);
      });
  fields.flush();
  if (progress) progress->finish();
  if (found < 0) {
    findings->problem(
        file, "cannot be read to its end: " + file_error() + "; what it holds beyond is unchecked");
  }
  runtime::close(file);
}

// Transactions whose account or type has no record (deleted while in use, as the forms allow):
// sound books, but reports print their groups without a name and export and import take them
// only as stored. Each such transaction of the books and of the archive is listed as a warning,
// then the count of transactions for each missing code. Files that are not there are passed
// over; the files are read only when check_file has found them sound.
void check_orphans(Findings* findings) {
  auto codes_of = [](runtime::KeyedFile& file, runtime::Key& key, const runtime::DecimalField& code,
                     std::set<int64_t>* codes) {
    std::string error;
    if (!open_file(file, Access::kRead, false, nullptr, &error)) return runtime::file_exists(file);
    runtime::set(key);
    while (!runtime::eof(file)) {
      runtime::next(file);
      if (runtime::errorcode() != 0) break;
      codes->insert(code.scaled());
    }
    runtime::close(file);
    return true;
  };
  std::set<int64_t> accounts;
  std::set<int64_t> types;
  // A look-up file that is there but cannot be read is damage named already: no orphan is
  // told from it.
  if (!codes_of(ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, &accounts) ||
      !codes_of(TYP::FILE, TYP::TYPE_KEY, TYP::KEY, &types)) {
    return;
  }
  std::map<int64_t, int64_t> missing_accounts;
  std::map<int64_t, int64_t> missing_types;
  for (runtime::KeyedFile* file : {&TRA::FILE, &data::archive_file()}) {
    std::string error;
    if (!open_file(*file, Access::kRead, false, nullptr, &error)) continue;
    runtime::Key key(*file, TRA::TRANS_KEY.index());
    runtime::set(key);
    while (!runtime::eof(*file)) {
      runtime::next(*file);
      if (runtime::errorcode() != 0) break;
      const uint8_t* r = file->buffer();
      const int64_t account = decimal_at(r, TRA::ACCOUNT);
      const int64_t type = decimal_at(r, TRA::TYPE);
      std::string why;
      if (accounts.count(account) == 0) {
        why = "no account " + std::to_string(account) + " in ACCOUNTS.DAT";
        ++missing_accounts[account];
      }
      if (types.count(type) == 0) {
        why += (why.empty() ? "" : "; ") + std::string("no type ") + std::to_string(type) +
               " in TYPES.DAT";
        ++missing_types[type];
      }
      if (why.empty()) continue;
      ++findings->orphans;
      std::fprintf(findings->io.out, "%s: warning: %s\n", record_named(*file).c_str(), why.c_str());
    }
    runtime::close(*file);
  }
  for (const auto& [what, file, missing] :
       {std::tuple{"account", "ACCOUNTS.DAT", &missing_accounts},
        std::tuple{"type", "TYPES.DAT", &missing_types}}) {
    for (const auto& [code, n] : *missing) {
      std::fprintf(findings->io.out, "warning: %lld %s %s %lld, which %s does not hold\n",
                   static_cast<long long>(n), n == 1 ? "transaction names" : "transactions name",
                   what, static_cast<long long>(code), file);
    }
  }
}

// A purge or restore that a crash cut short is no damage: it is finished when the books are
// next opened for work. The journal is only read.
void note_unfinished_move(Findings* findings) {
  const std::string move = data::unfinished_move();
  if (runtime::errorcode() != 0) {
    findings->problem(data::moves_file(), file_error());
  } else if (!move.empty()) {
    findings->note("note: " + move + " is unfinished; the program finishes it when it next starts");
  }
}

}  // namespace

int check_books(Io io) {
  Findings findings{io};
  data::place_archive();
  STM::FILE.set_location(TRA::FILE.location());  // STMTIDS.DAT lies beside the books
  data::place_receipts();
  data::place_cleared();
  data::place_tax_lines();
  data::place_recur();
  const FileCheck checks[] = {
      {&ACC::FILE, nullptr, true},
      {&TYP::FILE, &type_rules, true},
      {&TRA::FILE, &transaction_rules, true},
      {&data::archive_file(), &transaction_rules, false},
      {&STM::FILE, &statement_id_rules, false, false},
      {&RCP::FILE, &receipt_rules, false, false},
      {&CLR::FILE, &cleared_rules, false, false},
      {&TAX::FILE, &tax_line_rules, false},
      {&REC::FILE, &schedule_rules, false, false},
  };
  // A copy cut short is named first: what lies here is no books, whatever the files say.
  std::vector<std::string> names;
  for (const FileCheck& c : checks) names.push_back(c.file->file_name());
  if (const std::string why = unfinished_copy_at(TRA::FILE.location(), names); !why.empty()) {
    ++findings.problems;
    findings.note(why);
  }
  // A RECEIPTS.DAT found damaged as a file is named once: its receipts are not read again.
  bool receipts_sound = true;
  for (const FileCheck& c : checks) {
    const int64_t before = findings.problems + findings.unreadable;
    check_file(c, &findings);
    if (c.file == &RCP::FILE) receipts_sound = findings.problems + findings.unreadable == before;
  }
  if (receipts_sound) {
    check_receipt_contents([&](const std::string& line) { findings.problem(RCP::FILE, line); },
                           [&](const std::string& line) { findings.note(line); });
  }
  // Only files found sound are read through the keyed files again: a damaged one would end the
  // check from inside them.
  if (findings.problems == 0 && findings.unreadable == 0 && findings.maybe_orphans) {
    check_orphans(&findings);
  }
  note_unfinished_move(&findings);
  // A move recorded is held against the books and the archive: what another program wrote of
  // its transactions since is damage.
  if (!compare_recorded_move([&](const runtime::KeyedFile& file, const std::string& text) {
        findings.problem(file, text);
      })) {
    findings.problem(data::archive_file(),
                     "cannot be compared with the move recorded in " +
                         data::moves_file().file_name() + ": " + file_error());
  }
  const int64_t problems = findings.problems;
  if (problems > 0) {
    std::fprintf(io.out, "%lld %s found: the books are damaged\n", static_cast<long long>(problems),
                 problems == 1 ? "problem" : "problems");
    return 1;
  }
  if (findings.unreadable > 0) {
    std::fprintf(io.out, "the books were not checked whole: %lld %s could not be read\n",
                 static_cast<long long>(findings.unreadable),
                 findings.unreadable == 1 ? "file" : "files");
    return 1;
  }
  std::string sound = "the books are sound";
  if (findings.warnings > 0) {
    sound += "; " + std::to_string(findings.warnings) +
             (findings.warnings == 1 ? " transaction is" : " transactions are") +
             " dated outside the date window";
  }
  if (findings.orphans > 0) {
    sound += "; " + std::to_string(findings.orphans) +
             (findings.orphans == 1 ? " transaction names" : " transactions name") +
             " an account or a type that does not exist";
  }
  if (findings.text_warnings > 0) {
    sound += "; " + std::to_string(findings.text_warnings) +
             (findings.text_warnings == 1 ? " text holds" : " texts hold") +
             " a printer's control code";
  }
  std::fprintf(io.out, "%s\n", sound.c_str());
  return 0;
}

}  // namespace tool
