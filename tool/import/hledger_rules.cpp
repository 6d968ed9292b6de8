// Reading a rules file of hledger's form and evaluating its rules for one record.
#include "tool/import/internal/hledger_rules.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "tool/common/values.h"
#include "tool/import/internal/rule_values.h"

namespace tool {

// A matcher is either a comparison or a pattern. With op set, pattern stays null and cents holds
// the limit; with op empty, pattern has been compiled and cents is unused. Whoever reads pattern
// must look at op first, as matches() does.
struct HledgerRules::Matcher {
  std::string field;  // lower case, "" for the whole record
  std::unique_ptr<Pattern> pattern;
  std::string op;  // a comparison of the field's amount ("<", ">=", ...), "" for a pattern
  int64_t cents = 0;
  bool and_previous = false;  // a line beginning with &
};

// A block holds only what decides a match and its skip or end. The assignments written under it go
// to the shared list assignments_, tied to it by index, so that they keep their place in the file
// among the top-level ones.
struct HledgerRules::Block {
  std::vector<Matcher> matchers;
  int64_t skip = -1;  // skip N in the block; -1 for none
  bool end = false;
  int64_t skip_line = 0;
};

// The value is kept as written, with its %references, and filled in by evaluate() for the record
// at hand. Since block is an index into blocks_, moving or removing a block would tie assignments
// to the wrong one.
struct HledgerRules::Assignment {
  std::string field;
  std::string value;
  int64_t line = 0;
  int block = -1;  // the block it stands in, -1 for the top level
};

// Both are defined here, where Block and Matcher are complete, because deleting a block through
// its unique_ptr needs the full type.
HledgerRules::HledgerRules() = default;
HledgerRules::~HledgerRules() = default;

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte of UTF-8 text can be.
// The hyphen counts as part of a name so that "amount-in" is one word.
bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// Empty text is no number, which is how assignable() refuses a bare "account" with nothing after
// the stem.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether the word names a field that rules of hledger's form assign: date, date2, status,
// code, description, comment, account1 ... 99, amount, amount-in, amount-out, amountN (-in,
// -out), currency, currencyN, balance, balanceN, commentN; and note and payee, which are passed
// over.
bool assignable(std::string_view w) {
  for (const char* f : {"date", "date2", "status", "code", "description", "comment", "amount",
                        "amount-in", "amount-out", "currency", "balance", "note", "payee"}) {
    if (w == f) return true;
  }
  for (const char* stem : {"account", "amount", "currency", "balance", "comment"}) {
    const std::string_view s(stem);
    if (w.substr(0, s.size()) != s) continue;
    std::string_view rest = w.substr(s.size());
    // For "amount2-in" the rest after the stem is "2-in"; dropping the suffix leaves "2", which
    // passes the digit test below. Something must stand before the suffix for it to be dropped.
    if (std::string_view(stem) == "amount") {
      for (const char* suffix : {"-in", "-out"}) {
        const std::string_view x(suffix);
        if (rest.size() > x.size() && rest.substr(rest.size() - x.size()) == x) {
          rest = rest.substr(0, rest.size() - x.size());
        }
      }
    }
    // One or two digits pass, so "account12" is a field, while "account0" and "account100" are
    // not.
    if (all_digits(rest) && rest.size() <= 2 && rest != "0") return true;
  }
  return false;
}

constexpr const char* kDirectives[] = {"skip",         "separator",    "fields",
                                       "date-format",  "decimal-mark", "newest-first",
                                       "balance-type", "include",      "end"};

std::string first_word(std::string_view line) {
  const size_t end = line.find_first_of(" \t");
  return std::string(line.substr(0, end));
}

// The rest of the line after its first word and the blanks that follow it.
std::string_view rest_of(std::string_view line) {
  const size_t end = line.find_first_of(" \t");
  if (end == std::string_view::npos) return {};
  return trim(line.substr(end));
}

// Why a date-format cannot read a date ("" when it can): a conversion it does not know, or
// none that gives the year.
std::string date_layout_problem(std::string_view layout) {
  bool year = false;
  for (size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] != '%') continue;
    // The hyphen of forms such as "%-d" is stepped over, so the letter after it is the one tested.
    if (i + 1 < layout.size() && layout[i + 1] == '-') ++i;
    // Taking the letter here moves i past it, so "%%Y" is a literal percent sign and a plain Y: it
    // gives no year and is refused. A lone % at the end becomes '\0' and is refused too.
    const char c = i + 1 < layout.size() ? layout[++i] : '\0';
    if (std::string_view("dmeYybhBDFHMSZ%").find(c) == std::string_view::npos || c == '\0') {
      return std::string("holds %") + (c == '\0' ? "" : std::string(1, c)) +
             ", which reads no part of a date (%Y %y %m %d %e %b %B %D %F %H %M %S %Z)";
    }
    year = year || c == 'Y' || c == 'y' || c == 'D' || c == 'F';
  }
  return year ? "" : "reads no year (%Y, %y, %D or %F)";
}

