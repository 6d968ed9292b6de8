// What the command line says about an import: how the file is written (its dialect), where the
// transactions' columns are, where their type and account come from when the file has none,
// and how strictly the rows are held to the forms' rules.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tool {

// How a bank writes its files.
struct Dialect {
  char delimiter = ',';        // ',' ';' or '\t'
  bool decimal_comma = false;  // "1.234,56"
  std::string date_format;     // "%d.%m.%Y"; "" for yyyy-mm-dd or mm/dd/yy
  std::string encoding = "utf-8";
  bool translit = false;  // characters outside the PC character set get their closest spelling
  bool negate = false;    // the file signs money out with a minus: every amount turns
};

// A value given for the whole file, or none.
inline constexpr int64_t kNone = -1;

enum class StatementFormat { kDetect, kCsv, kOfx, kQif };

struct ImportOptions {
  Dialect dialect;
  // The header names of the transaction fields the file names otherwise ("date" is
  // "Buchungstag"), in the order given.
  std::vector<std::pair<std::string, std::string>> columns;
  int64_t type = kNone;          // the type of every row
  int64_t account = kNone;       // the account of every row
  std::string rules;             // a rules file: the type and account by the payee
  int64_t default_type = kNone;  // for rows no rule matches
  int64_t default_account = kNone;
  bool assign_references = false;  // a row colliding only by its reference gets the next free one
  bool as_stored = false;  // rows the forms would refuse but the files can hold go in, warned
  bool dry_run = false;    // shows what would be imported; changes nothing
  StatementFormat format = StatementFormat::kDetect;  // import statement only
};

}  // namespace tool
