// The stored fields of every record held to the rules the forms and the import keep, for
// `expense-tool check`: no text holds a NUL byte (import refuses it, the screens cannot show
// it), and no number the forms take as digits only (an account number, a reference) is
// negative. Each problem names the file, the record number and the record's key, and so does
// every problem the storage's own verification reports about one record (a number whose stored
// digits are no digits, say), which gets the key added.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"

namespace tool {

class FieldCheck {
 public:
  // Problems go to `report` as one line without the file's name ("record 5 (account 100): ...").
  explicit FieldCheck(const runtime::KeyedFile& file,
                      std::function<void(const std::string&)> report);

  // A line of the storage's verification. A line about one record ("record 5: ...") waits for
  // that record, which names its key; every other line goes on at once.
  void storage_problem(const std::string& line);
  // A record of the right length, read by the verification: its fields are checked.
  void record(int64_t record_number, const uint8_t* record);
  // Hands on the lines still waiting (the verification has ended).
  void flush();

  // The record's key in words: "account 100", "type 2", "1991-01-05, type 1, account 100,
  // reference 17" (", receipt 2" after it for a receipt), "id hash 12345678901234567, serial
  // 0".
  std::string key_text(const uint8_t* record) const;

 private:
  void hand_on(int64_t record_number, const std::string& key);

  // Which of the program's layouts the file has, found once (the key text is asked per record).
  enum class Kind {
    kAccounts,
    kTypes,
    kTransactions,
    kStatementIds,
    kReceipts,
    kCleared,
    kTaxLines,
    kOther
  };

  const runtime::KeyedFile& file_;
  std::function<void(const std::string&)> report_;
  std::vector<std::string> waiting_;
  Kind kind_;
  std::vector<bool> digits_only_;  // per field of the layout
};

}  // namespace tool
