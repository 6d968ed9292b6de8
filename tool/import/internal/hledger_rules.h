// A CSV rules file of hledger's form, as hledger 1.25 reads one: the directives that say how the
// file is written (skip N, separator, fields, date-format, decimal-mark, newest-first, include),
// the field assignments at the top level, and `if` blocks and tables whose matchers (a regular
// expression on the whole record or on one %field, several on their own lines, `&` for all of
// them) decide which assignments, skip and end apply to a record. A file of our own one-line
// rules is told apart by its content (is_hledger_rules).
//
// Evaluating a record gives every field the rules assign (the last assignment of the file's
// order that applies wins), each with the line that assigned it, its %references replaced by
// the record's values. Besides hledger's matchers, a line `%FIELD < 50` (<, <=, >, >=, ==
// and a number) compares the field's amount; `note` and `payee` may be assigned and are
// passed over, as hledger 1.25 refuses the first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tool/import/internal/pattern.h"

namespace tool {

// Whether the text of a rules file is of hledger's form: a line that begins with one of its
// directives, an `if`, or an assignment of account1, account2 or amount. Our own rules (a
// pattern, an account and a type a line) are not.
bool is_hledger_rules(std::string_view text);

class HledgerRules {
 public:
  HledgerRules();
  ~HledgerRules();
  HledgerRules(const HledgerRules&) = delete;
  HledgerRules& operator=(const HledgerRules&) = delete;

  // Reads the rules file (and the files it includes). False with every wrong line named in
  // *errors ("rules: line 3: ...").
  bool load(const std::string& path, std::vector<std::string>* errors);

  // The directives of the file's form; each the first given, as hledger takes them.
  int64_t skip() const { return skip_; }
  char separator() const { return separator_; }  // 0 when not given: ',' for a .csv file
  const std::string& date_format() const { return date_format_; }
  char decimal_mark() const { return decimal_mark_; }  // 0 when not given
  bool newest_first() const { return newest_first_; }
  bool has_fields() const { return !field_names_.empty(); }
  const std::string& path() const { return path_; }

  // One record as the rules see it: its fields by position, and by the names the fields
  // directive gives them (or, for a statement of another format, its own names).
  struct Record {
    const std::vector<std::string>* values = nullptr;  // by position; may be null
    std::map<std::string, std::string> named;          // lower-case name: value
  };
  // What the rules give a record.
  struct Assigned {
    std::string value;
    int64_t line = 0;  // in the rules file
  };
  struct Outcome {
    std::map<std::string, Assigned> fields;  // "date", "account2", "amount", ...
    int64_t skip = 0;       // records to skip from this one on (this one included), 0 for none
    bool end = false;       // no record from this one on
    int64_t skip_line = 0;  // the line of the skip or end that applies
  };
  // Evaluates the record.
  Outcome evaluate(const Record& record) const;

  // The lower-case names of the fields directive, in its order ("" for an unnamed column).
  const std::vector<std::string>& field_names() const { return field_names_; }

 private:
  struct Matcher;
  struct Block;
  struct Assignment;
  bool read_file(const std::string& path, int depth, std::vector<std::string>* errors);
  std::string interpolate(const Record& record, std::string_view text) const;
  bool matches(const Matcher& m, const Record& record) const;
  bool block_matches(const Block& b, const Record& record) const;

  std::string path_;
  int64_t skip_ = 0;
  bool skip_given_ = false;
  char separator_ = 0;
  std::string date_format_;
  char decimal_mark_ = 0;
  bool newest_first_ = false;
  bool top_end_ = false;
  std::vector<std::string> field_names_;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<Assignment> assignments_;  // in the order of the file, top level and in blocks
};

}  // namespace tool
