// Reading stored records strictly, for the commands that hand them on (export, the reports):
// a record whose bytes do not decode (packed digits that are not digits, a NUL byte in a text)
// stops the command, named by file, record number and key; a record that decodes but holds a
// value the forms would refuse (a date outside the range, a type code 0, an account that was
// deleted) is handed on as it is, with a warning that says what the forms would refuse.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/files/keyed_file.h"

namespace tool {

// Why the record in the file's buffer cannot be decoded ("the field AMOUNT holds no valid
// number", "the field DESC holds a NUL byte"); "" when every field decodes.
std::string undecodable(const runtime::KeyedFile& file);

// The record in the buffer named for messages, with its key: "TRANSACT.DAT: record 17 (date
// 1991-01-05, type 1, account 100, reference 17)". The transaction layout is recognised by its
// fields (ARCHIVE.DAT shares it); an account or a type shows its number ("ACCOUNTS.DAT: record 1
// (account 100)"), other files their first field.
std::string record_named(runtime::KeyedFile& file);

// A field of a layout as messages name it: "the description" for the description of a
// transaction, an account or a type, else "the field NAME".
std::string field_words(const std::string& name);

// Whether an account or type exists, remembered per code; a file that is not there has none.
// The codes of the fields (up to five digits) are remembered in a table, one byte each, which
// an export asks a million times; any other code in a map.
class CodeLookup {
 public:
  CodeLookup(bool (*exists)(int64_t), bool present) : exists_(exists), present_(present) {}
  bool has(int64_t code);

 private:
  static constexpr int64_t kTableCodes = 100000;
  enum : uint8_t { kUnknown, kAbsent, kPresent };
  bool (*exists_)(int64_t);
  bool present_;
  std::vector<uint8_t> table_;  // kTableCodes entries once a code of them was asked
  std::unordered_map<int64_t, bool> known_;
};

// Opens a look-up file (ACCOUNTS.DAT, TYPES.DAT) for reading. It must be sound when it is
// there; a missing one holds no codes (*present false). False with the message in *error.
bool open_lookup(runtime::KeyedFile& file, bool* present, std::string* error);

// The rules of the forms the transaction in TRA's buffer breaks, joined ("date outside
// 01/01/89 ... 12/31/99; no account 5400 in ACCOUNTS.DAT"); "" when none. The look-ups read
// the other files' buffers.
std::string transaction_refusals(CodeLookup& types, CodeLookup& accounts);

}  // namespace tool
