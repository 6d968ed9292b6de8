// The rules of the stored fields and the naming of the records with a problem.
#include "tool/books/internal/check_fields.h"

#include <cstring>
#include <set>

#include "data/cleared.h"
#include "data/receipts.h"
#include "data/records.h"
#include "data/statement_ids.h"
#include "data/tax_lines.h"
#include "runtime/record/packed.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// The numbers the forms and the import take as digits only and that no other rule bounds (the
// type codes and the dates have rules of their own).
const std::set<std::string> kDigitsOnly = {"ACCT_NUMBER", "REFERENCE", "ACCOUNT"};

// Layouts are compared by their text, so a file's kind follows from how its records are defined
// and not from what the file is called.
bool same_layout(const runtime::KeyedFile& file, const runtime::FileDef& def) {
  return runtime::layout_text(file.definition()) == runtime::layout_text(def);
}

// Unpacks the bytes as they stand; field_problem asks packed_valid before it relies on the value.
int64_t number_at(const uint8_t* record, const runtime::FieldDef& field) {
  return runtime::unpack_decimal(record + field.offset, field.digits());
}

// The reference points into def, so it lasts no longer than def does. A name that no field has
// gives the first field, so def must have at least one.
const runtime::FieldDef& field_named(const runtime::FileDef& def, const char* name) {
  for (const runtime::FieldDef& f : def.fields) {
    if (f.name == name) return f;
  }
  return def.fields.front();
}

// A day that iso_date gives no text for is still named, by its number: 5 would read "day 5".
std::string day_text(int64_t day) {
  const std::string iso = iso_date(day);
  return iso.empty() ? "day " + std::to_string(day) : iso;
}

// The problem of one field, "" when it keeps the rules.
std::string field_problem(const runtime::FieldDef& f, bool digits_only, const uint8_t* record) {
  // The search is bounded by the field's width, since stored text need not end in a NUL. The
  // position reported counts from 1: a NUL in the field's first byte is at character 1.
  if (f.kind == runtime::FieldKind::kString) {
    const void* nul = std::memchr(record + f.offset, '\0', static_cast<size_t>(f.width));
    if (nul == nullptr) return "";
    const auto at = static_cast<const uint8_t*>(nul) - (record + f.offset) + 1;
    return "field " + f.name + " holds a NUL byte at character " + std::to_string(at) +
           " (a text the import refuses)";
  }
  // A number whose bytes are no packed decimal is the storage's problem, reported by it.
  if (!runtime::packed_valid(record + f.offset, f.digits())) return "";
  const int64_t value = number_at(record, f);
  // Zero passes. A value of -5 is a problem in REFERENCE, but not in a field outside kDigitsOnly.
  if (digits_only && value < 0) {
    return "field " + f.name + " holds " + std::to_string(value) +
           ", a negative number where the forms take digits only";
  }
  return "";
}

}  // namespace

// The kind is settled once, by the first layout that matches, and key_text then picks the fields
// to name a record by. A file matching none is kOther, whose records go by number alone.
FieldCheck::FieldCheck(const runtime::KeyedFile& file,
                       std::function<void(const std::string&)> report)
    : file_(file),
      report_(std::move(report)),
      kind_(same_layout(file, data::accounts_layout())        ? Kind::kAccounts
            : same_layout(file, data::types_layout())         ? Kind::kTypes
            : same_layout(file, data::transactions_layout())  ? Kind::kTransactions
            : same_layout(file, data::statement_ids_layout()) ? Kind::kStatementIds
            : same_layout(file, data::receipts_layout())      ? Kind::kReceipts
            : same_layout(file, data::cleared_layout())       ? Kind::kCleared
            : same_layout(file, data::tax_lines_layout())     ? Kind::kTaxLines
                                                              : Kind::kOther) {
  // One flag for each field in the definition's order, as record() reads both lists with the same
  // index.
  for (const runtime::FieldDef& f : file.definition().fields) {
    digits_only_.push_back(kDigitsOnly.count(f.name) != 0);
  }
}

