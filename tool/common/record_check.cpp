// Strict decoding of stored records and the forms' rules over them.
#include "tool/common/record_check.h"

#include <cstring>

#include "data/records.h"
#include "data/rules.h"
#include "runtime/record/packed.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// The decimal field of the layout by name, read from the buffer (its digits as unpacked).
bool field_value(const runtime::KeyedFile& file, const char* name, int64_t* value) {
  // A name that is missing, or that belongs to a text field, gives false and leaves *value as it
  // was; record_named relies on this to tell one layout from another.
  for (const runtime::FieldDef& f : file.definition().fields) {
    if (f.name == name && f.kind == runtime::FieldKind::kDecimal) {
      *value = runtime::unpack_decimal(file.buffer() + f.offset, f.digits());
      return true;
    }
  }
  return false;
}

// A day number as messages show it: its date, or the number when it names none.
std::string day_text(int64_t day) {
  const std::string iso = iso_date(day);
  return iso.empty() ? std::to_string(day) : iso;
}

}  // namespace

// Goes through the fields in layout order and reports the first bad one. The digits are checked in
// their packed form, before anything is unpacked, so a caller can stop before it uses a number
// from a damaged record.
std::string undecodable(const runtime::KeyedFile& file) {
  const uint8_t* record = file.buffer();
  for (const runtime::FieldDef& f : file.definition().fields) {
    if (f.kind == runtime::FieldKind::kDecimal) {
      if (!runtime::packed_valid(record + f.offset, f.digits())) {
        return "the field " + f.name + " holds no valid number";
      }
    } else {
      if (std::memchr(record + f.offset, 0, static_cast<size_t>(f.width)) != nullptr) {
        return "the field " + f.name + " holds a NUL byte";
      }
    }
  }
  return "";
}

std::string record_named(runtime::KeyedFile& file) {
  // The record number comes first because it identifies the record even when its key fields are
  // the part that does not decode.
  std::string name = file.file_name() + ": record " + std::to_string(runtime::pointer(file));
  int64_t date = 0;
  int64_t type = 0;
  int64_t account = 0;
  int64_t reference = 0;
  // All four names must be found as decimal fields for the layout to count as a transaction; when
  // one is missing the values read so far are dropped and the naming by first field below is used.
  if (field_value(file, "DATE", &date) && field_value(file, "TYPE", &type) &&
      field_value(file, "ACCOUNT", &account) && field_value(file, "REFERENCE", &reference)) {
    return name + " (date " + day_text(date) + ", type " + std::to_string(type) + ", account " +
           std::to_string(account) + ", reference " + std::to_string(reference) + ")";
  }
  // An account or a type by its number, as the forms name it; another file by its first field.
  const runtime::FieldDef& first = file.definition().fields.front();
  const std::string word = first.name == "ACCT_NUMBER" ? "account"
                           : first.name == "KEY"       ? "type"
                                                       : first.name;
  int64_t code = 0;
  // When the first field is a text there is no number to show, and the name ends after the record
  // number.
  if (field_value(file, first.name.c_str(), &code)) {
    name += " (" + word + " " + std::to_string(code) + ")";
  }
  return name;
}

std::string field_words(const std::string& name) {
  if (name == "DESC" || name == "ACCT_DESC" || name == "DESCRIPTION") return "the description";
  return "the field " + name;
}

// Asks exists_ at most once for each code and keeps the answer as long as the object lives, so a
// record added or deleted meanwhile is not noticed. Codes 0 to 99999 use the table; 100000 or a
// negative code goes to the map, since it would index outside the table.
bool CodeLookup::has(int64_t code) {
  if (!present_) return false;
  if (code >= 0 && code < kTableCodes) {
    // The table is allocated at the first code in its range; every entry must start as kUnknown,
    // which is what makes the lookup below call exists_.
    if (table_.empty()) table_.assign(static_cast<size_t>(kTableCodes), kUnknown);
    uint8_t& known = table_[static_cast<size_t>(code)];
    if (known == kUnknown) known = exists_(code) ? kPresent : kAbsent;
    return known == kPresent;
  }
  auto it = known_.find(code);
  if (it != known_.end()) return it->second;
  const bool found = exists_(code);
  known_.emplace(code, found);
  return found;
}

bool open_lookup(runtime::KeyedFile& file, bool* present, std::string* error) {
  *present = true;
  // The error code has to be read directly after the failed opening, before another file operation
  // can replace it. Only "file not found" turns into success with *present false; other failures
  // reach the caller.
  if (open_file(file, Access::kRead, false, nullptr, error)) return true;
  if (runtime::errorcode() != runtime::kFileNotFound) return false;
  *present = false;
  return true;
}

// The transaction must already be in TRA's buffer. Reasons are gathered rather than stopping at
// the first, in the order date, type, account, reference.
std::string transaction_refusals(CodeLookup& types, CodeLookup& accounts) {
  std::string why = data::check_transaction_date(TRA::DATE.scaled());
  auto add = [&](const std::string& reason) {
    if (!reason.empty()) why += (why.empty() ? "" : "; ") + reason;
  };
  const int64_t type = TRA::TYPE.scaled();
  const int64_t account = TRA::ACCOUNT.scaled();
  // A code the rule refuses is not looked up as well, so a bad type gives one reason, not two.
  if (std::string code = data::check_type_code(type); !code.empty()) {
    add(code);
  } else if (!types.has(type)) {
    add("no type " + std::to_string(type) + " in TYPES.DAT");
  }
  if (account < 0 || !accounts.has(account)) {
    add("no account " + std::to_string(account) + " in ACCOUNTS.DAT");
  }
  if (TRA::REFERENCE.scaled() < 0) add("the reference is negative");
  return why;
}

}  // namespace tool
