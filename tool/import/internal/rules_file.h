// The rules that give a statement's entries their expense account and transaction type by the
// payee. A rules file is plain text, one rule a line: a pattern on the payee (an extended
// regular expression, the case of every letter ignored: tool/import/internal/pattern.h), then
// the account number and the type code it means, the last two words of the line:
//   # payee                      account  type
//   ^OFFICE DEPOT|STAPLES          100      2
//   AIRLINE                        200      2
// Blank lines and lines that begin with '#' say nothing. The first rule whose pattern is found
// in the payee wins.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

struct Rule {
  int64_t line = 0;  // in the rules file
  std::string pattern;
  int64_t account = 0;
  int64_t type = 0;
};

class Rules {
 public:
  Rules();
  ~Rules();
  Rules(const Rules&) = delete;
  Rules& operator=(const Rules&) = delete;

  // Reads the rules of a file. False when it cannot be read or a line is no rule; every such
  // line is then named in *errors, one line each ("rules.txt: line 3: ...").
  bool load(const std::string& path, std::vector<std::string>* errors);
  // The first rule that matches the payee (UTF-8); nullptr when none does, and for a payee
  // longer than kLongestMatched bytes, which is never matched (the import refuses it first).
  const Rule* match(std::string_view payee) const;
  size_t size() const { return rules_.size(); }

 private:
  struct Compiled;
  std::vector<Rule> rules_;
  std::vector<std::unique_ptr<Compiled>> compiled_;
};

}  // namespace tool