bool comment_line(std::string_view t) {
  return t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '*';
}

}  // namespace

// Answers at the first telling line and passes over lines it does not know, so a true here does
// not mean that load() will accept the file. "if" counts alone or with a table's separator behind
// it, as in "if,", but not as the start of a longer name.
bool is_hledger_rules(std::string_view text) {
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view t = trim(line);
    if (comment_line(t)) continue;
    const std::string w = first_word(t);
    if (w == "if" || (w.rfind("if", 0) == 0 && w.size() > 2 && !name_char(w[2]))) return true;
    for (const char* d : kDirectives) {
      // The word "end" alone does not mark a file as rules, though read_file() accepts it as a
      // directive.
      if (w == d && w != "end") return true;
    }
    if (w.rfind("account", 0) == 0 || w.rfind("amount", 0) == 0) {
      if (assignable(w)) return true;
    }
  }
  return false;
}

// Success means that this call added no error; what the caller's list held before does not count.
// Nothing is reset first, so a second load on the same object would add its rules to those already
// there.
bool HledgerRules::load(const std::string& path, std::vector<std::string>* errors) {
  path_ = path;
  const size_t before = errors->size();
  read_file(path, 0, errors);
  return errors->size() == before;
}

// Returns false only when the file cannot be opened or is nested too deep. Faults in single lines
// are added to errors and reading goes on, so one run names them all; load() judges by the error
// count, not by this result.
bool HledgerRules::read_file(const std::string& path, int depth, std::vector<std::string>* errors) {
  struct stat st;
  // Directories are tested for separately because opening one as a stream can succeed on Linux and
  // fail only at the first read, which would look like an empty file.
  const bool directory = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::ifstream in(path, std::ios::binary);
  if (directory || !in) {
    errors->push_back(path + ": cannot be read (" + std::strerror(directory ? EISDIR : errno) +
                      ")");
    return false;
  }
  // The file given to load() has depth 0, so this also ends a file that includes itself, with an
  // error instead of endless recursion.
  if (depth > 10) {
    errors->push_back(path + ": included more than ten deep");
    return false;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Every line read is stored, so lines is empty only at the first one, the only place where a
    // byte order mark is dropped.
    if (lines.empty() && line.rfind("\xef\xbb\xbf", 0) == 0) line.erase(0, 3);
    lines.push_back(line);
  }
  auto fail = [&](size_t i, const std::string& why) {
    errors->push_back(path + ": line " + std::to_string(i + 1) + ": " + why);
  };
  // Adds a matcher line to the block; false (named) when its pattern is none.
  auto add_matcher = [&](Block& block, size_t i, std::string_view text) {
    Matcher m;
    std::string_view t = trim(text);
    if (!t.empty() && t[0] == '&') {
      // An & on the block's first matcher has nothing to join, so that line is taken as an
      // ordinary matcher.
      m.and_previous = !block.matchers.empty();
      t = trim(t.substr(1));
    }
    std::string_view regex = t;
    if (!t.empty() && t[0] == '%') {
      size_t n = 1;
      while (n < t.size() && name_char(t[n])) ++n;
      const std::string_view rest = trim(t.substr(n));
      // "%description coffee" becomes the field "description" and the pattern "coffee". When no
      // name or nothing more follows the %, the whole text, sign included, stays a pattern for the
      // whole record.
      if (n > 1 && !rest.empty()) {
        m.field = lowered(t.substr(1, n - 1));
        regex = rest;
        // Our own comparison of the field's amount: "%amount < -100".
        for (const char* op : {"<=", ">=", "==", "<", ">"}) {
          // The two-character operators are tried first; otherwise "<= 5" would be taken as "<"
          // with the amount "= 5".
          const std::string_view o(op);
          if (rest.substr(0, o.size()) != o) continue;
          std::string why;
          const std::optional<int64_t> cents = parse_rule_amount(rest.substr(o.size()), 0, &why);
          // If what follows the operator is no amount, op stays empty and the text, operator
          // included, is compiled below as a pattern for the field.
          if (cents) {
            m.op = op;
            m.cents = *cents;
          }
          break;
        }
      }
    }
    if (m.op.empty()) {
      std::string why;
      m.pattern = Pattern::compile(regex, &why);
      if (m.pattern == nullptr) {
        fail(i,
             "the pattern \"" + std::string(regex) + "\" is no regular expression (" + why + ")");
        return false;
      }
    }
    block.matchers.push_back(std::move(m));
    return true;
  };
  // Included paths that do not begin with / are taken from the directory of the file that names
  // them, not from the working directory.
  const std::string dir =
      path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string_view t = trim(line);
    if (comment_line(t)) continue;
    if (line[0] == ' ' || line[0] == '\t') {
      fail(i, "an indented rule stands in no if block");
      continue;
    }
    const std::string word = first_word(t);
    const std::string_view rest = rest_of(t);
    // An if table: "if" and a separator, then the field names.
    if (word.size() > 2 && word.rfind("if", 0) == 0 && !name_char(word[2])) {
      // The character right after "if" separates the cells of the whole table:
      // "if|account2|comment" has the separator | and two fields, so each row needs three cells,
      // the matcher first.
      const char sep = word[2];
      std::vector<std::string> fields;
      std::stringstream names(std::string(t.substr(3)));
      for (std::string f; std::getline(names, f, sep);) fields.push_back(std::string(trim(f)));
      for (const std::string& f : fields) {
        if (!assignable(f)) fail(i, "\"" + f + "\" is no field the rules assign");
      }
      while (i + 1 < lines.size() && !trim(lines[i + 1]).empty()) {
        ++i;
        if (comment_line(trim(lines[i]))) continue;
        std::vector<std::string> cells;
        std::stringstream row(lines[i]);
        for (std::string c; std::getline(row, c, sep);) cells.push_back(c);
        if (cells.size() != fields.size() + 1) {
          fail(i, "a row of the table holds " + std::to_string(cells.size()) + " cells, " +
                      std::to_string(fields.size() + 1) + " expected");
          continue;
        }
        auto block = std::make_unique<Block>();
        // The assignments are added only once the matcher is accepted, so the index they carry is
        // the place the block takes just below.
        if (!add_matcher(*block, i, cells[0])) continue;
        const int index = static_cast<int>(blocks_.size());
        for (size_t k = 0; k < fields.size(); ++k) {
          assignments_.push_back(
              {fields[k], std::string(trim(cells[k + 1])), static_cast<int64_t>(i + 1), index});
        }
        blocks_.push_back(std::move(block));
      }
      continue;
    }
    if (word == "if") {
      auto block = std::make_unique<Block>();
      const int index = static_cast<int>(blocks_.size());
      // A refused matcher clears good but the block is still read to its end, so its remaining
      // lines are checked and not mistaken for top-level rules.
      bool good = rest.empty() || add_matcher(*block, i, rest);
      // Matchers on their own lines, then the indented rules, up to a blank line.
      while (i + 1 < lines.size()) {
        const std::string& next = lines[i + 1];
        const std::string_view nt = trim(next);
        if (nt.empty()) break;
        const bool indented = next[0] == ' ' || next[0] == '\t';
        if (!indented && (nt[0] == '#' || nt[0] == ';' || nt[0] == '*')) {
          ++i;
          continue;
        }
        if (!indented) {
          // A matcher only before the block's first rule.
          const bool has_rules = block->skip >= 0 || block->end ||
                                 (!assignments_.empty() && assignments_.back().block == index);
          // After the first rule, an unindented line ends the block even without a blank line
          // between. It has not been consumed, so the outer loop reads it as a rule of its own.
          if (has_rules) break;
          ++i;
          good = add_matcher(*block, i, next) && good;
          continue;
        }
        ++i;
        const std::string rw = first_word(nt);
        if (rw == "skip") {
          const std::string_view n = rest_of(nt);
          const std::optional<int64_t> count =
              n.empty() ? std::optional<int64_t>(1) : parse_whole(n);
          if (!count) {
            fail(i, "skip takes a number, not \"" + std::string(n) + "\"");
            continue;
          }
          // The count includes the matching record itself, as read_hledger_csv() passes over that
          // one and skip - 1 more. It is raised to 1 at least, so "skip 0" still passes over the
          // match.
          block->skip = *count < 1 ? 1 : *count;
          block->skip_line = static_cast<int64_t>(i + 1);
        } else if (rw == "end") {
          block->end = true;
          block->skip_line = static_cast<int64_t>(i + 1);
        } else if (assignable(rw)) {
          assignments_.push_back(
              {rw, std::string(rest_of(nt)), static_cast<int64_t>(i + 1), index});
        } else {
          fail(i, "\"" + std::string(nt) +
                      "\" is no rule of an if block (an assignment, skip or end)");
        }
      }
      // A matcher refused already is named once.
      if (block->matchers.empty() && good) fail(i, "an if block without a matcher");
      const bool has_rules = block->skip >= 0 || block->end ||
                             (!assignments_.empty() && assignments_.back().block == index);
      if (!has_rules) fail(i, "an if block without a rule after its matchers");
      if (good) blocks_.push_back(std::move(block));
      continue;
    }
    if (word == "skip") {
      const std::optional<int64_t> n = rest.empty() ? std::optional<int64_t>(1) : parse_whole(rest);
      if (!n) {
        fail(i, "skip takes a number, not \"" + std::string(rest) + "\"");
      } else if (!skip_given_) {
        skip_ = *n;
        skip_given_ = true;
      }
    } else if (word == "separator") {
      // The first separator holds; 0 means none was named, and then separator_for() goes by the
      // file's extension.
      if (rest.empty() || separator_ != 0) continue;
      const std::string v = lowered(rest);
      if (v != "tab" && v != "space" && v.size() != 1) {
        fail(i, "separator is one character (or tab, or space), not \"" + std::string(rest) + "\"");
        continue;
      }
      separator_ = v == "tab" ? '\t' : v == "space" ? ' ' : v[0];
    } else if (word == "fields") {
      if (!field_names_.empty()) continue;
      std::vector<std::string> names;
      std::stringstream list{std::string(rest)};
      for (std::string n; std::getline(list, n, ',');) {
        std::string name(trim(n));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
          name = name.substr(1, name.size() - 2);
        }
        name = lowered(name);
        // An unnamed column keeps its empty entry, because a name's position in the list is its
        // column number.
        if (name == "_") name.clear();
        names.push_back(name);
      }
      if (names.size() < 2) {
        fail(i, "fields names two fields or more");
        continue;
      }
      field_names_ = names;
      // "fields date, _, amount" gives the assignments date = %1 and amount = %3. Names that are
      // not assignable can still be referred to in matchers and values.
      for (size_t k = 0; k < names.size(); ++k) {
        if (assignable(names[k])) {
          assignments_.push_back(
              {names[k], "%" + std::to_string(k + 1), static_cast<int64_t>(i + 1), -1});
        }
      }
    } else if (word == "date-format") {
      if (std::string why = date_layout_problem(rest); !why.empty()) {
        fail(i, "date-format \"" + std::string(rest) + "\" " + why);
        continue;
      }
      // The first date-format holds, though later ones are checked as well; decimal-mark below is
      // the opposite, the last one holds.
      if (date_format_.empty()) date_format_ = std::string(rest);
    } else if (word == "decimal-mark") {
      if (rest != "." && rest != ",") {
        fail(i, "decimal-mark is . or ,");
      } else {
        decimal_mark_ = rest[0];
      }
    } else if (word == "newest-first") {
      newest_first_ = true;
    } else if (word == "balance-type") {
      // It says how a balance is asserted; balances are not checked.
    } else if (word == "include") {
      const std::string file(rest);
      // The included rules join the same lists at this point, so they override assignments above
      // and yield to those below. The result can be ignored because every failure is already in
      // errors.
      read_file(file[0] == '/' ? file : dir + "/" + file, depth + 1, errors);
    } else if (word == "end") {
      top_end_ = true;
    } else if (assignable(word)) {
      assignments_.push_back({word, std::string(rest), static_cast<int64_t>(i + 1), -1});
    } else {
      fail(i, "\"" + std::string(t) + "\" is no rule of hledger's form");
    }
  }
  return true;
}