std::string FieldCheck::key_text(const uint8_t* record) const {
  const runtime::FileDef& def = file_.definition();
  if (kind_ == Kind::kAccounts) {
    return "account " + std::to_string(number_at(record, field_named(def, "ACCT_NUMBER")));
  }
  if (kind_ == Kind::kTypes) {
    return "type " + std::to_string(number_at(record, field_named(def, "KEY")));
  }
  // These three kinds share four key fields; a receipt adds its serial, as in "type 3, account 12,
  // reference 7, receipt 2" after the day.
  if (kind_ == Kind::kTransactions || kind_ == Kind::kReceipts || kind_ == Kind::kCleared) {
    std::string key = day_text(number_at(record, field_named(def, "DATE"))) + ", type " +
                      std::to_string(number_at(record, field_named(def, "TYPE"))) + ", account " +
                      std::to_string(number_at(record, field_named(def, "ACCOUNT"))) +
                      ", reference " +
                      std::to_string(number_at(record, field_named(def, "REFERENCE")));
    if (kind_ == Kind::kReceipts) {
      key += ", receipt " + std::to_string(number_at(record, field_named(def, "SERIAL")));
    }
    return key;
  }
  if (kind_ == Kind::kTaxLines) {
    return "account " + std::to_string(number_at(record, field_named(def, "ACCOUNT")));
  }
  if (kind_ == Kind::kStatementIds) {
    return "id hash " + std::to_string(number_at(record, field_named(def, "ID_HASH"))) +
           ", serial " + std::to_string(number_at(record, field_named(def, "SERIAL")));
  }
  // An empty key tells hand_on and record() to leave out the parentheses.
  return "";
}

// A line about one record is held back because its key can be told only once record() is given the
// bytes. Such a line must therefore arrive before its record does.
void FieldCheck::storage_problem(const std::string& line) {
  // "record 5: ..." waits for record 5; "record 1 and record 2 share ..." and the rest go on.
  const bool about_one_record = line.rfind("record ", 0) == 0 &&
                                line.find(':') != std::string::npos &&
                                line.find_first_not_of("0123456789", 7) == line.find(':');
  // The digits must run from position 7, just after "record ", to the first colon: in "record 12:
  // bad" both searches give 9.
  if (about_one_record) {
    waiting_.push_back(line);
  } else {
    report_(line);
  }
}

void FieldCheck::hand_on(int64_t record_number, const std::string& key) {
  const std::string prefix = "record " + std::to_string(record_number) + ":";
  for (const std::string& line : waiting_) {
    // The colon in the prefix keeps record 1 from claiming a line of record 12. Lines of other
    // records go out unchanged.
    if (!key.empty() && line.rfind(prefix, 0) == 0) {
      // With key "account 12", "record 5: bad" becomes "record 5 (account 12): bad"; the colon is
      // cut from the prefix and comes back with the rest of the line.
      report_(prefix.substr(0, prefix.size() - 1) + " (" + key + ")" +
              line.substr(prefix.size() - 1));
    } else {
      report_(line);
    }
  }
  // Emptied so that the next record or flush() does not report these lines again.
  waiting_.clear();
}

void FieldCheck::record(int64_t record_number, const uint8_t* record) {
  const std::vector<runtime::FieldDef>& fields = file_.definition().fields;
  std::vector<std::string> problems;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string problem = field_problem(fields[i], digits_only_[i], record);
    if (!problem.empty()) problems.push_back(std::move(problem));
  }
  // A sound record (the most of them, by far) is not named at all.
  if (waiting_.empty() && problems.empty()) return;
  const std::string key = key_text(record);
  // The waiting lines go out first, so a record's storage problems precede those of its fields.
  hand_on(record_number, key);
  const std::string named =
      "record " + std::to_string(record_number) + (key.empty() ? "" : " (" + key + ")");
  for (const std::string& problem : problems) report_(named + ": " + problem);
}

// For use after the last record: lines still waiting are reported as they came, since the empty
// key makes the number 0 irrelevant.
void FieldCheck::flush() { hand_on(0, ""); }

}  // namespace tool
