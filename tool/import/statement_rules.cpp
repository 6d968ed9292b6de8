// The rules of a statement in either form: our own one-line rules read and matched here, those
// of hledger's form through tool/import/hledger_rules.cpp; the account names of both mapped to
// the books' codes.
#include "tool/import/internal/statement_rules.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "data/rules.h"
#include "tool/common/values.h"
#include "tool/import/internal/pattern.h"
#include "tool/import/internal/rule_values.h"

namespace tool {

// Turns a rules file into decisions on the entries of a statement. StatementRules::load reads the
// text once and lets the lines that are not shaped like own rules choose the form: either
// HledgerRules loads the path itself, or load_own parses the text into own_. decide follows the
// same choice by whether hledger_ is set, so it has nothing to go by until load has succeeded. Own
// rules are tried in file order and the first that holds decides; in the other form, decision_of
// translates the evaluated field assignments. Both ways end in a RuleDecision.
struct StatementRules::OwnRule {
  // Counted from 1 with blank and comment lines included, so that messages and RuleDecision::why
  // point at the line an editor shows.
  int64_t line = 0;
  std::unique_ptr<Pattern> pattern;
  bool skip = false;
  // Account and type stay 0 in a skip rule; decide_own returns before it would read them.
  int64_t account = 0;
  int64_t type = 0;
  // Conditions.
  struct Amount {
    std::string op;
    int64_t cents = 0;
  };
  // The amounts must hold together, so two of them make a range: amount>=10 amount<20 takes 1000
  // to 1999 cents.
  std::vector<Amount> amounts;
  int money = 0;  // 1 out, -1 in, 0 either
  // Column names are kept in lower case and compared exactly, so the names in the entry's fields
  // have to arrive in lower case too.
  std::vector<std::pair<std::string, std::unique_ptr<Pattern>>> columns;
  // Actions.
  std::optional<std::string> payee;
  std::string reference_column;
};

// Constructor and destructor are defined here, below OwnRule, because destroying the unique_ptrs
// to it needs the complete type.
StatementRules::StatementRules() = default;
StatementRules::~StatementRules() = default;

namespace {

// An empty text is no number, and neither is one with a sign or a blank in it.
bool digits_only(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The number at the start of an account name's part after its root ("00100 Office" is 100).
std::optional<int64_t> leading_number(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  // More than nine digits, or digits running straight into other text ("100abc"), give no number;
  // a blank, a dash, a colon or the end may follow them.
  if (n == 0 || n > 9 || (n < s.size() && s[n] != ' ' && s[n] != '-' && s[n] != ':')) {
    return std::nullopt;
  }
  return parse_whole(s.substr(0, n));
}

// A bare number is taken as the code itself, without a root. Otherwise the root is compared in
// lower case: "Expenses:00100 Office" under "expenses" leaves "00100 Office", hence 100, while
// "expenses:office:100" gives none because the part after the root does not begin with a digit.
std::optional<int64_t> code_under(std::string_view name, std::initializer_list<const char*> roots) {
  const std::string_view t = trim(name);
  if (digits_only(t)) return parse_whole(t);
  const std::string low = lowered(t);
  for (const char* root : roots) {
    const std::string r = std::string(root) + ":";
    if (low.rfind(r, 0) == 0) return leading_number(t.substr(r.size()));
  }
  return std::nullopt;
}

// The words of a rule line: blank-separated, a value in double quotes after NAME= kept whole
// (its quotes dropped), each with where it begins in the line.
struct Word {
  std::string text;
  // load_own cuts the pattern out of the line by this offset instead of joining the words again.
  size_t at = 0;
};

std::vector<Word> words_of(std::string_view line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    Word w;
    w.at = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      // A quote opens a value only directly after = or ~ inside a word, so %category="office
      // supplies" becomes the one word %category=office supplies. Elsewhere, or without a closing
      // quote, it is an ordinary character, which lets patterns contain quotes.
      if (line[i] == '"' && i > w.at && (line[i - 1] == '=' || line[i - 1] == '~')) {
        const size_t close = line.find('"', i + 1);
        if (close != std::string_view::npos) {
          w.text += line.substr(i + 1, close - i - 1);
          i = close + 1;
          continue;
        }
      }
      w.text += line[i++];
    }
    words.push_back(w);
  }
  return words;
}

// Whether a word is a condition or an action of our rules, by its name.
bool option_word(const std::string& w) {
  if (w.size() > 1 && w[0] == '%') {
    // At least one character must stand between % and the first = or ~, so "%=x" is no condition;
    // load_own relies on this when it cuts out the column name.
    return w.find_first_of("=~") != std::string::npos && w.find_first_of("=~") > 1;
  }
  // "amount<" and "amount>" cover <= and >= as well, being prefixes of them.
  for (const char* prefix : {"payee=", "reference=", "money=", "amount<", "amount>", "amount="}) {
    if (w.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Whether a line is one of our own rules by its shape: a pattern, then an account and a type
// (two whole numbers) or skip, at the end of the line or before a condition. Such a line is ours
// even when its pattern begins with a word of hledger's rules ("skip hire 100 2").
bool own_rule_line(std::string_view t) {
  std::vector<std::string> w;
  std::istringstream words{std::string(t)};
  for (std::string word; words >> word;) w.push_back(word);
  const size_t n = w.size();
  // Starts at the second word because a pattern needs at least one. In "rent 100 2 money=out", k =
  // 1 finds the two numbers and then an option word, so the line is an own rule.
  for (size_t k = 1; k < n; ++k) {
    const bool after_codes = k + 2 == n || (k + 2 < n && option_word(w[k + 2]));
    if (k + 1 < n && parse_whole(w[k]) && parse_whole(w[k + 1]) && after_codes) return true;
    if (w[k] == "skip" && (k + 1 == n || option_word(w[k + 1]))) return true;
  }
  return false;
}

// Reads an amount of a condition, written as the books write amounts (-1234.56).
std::optional<int64_t> condition_cents(std::string_view text) {
  std::string why;
  return parse_rule_amount(text, '.', &why);
}

}  // namespace

std::optional<int64_t> expense_account_of(std::string_view name) {
  return code_under(name, {"expenses"});
}

std::optional<int64_t> payment_type_of(std::string_view name) {
  return code_under(name, {"liabilities", "assets"});
}

bool StatementRules::load(const std::string& path, std::vector<std::string>* errors) {
  path_ = path;
  struct stat st;
  // Opening a directory as a stream can succeed on some systems and fail only when read, so it is
  // asked for beforehand and reported with EISDIR, as errno would not tell it.
  const bool directory = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::ifstream in(path, std::ios::binary);
  if (directory || !in) {
    errors->push_back(path + ": cannot be read (" + std::strerror(directory ? EISDIR : errno) +
                      ")");
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  // The form is told by the lines that are not of our own one-line form.
  std::string others;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Own rules are left out of the test so that one beginning with a word of the other form
    // cannot tip the whole file to that form.
    if (!own_rule_line(trim(line))) others += line + "\n";
  }
  if (is_hledger_rules(others)) {
    hledger_ = std::make_unique<HledgerRules>();
    return hledger_->load(path, errors);
  }
  return load_own(text, errors);
}

bool StatementRules::load_own(const std::string& text, std::vector<std::string>* errors) {
  std::istringstream in(text);
  std::string line_text;
  int64_t line = 0;
  // The list may already hold errors of the caller; success is judged by whether this call added
  // some. A bad line is reported and reading goes on, so one run lists the bad lines together.
  const size_t errors_before = errors->size();
  while (std::getline(in, line_text)) {
    ++line;
    if (!line_text.empty() && line_text.back() == '\r') line_text.pop_back();
    // A byte order mark would otherwise become part of the first pattern, or hide the # of a
    // comment.
    if (line == 1 && line_text.rfind("\xef\xbb\xbf", 0) == 0) line_text.erase(0, 3);
    const std::string_view t = trim(line_text);
    if (t.empty() || t.front() == '#') continue;
    auto fail = [&](const std::string& why) {
      errors->push_back(path_ + ": line " + std::to_string(line) + ": " + why);
    };
    std::vector<Word> words = words_of(t);
    // The pattern, then the account and type (or skip), then the conditions and actions: the
    // first account and type followed by a word NAME=VALUE; a value runs on over the words
    // after it that are none ("%category=^office supplies$").
    size_t first_option = words.size();
    auto number = [&](size_t k) { return k < words.size() && parse_whole(words[k].text); };
    // The search stops at the first fitting place, so numbers inside a later value are not taken
    // for the codes. "shop 100 2 payee=Corner Shop" fits at k = 1 and gives first_option 3.
    for (size_t k = 1; k + 1 < words.size(); ++k) {
      const bool codes =
          number(k) && number(k + 1) && k + 2 < words.size() && option_word(words[k + 2].text);
      const bool skip = words[k].text == "skip" && option_word(words[k + 1].text);
      if (codes || skip) {
        first_option = k + (skip ? 1 : 2);
        break;
      }
    }
    // Without options first_option stays at the number of words, and the codes or skip are then
    // looked for at the end of the line.
    if (first_option < words.size()) {
      std::vector<Word> options = {words[first_option]};
      for (size_t k = first_option + 1; k < words.size(); ++k) {
        if (option_word(words[k].text)) {
          options.push_back(words[k]);
        } else {
          // Joins with one blank, so "payee=Corner Shop" becomes a single option again. A value
          // that needs several blanks in a row, or a word that looks like an option, has to be
          // quoted.
          options.back().text += " " + words[k].text;
        }
      }
      words.resize(first_option);
      words.insert(words.end(), options.begin(), options.end());
    }
    auto rule = std::make_unique<OwnRule>();
    rule->line = line;
    size_t pattern_end = 0;  // where in t the pattern ends
    // The minimum of 2 keeps a lone "skip" from counting as a rule without a pattern; the codes
    // below need 3 for the same reason.
    if (first_option >= 2 && words[first_option - 1].text == "skip") {
      rule->skip = true;
      pattern_end = words[first_option - 1].at;
    } else if (first_option >= 3) {
      const std::optional<int64_t> type = parse_whole(words[first_option - 1].text);
      const std::optional<int64_t> account = parse_whole(words[first_option - 2].text);
      if (!type || !account) {
        // A word NAME=VALUE after the codes that is none of the conditions is named.
        std::string unknown;
        // In "rent 100 2 colour=red" no option word is found, so the last two words are not both
        // numbers; this search names colour=red, the word after two numbers, instead of giving the
        // general message.
        for (size_t k = 2; k < words.size() && unknown.empty(); ++k) {
          if (parse_whole(words[k - 1].text) && parse_whole(words[k - 2].text) &&
              words[k].text.find_first_of("=<>") != std::string::npos) {
            unknown = words[k].text;
          }
        }
        fail(unknown.empty()
                 ? "a rule is a pattern, then an account number and a type code (or skip)"
                 : "\"" + unknown +
                       "\" is no condition of a rule (payee=, reference=%COLUMN, money=, "
                       "amount<N, amount=N, amount>N, %COLUMN=PATTERN)");
        continue;
      }
      // An empty answer means the type code is accepted. The account number is not looked up here.
      if (std::string why = data::check_type_code(*type); !why.empty()) {
        fail(why);
        continue;
      }
      rule->account = *account;
      rule->type = *type;
      pattern_end = words[first_option - 2].at;
    } else {
      fail("a rule is a pattern, then an account number and a type code (or skip)");
      continue;
    }
    // Taken from the line itself, so blanks and quotes inside the pattern survive: in "coffee  bar
    // 100 2" the account begins at 12, and the pattern keeps both blanks.
    const std::string pattern(trim(t.substr(0, pattern_end)));
    std::string why;
    rule->pattern = Pattern::compile(pattern, &why);
    if (rule->pattern == nullptr) {
      fail("the pattern \"" + pattern + "\" is no regular expression (" + why + ")");
      continue;
    }
    bool good = true;
    // Ends at the first bad option of the line, and the rule is then not stored. The words from
    // first_option on have passed option_word, which is why the last branch can count on an
    // amount.
    for (size_t k = first_option; k < words.size() && good; ++k) {
      const std::string& w = words[k].text;
      if (w[0] == '%') {
        // = and ~ mean the same here: what follows is compiled as a pattern.
        const size_t op = w.find_first_of("=~");
        std::unique_ptr<Pattern> p = Pattern::compile(w.substr(op + 1), &why);
        if (p == nullptr) {
          fail("the pattern of " + w.substr(0, op) + " is no regular expression (" + why + ")");
          good = false;
        } else {
          rule->columns.emplace_back(lowered(w.substr(1, op - 1)), std::move(p));
        }
      } else if (w.rfind("payee=", 0) == 0) {
        // "payee=" with nothing after it sets an empty payee, which differs from a rule that sets
        // none.
        rule->payee = w.substr(6);
      } else if (w.rfind("reference=", 0) == 0) {
        // Twelve characters are "reference=%" and one of the column's name; the length is tested
        // first so that w[10] exists.
        if (w.size() < 12 || w[10] != '%') {
          fail("reference=%COLUMN takes the reference from a column");
          good = false;
        } else {
          rule->reference_column = lowered(w.substr(11));
        }
      } else if (w.rfind("money=", 0) == 0) {
        const std::string way = lowered(w.substr(6));
        if (way != "out" && way != "in") {
          fail("money= is out or in");
          good = false;
        }
        rule->money = way == "out" ? 1 : -1;
      } else {
        // amount<N, amount<=N, amount>N, amount>=N, amount=N
        const std::string rest = w.substr(6);
        // The two-character signs are tried first, or "<=5" would be read as < with the amount
        // "=5". "amount>=10.50" gives >= and 1050 cents.
        const std::string op = rest.rfind("<=", 0) == 0 || rest.rfind(">=", 0) == 0
                                   ? rest.substr(0, 2)
                                   : rest.substr(0, 1);
        const std::optional<int64_t> cents = condition_cents(rest.substr(op.size()));
        if (!cents) {
          fail("\"" + w + "\" compares the amount with no amount");
          good = false;
        } else {
          rule->amounts.push_back({op, *cents});
        }
      }
    }
    if (good) own_.push_back(std::move(rule));
  }
  // A file of nothing but comments and blank lines is an error too, reported only when no line has
  // been complained of already.
  if (errors->size() == errors_before && own_.empty()) errors->push_back(path_ + ": holds no rule");
  return errors->size() == errors_before;
}

RuleDecision StatementRules::decide(const RuleEntry& entry) const {
  return hledger_ != nullptr ? decide_hledger(entry) : decide_own(entry);
}

namespace {

// Gives null both for an entry without fields and for a missing column; decide_own tells the two
// apart itself. The pointer refers into the fields and lasts no longer than they do.
const std::string* field_value(const EntryFields* fields, const std::string& name) {
  if (fields == nullptr) return nullptr;
  for (const auto& [n, v] : *fields) {
    if (n == name) return &v;
  }
  return nullptr;
}

bool amount_holds(const std::string& op, int64_t cents, int64_t limit) {
  if (op == "<") return cents < limit;
  if (op == "<=") return cents <= limit;
  if (op == ">") return cents > limit;
  if (op == ">=") return cents >= limit;
  // What is left is "=", the one other sign load_own stores.
  return cents == limit;
}

}  // namespace

RuleDecision StatementRules::decide_own(const RuleEntry& entry) const {
  RuleDecision d;
  // A payee longer than the limit is not given to the patterns and comes back undecided, as if no
  // rule matched.
  if (entry.payee.size() > kLongestMatched) return d;
  for (const auto& rule : own_) {
    if (!rule->pattern->found_in(entry.payee)) continue;
    bool holds = true;
    for (const OwnRule::Amount& a : rule->amounts) {
      // An entry without an amount fails an amount condition; testing entry.cents first also
      // guards the dereference.
      holds = holds && entry.cents && amount_holds(a.op, *entry.cents, a.cents);
    }
    if (rule->money != 0) {
      // Positive cents are money out and negative ones money in; an amount of zero satisfies
      // neither.
      holds = holds && entry.cents && (rule->money > 0 ? *entry.cents > 0 : *entry.cents < 0);
    }
    for (const auto& [column, pattern] : rule->columns) {
      const std::string* v = field_value(entry.fields, column);
      if (v == nullptr && entry.fields != nullptr) {
        // A column the file does not have would keep the rule from ever matching, unseen.
        d.refused = "the rules' line " + std::to_string(rule->line) + " asks for the column \"" +
                    column + "\", which the file does not have";
        // Ends the whole search, even if an amount condition of this rule has already failed;
        // later rules are not tried. An entry that has no fields at all merely fails the
        // condition.
        return d;
      }
      holds = holds && v != nullptr && v->size() <= kLongestMatched && pattern->found_in(trim(*v));
    }
    if (!holds) continue;
    d.why = "line " + std::to_string(rule->line);
    // A skip leaves matched false, so callers have to look at skip separately.
    if (rule->skip) {
      d.skip = true;
      return d;
    }
    d.matched = true;
    d.account = rule->account;
    d.type = rule->type;
    d.payee = rule->payee;
    if (!rule->reference_column.empty()) {
      const std::string* v = field_value(entry.fields, rule->reference_column);
      const std::string_view text = v == nullptr ? std::string_view() : trim(*v);
      const std::optional<int64_t> n = parse_whole(text);
      // A reference has at most five digits. "12345" is taken; "123456" or "INV-7" goes to
      // code_dropped; an empty or missing column sets neither.
      if (n && *n <= 99999) {
        d.reference = *n;
      } else if (!text.empty()) {
        d.code_dropped = std::string(text);
      }
    }
    return d;
  }
  return d;
}

RuleDecision StatementRules::decide_hledger(const RuleEntry& entry) const {
  HledgerRules::Record record;
  std::vector<std::string> values;
  if (entry.fields != nullptr) {
    // Values keep the order of the columns for access by position, the map serves access by name;
    // of two columns with the same name the map keeps the later value.
    for (const auto& [name, value] : *entry.fields) {
      values.push_back(value);
      record.named[name] = value;
    }
  }
  // The record merely points at values, which therefore has to live until evaluate is done.
  record.values = &values;
  return decision_of(hledger_->evaluate(record));
}

RuleDecision decision_of(const HledgerRules::Outcome& outcome) {
  RuleDecision d;
  // Ending or skipping outranks the assignments: account, type and payee are not even looked at.
  if (outcome.end || outcome.skip > 0) {
    d.end = outcome.end;
    d.skip = !outcome.end;
    d.why = "line " + std::to_string(outcome.skip_line);
    return d;
  }
  std::string lines;
  auto assigned = [&](const char* field) -> const HledgerRules::Assigned* {
    const auto it = outcome.fields.find(field);
    return it == outcome.fields.end() ? nullptr : &it->second;
  };
  // A blank value counts as not assigned, here and for account1 and code.
  if (const auto* a = assigned("account2"); a != nullptr && !trim(a->value).empty()) {
    d.account = expense_account_of(a->value);
    if (!d.account) {
      d.refused = "account2 \"" + std::string(trim(a->value)) + "\" (rules line " +
                  std::to_string(a->line) +
                  ") names no expense account of the books (expenses:00100 ..., or 100)";
    }
    // The account alone decides matched; a type from account1 without an account leaves it false.
    d.matched = d.account.has_value();
    lines = "line " + std::to_string(a->line);
  }
  if (const auto* a = assigned("account1"); a != nullptr && !trim(a->value).empty()) {
    d.type = payment_type_of(a->value);
    if (!d.type) {
      // Appended, so that an entry with both names wrong is refused with both reasons in one text.
      d.refused += (d.refused.empty() ? "" : "; ") + std::string("account1 \"") +
                   std::string(trim(a->value)) + "\" (rules line " + std::to_string(a->line) +
                   ") names no type of the books (liabilities:06 ..., assets:06 ..., or 6)";
    }
    if (lines.empty()) {
      lines = "line " + std::to_string(a->line);
    } else if (lines != "line " + std::to_string(a->line)) {
      d.type_why = "line " + std::to_string(a->line);
    }
  }
  // Unlike the other fields, an assigned but blank description counts and sets an empty payee.
  if (const auto* a = assigned("description")) {
    // A text of several lines (a quoted field with line breaks) is its lines joined with a
    // blank, each without the blanks around it.
    std::string payee;
    std::istringstream parts(a->value);
    for (std::string part; std::getline(parts, part);) {
      const std::string_view p = trim(part);
      if (!p.empty()) payee += (payee.empty() ? "" : " ") + std::string(p);
    }
    d.payee = payee;
  }
  if (const auto* a = assigned("code"); a != nullptr && !trim(a->value).empty()) {
    const std::optional<int64_t> n = parse_whole(trim(a->value));
    // The same limit as for the reference of an own rule in decide_own; change both together.
    if (n && *n <= 99999) {
      d.reference = *n;
    } else {
      d.code_dropped = std::string(trim(a->value));
    }
  }
  d.why = lines;
  return d;
}

}  // namespace tool