namespace {

// The value of a %reference: the named field or the column (1-based), its blanks around it
// dropped; nullopt when the record has none of that name or number.
std::optional<std::string> reference_value(const HledgerRules::Record& record,
                                           const std::vector<std::string>& names,
                                           std::string_view name) {
  const std::string n = lowered(name);
  // A name of digits alone is always a column number and is never looked up among the names.
  if (all_digits(n)) {
    const std::optional<int64_t> column = parse_whole(n);
    if (!column || *column < 1 || record.values == nullptr ||
        static_cast<size_t>(*column) > record.values->size()) {
      return std::nullopt;
    }
    return std::string(trim((*record.values)[static_cast<size_t>(*column) - 1]));
  }
  for (size_t k = 0; k < names.size(); ++k) {
    if (names[k] == n && !n.empty()) {
      // A record too short for a named column has no value for it; record.named is not tried in
      // that case.
      if (record.values == nullptr || k >= record.values->size()) return std::nullopt;
      return std::string(trim((*record.values)[k]));
    }
  }
  const auto it = record.named.find(n);
  if (it != record.named.end()) return std::string(trim(it->second));
  return std::nullopt;
}

}  // namespace

std::string HledgerRules::interpolate(const Record& record, std::string_view text) const {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // The longest run of name characters is the reference, hyphens included: in "%1-%2" the first
    // name is "1-", not column 1. A reference without a value stays in the text as written, and
    // inserted values are not searched for references again.
    if (text[i] == '%' && i + 1 < text.size() && name_char(text[i + 1])) {
      size_t n = i + 1;
      while (n < text.size() && name_char(text[n])) ++n;
      const std::optional<std::string> v =
          reference_value(record, field_names_, text.substr(i + 1, n - i - 1));
      out += v ? *v : std::string(text.substr(i, n - i));
      i = n;
      continue;
    }
    out += text[i++];
  }
  return out;
}

