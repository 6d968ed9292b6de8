// Reading a plain-text journal of hledger or ledger: its transactions and postings, and the
// directives that say something of them.
#include <cctype>
#include <fstream>
#include <set>

#include "model/calendar.h"
#include "tool/common/values.h"
#include "tool/import/internal/foreign_books.h"
#include "tool/import/internal/rule_values.h"

namespace tool {
namespace {

// The characters of an amount that belong to its number and sign.
bool number_char(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == ' ' || c == '-' || c == '+' ||
         c == '(' || c == ')' || c == '\'';
}

// The commodity of an amount's text: what is no digit, mark or sign ("$-45.99" is "$",
// "120,00 EUR" is "EUR").
std::string commodity_of(std::string_view text) {
  std::string c;
  for (char ch : text) {
    if (!number_char(ch)) c += ch;
  }
  return c;
}

// The decimal mark a commodity directive's sample shows ("$1,000.00" is '.', "1.000,00 EUR"
// is ','); 0 when it shows none.
char mark_of_sample(std::string_view sample) {
  const size_t point = sample.rfind('.');
  const size_t comma = sample.rfind(',');
  if (point == std::string_view::npos && comma == std::string_view::npos) return 0;
  if (point == std::string_view::npos) return ',';
  if (comma == std::string_view::npos) return '.';
  return point > comma ? '.' : ',';
}

// Where a text ends before a comment (';').
std::string_view before_comment(std::string_view line) {
  const size_t semi = line.find(';');
  return trim(semi == std::string_view::npos ? line : line.substr(0, semi));
}

// The account name of a posting ends at two blanks or a tab.
size_t account_end(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\t') return i;
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') return i;
  }
  return s.size();
}

struct Reading {
  ForeignBooks* books;
  std::map<std::string, char> marks;  // decimal mark by commodity
  std::set<std::string> files;        // included already
};

void read_posting(Reading& r, std::string_view text, ForeignTransaction* t) {
  std::string_view s = trim(text);
  if (!s.empty() && (s[0] == '*' || s[0] == '!')) s = trim(s.substr(1));
  const size_t end = account_end(s);
  ForeignPosting p;
  std::string account(trim(s.substr(0, end)));
  if (account.size() >= 2 && ((account.front() == '(' && account.back() == ')') ||
                              (account.front() == '[' && account.back() == ']'))) {
    p.virtual_ = true;
    account = account.substr(1, account.size() - 2);
  }
  p.account = account;
  std::string_view amount = before_comment(s.substr(end));
  // A balance assertion (= AMOUNT) says what the account holds; it is not checked here.
  if (const size_t eq = amount.find('='); eq != std::string_view::npos) {
    amount = trim(amount.substr(0, eq));
  }
  if (const size_t at = amount.find('@'); at != std::string_view::npos) {
    p.priced = true;
    amount = trim(amount.substr(0, at));
  }
  if (!amount.empty()) {
    p.commodity = commodity_of(amount);
    std::string why;
    const auto mark = r.marks.find(p.commodity);
    p.cents = parse_rule_amount(amount, mark == r.marks.end() ? 0 : mark->second, &why);
    if (!p.cents && t->problem.empty()) t->problem = why;
  }
  t->postings.push_back(std::move(p));
}

bool read_file(Reading& r, const std::string& path, const std::string& shown, bool top);

void directive(Reading& r, const std::string& dir, std::string_view line, int64_t* line_no,
               const std::vector<std::string>& lines) {
  const std::string word(line.substr(0, line.find_first_of(" \t")));
  const std::string_view rest =
      word.size() < line.size() ? trim(line.substr(word.size())) : std::string_view();
  if (word == "account") {
    const std::string_view n = rest.substr(0, account_end(before_comment(rest)));
    r.books->declared_accounts.push_back(std::string(trim(before_comment(n))));
  } else if (word == "commodity") {
    const std::string c = commodity_of(before_comment(rest));
    if (const char m = mark_of_sample(before_comment(rest)); m != 0) r.marks[c] = m;
    // An indented format line gives the sample instead.
    while (*line_no < static_cast<int64_t>(lines.size())) {
      const std::string& next = lines[static_cast<size_t>(*line_no)];
      if (next.empty() || (next[0] != ' ' && next[0] != '\t')) break;
      const std::string_view t = trim(next);
      if (t.rfind("format", 0) == 0) {
        const std::string_view sample = trim(t.substr(6));
        if (const char m = mark_of_sample(sample); m != 0) r.marks[commodity_of(sample)] = m;
      }
      ++*line_no;
    }
  } else if (word == "payee") {
    // Payees are what the transactions say.
  } else if (word == "include") {
    const std::string file(before_comment(rest));
    const std::string full = file[0] == '/' ? file : dir + "/" + file;
    read_file(r, full, file, false);
  } else {
    ++r.books->other_directives;
    ++r.books->others_by_name[word];
  }
}

// Reads a file of the journal (top: the one named on the command line, whose lines are named
// without the file's name).
bool read_file(Reading& r, const std::string& path, const std::string& shown, bool top) {
  if (!r.files.insert(path).second) {
    r.books->errors.push_back(shown + ": included twice");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.books->errors.push_back(shown + ": cannot be read");
    return false;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (lines.empty() && l.rfind("\xef\xbb\xbf", 0) == 0) l.erase(0, 3);
    lines.push_back(l);
  }
  const std::string dir =
      path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
  int64_t i = 0;
  bool in_comment_block = false;
  while (i < static_cast<int64_t>(lines.size())) {
    const std::string& line = lines[static_cast<size_t>(i++)];
    const std::string_view t = trim(line);
    if (in_comment_block) {
      in_comment_block = t != "end comment";
      continue;
    }
    if (t.empty()) continue;
    if (line[0] == ';' || line[0] == '#' || line[0] == '*' || line[0] == '%' || line[0] == '|') {
      continue;
    }
    if (t == "comment") {
      in_comment_block = true;
      continue;
    }
    if (line[0] == ' ' || line[0] == '\t') continue;  // a stray indented line: a comment's
    if (!std::isdigit(static_cast<unsigned char>(line[0]))) {
      directive(r, dir, t, &i, lines);
      continue;
    }
    // A transaction: DATE[=DATE2] [*|!] [(CODE)] DESCRIPTION [; COMMENT], then its postings.
    ForeignTransaction tr;
    tr.where = (top ? std::string() : shown + ": ") + "line " + std::to_string(i);
    std::string_view head = before_comment(line);
    const size_t date_end = head.find_first_of(" \t");
    std::string date(head.substr(0, date_end));
    if (const size_t eq = date.find('='); eq != std::string::npos) date.resize(eq);
    tr.day = foreign_day(date);
    if (tr.day == 0) tr.problem = "\"" + date + "\" is no date";
    head = date_end == std::string_view::npos ? std::string_view() : trim(head.substr(date_end));
    if (!head.empty() && (head[0] == '*' || head[0] == '!')) head = trim(head.substr(1));
    if (!head.empty() && head[0] == '(') {
      const size_t close = head.find(')');
      if (close != std::string_view::npos) {
        tr.code = std::string(trim(head.substr(1, close - 1)));
        head = trim(head.substr(close + 1));
      }
    }
    // hledger reads "payee | note": the payee is what comes before the bar.
    const size_t bar = head.find('|');
    tr.payee = std::string(trim(bar == std::string_view::npos ? head : head.substr(0, bar)));
    while (i < static_cast<int64_t>(lines.size())) {
      const std::string& p = lines[static_cast<size_t>(i)];
      if (p.empty() || (p[0] != ' ' && p[0] != '\t')) break;
      ++i;
      const std::string_view pt = trim(p);
      if (pt.empty() || pt[0] == ';' || pt[0] == '#') continue;
      read_posting(r, p, &tr);
    }
    r.books->transactions.push_back(std::move(tr));
  }
  return true;
}

}  // namespace

int64_t foreign_day(const std::string& text) {
  for (const char* layout : {"%Y-%m-%d", "%Y/%m/%d", "%Y.%m.%d", "%Y-%-m-%-d", "%Y/%-m/%-d"}) {
    if (const std::optional<int64_t> d = parse_rule_date(text, layout)) return *d;
  }
  return 0;
}

bool read_journal(const std::string& path, ForeignBooks* books) {
  Reading r{books, {}, {}};
  const size_t slash = path.rfind('/');
  return read_file(r, path, slash == std::string::npos ? path : path.substr(slash + 1), true);
}

}  // namespace tool