bool HledgerRules::matches(const Matcher& m, const Record& record) const {
  std::string text;
  if (m.field.empty()) {
    if (record.values != nullptr) {
      for (size_t k = 0; k < record.values->size(); ++k) {
        // The fields are joined by commas whatever the file's separator, without the quotes they
        // had, so patterns for the whole record must be written for that form.
        text += (k == 0 ? "" : ",") + (*record.values)[k];
      }
    }
  } else {
    const std::optional<std::string> v = reference_value(record, field_names_, m.field);
    // A field the record lacks is matched as its own reference text, such as "%payee", not as
    // empty text.
    text = v ? *v : "%" + m.field;
  }
  if (!m.op.empty()) {
    std::string why;
    const std::optional<int64_t> cents = parse_rule_amount(text, decimal_mark_, &why);
    // Text that is no amount fails every comparison, so a heading or an empty cell cannot satisfy
    // "<" or ">".
    if (!cents) return false;
    if (m.op == "<") return *cents < m.cents;
    if (m.op == "<=") return *cents <= m.cents;
    if (m.op == ">") return *cents > m.cents;
    if (m.op == ">=") return *cents >= m.cents;
    return *cents == m.cents;
  }
  if (text.size() > kLongestMatched) return false;
  return m.pattern->found_in(text);
}

bool HledgerRules::block_matches(const Block& b, const Record& record) const {
  // Lines are OR'd, a line of & AND'ed with the one before it.
  bool any = false;
  bool group = false;
  // For the lines A, B and "& C", group is A, then any takes A and group becomes B, then B and C.
  // The result is A or (B and C). The last group is still open after the loop, hence the final
  // "or". No matchers means no match.
  for (size_t k = 0; k < b.matchers.size(); ++k) {
    const Matcher& m = b.matchers[k];
    if (!m.and_previous) {
      any = any || group;
      group = matches(m, record);
    } else {
      group = group && matches(m, record);
    }
  }
  return any || group;
}

// All blocks are matched against the record first, then the assignments run in file order.
// References read the record and never a value assigned here, so no rule can change whether
// another block matches.
HledgerRules::Outcome HledgerRules::evaluate(const Record& record) const {
  Outcome o;
  std::vector<bool> matched(blocks_.size());
  for (size_t b = 0; b < blocks_.size(); ++b) {
    matched[b] = block_matches(*blocks_[b], record);
    if (!matched[b]) continue;
    if (blocks_[b]->end) {
      o.end = true;
      // An end outranks a skip in any block, before or after it, and keeps its line for the
      // report. Among several matching skips the last one holds.
      o.skip_line = blocks_[b]->skip_line;
    } else if (blocks_[b]->skip >= 0 && !o.end) {
      o.skip = blocks_[b]->skip;
      o.skip_line = blocks_[b]->skip_line;
    }
  }
  // A top-level end applies to whatever record is evaluated, wherever it stands in the file, so
  // read_hledger_csv() stops at the first one it evaluates.
  if (top_end_) o.end = true;
  for (const Assignment& a : assignments_) {
    if (a.block >= 0 && !matched[static_cast<size_t>(a.block)]) continue;
    // A later assignment replaces an earlier one to the same field, even with an empty value. A
    // default for account2 therefore belongs above the blocks: placed below them, it would
    // override their choice.
    o.fields[a.field] = {interpolate(record, a.value), a.line};
  }
  return o;
}

}  // namespace tool
