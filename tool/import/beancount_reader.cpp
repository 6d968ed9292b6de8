// Reading a beancount ledger: the accounts it opens (with the name metadata our export writes),
// its transactions and their postings; tags and links dropped and counted, other directives
// passed over and counted.
#include <cctype>
#include <fstream>

#include "tool/common/values.h"
#include "tool/import/internal/foreign_books.h"
#include "tool/import/internal/rule_values.h"

namespace tool {
namespace {

// Reads a beancount ledger into ForeignBooks, going over its lines with one index. A dated line is
// split into date, directive word and the remainder; an "open" or a transaction then also consumes
// the indented lines below it, so the main loop meets only the indented lines of directives it
// passes over. The helpers cut comments, take quoted strings apart and recognise metadata. A bad
// date or amount does not stop the reading: it is noted in the transaction's problem, and the
// transaction is still added.
std::string_view before_comment(std::string_view line) {
  // A ';' inside a string is no comment.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    // A quote after a backslash belongs to the string and does not end it. In "a ; b" ; note the
    // first ';' is kept and the line is cut at the second.
    if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) quoted = !quoted;
    if (line[i] == ';' && !quoted) return trim(line.substr(0, i));
  }
  return trim(line);
}

// The strings of a line ("payee" "narration"), their escapes undone, and what stands outside
// them in *rest.
std::vector<std::string> strings_of(std::string_view line, std::string* rest) {
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '"') {
      *rest += line[i];
      continue;
    }
    std::string s;
    // Leaves i on the closing quote, which the outer loop then steps over; a string that is never
    // closed runs to the end of the line.
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      // Skips the backslash and keeps the character behind it, so an escaped quote neither ends
      // the string nor loses its mark.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      s += line[i];
    }
    out.push_back(s);
  }
  return out;
}

// A metadata line: an indented "key: value", the key in small letters.
bool metadata(std::string_view t, std::string* key, std::string* value) {
  // The small first letter tells metadata from a posting, whose account starts with a capital as
  // in "Assets:Cash".
  if (t.empty() || !std::islower(static_cast<unsigned char>(t[0]))) return false;
  const size_t colon = t.find(':');
  // A blank must follow the first colon, so a word such as "a:b" is not split into key and value.
  if (colon == std::string_view::npos || colon + 1 >= t.size() || t[colon + 1] != ' ') return false;
  *key = std::string(t.substr(0, colon));
  std::string rest;
  // A quoted value wins over bare text: name: "Cash box" gives Cash box without the quotes, and
  // reference: 12 gives 12.
  const std::vector<std::string> strings = strings_of(t.substr(colon + 1), &rest);
  *value = strings.empty() ? std::string(trim(rest)) : strings[0];
  return true;
}

}  // namespace

// Returns false only when the file cannot be opened.
bool read_beancount(const std::string& path, ForeignBooks* books) {
  std::ifstream in(path, std::ios::binary);
  const size_t slash = path.rfind('/');
  const std::string shown = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!in) {
    books->errors.push_back(shown + ": cannot be read");
    return false;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // The file is opened as binary, so the '\r' of Windows line ends is still there and has to go.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // A UTF-8 byte order mark can stand only before the first line; left in place it would keep
    // that line from starting with a digit.
    if (lines.empty() && l.rfind("\xef\xbb\xbf", 0) == 0) l.erase(0, 3);
    lines.push_back(l);
  }
  for (size_t i = 0; i < lines.size();) {
    // The index moves on at once, so from here on i is both the next line to read and this line's
    // number counted from 1.
    const std::string& line = lines[i++];
    const std::string_view t = before_comment(line);
    if (t.empty() || line[0] == ' ' || line[0] == '\t') continue;
    if (!std::isdigit(static_cast<unsigned char>(line[0]))) {
      // option, plugin, include, pushtag ...
      ++books->other_directives;
      ++books->others_by_name[std::string(t.substr(0, t.find(' ')))];
      continue;
    }
    const size_t date_end = t.find(' ');
    const std::string date(t.substr(0, date_end));
    const std::string_view rest =
        date_end == std::string_view::npos ? "" : trim(t.substr(date_end));
    const std::string word(rest.substr(0, rest.find(' ')));
    const std::string_view after =
        word.size() < rest.size() ? trim(rest.substr(word.size())) : std::string_view();
    if (word == "open") {
      const std::string account(after.substr(0, after.find(' ')));
      books->declared_accounts.push_back(account);
      // Consumes all indented lines below the account, though only its name is kept.
      while (i < lines.size() && !lines[i].empty() && (lines[i][0] == ' ' || lines[i][0] == '\t')) {
        std::string key;
        std::string value;
        if (metadata(trim(lines[i]), &key, &value) && key == "name") {
          books->account_names[account] = value;
        }
        ++i;
      }
      continue;
    }
    // A flag may be '*', '!' or any single capital letter; "txn" is the spelled-out form.
    const bool transaction =
        word == "*" || word == "!" || word == "txn" ||
        (word.size() == 1 && std::isupper(static_cast<unsigned char>(word[0])));
    if (!transaction) {
      ++books->other_directives;
      ++books->others_by_name[word];
      continue;
    }
    ForeignTransaction tr;
    tr.where = "line " + std::to_string(i);
    tr.day = foreign_day(date);
    // An unreadable date is recorded first, so a later problem with an amount does not replace it.
    if (tr.day == 0) tr.problem = "\"" + date + "\" is no date";
    std::string outside;
    const std::vector<std::string> strings = strings_of(after, &outside);
    // One string is the narration; two are the payee and the narration.
    if (!strings.empty()) tr.payee = strings[0];
    // Splits what stood outside the strings, so a '#' in a narration is not counted as a tag. The
    // added blank closes the last word.
    for (const std::string& w : [&] {
           std::vector<std::string> words;
           std::string word_text;
           for (char c : outside + " ") {
             if (c == ' ' || c == '\t') {
               if (!word_text.empty()) words.push_back(word_text);
               word_text.clear();
             } else {
               word_text += c;
             }
           }
           return words;
         }()) {
      if (w[0] == '#') ++books->tags;
      if (w[0] == '^') ++books->links;
    }
    // An empty line or one that is not indented ends the transaction; an indented line holding
    // only a comment is skipped.
    while (i < lines.size() && !lines[i].empty() && (lines[i][0] == ' ' || lines[i][0] == '\t')) {
      const std::string_view pt = before_comment(lines[i++]);
      if (pt.empty()) continue;
      std::string key;
      std::string value;
      if (metadata(pt, &key, &value)) {
        // Metadata of postings passes through here too, so the last "reference" in the block is
        // the one kept.
        if (key == "reference") tr.code = value;
        continue;
      }
      std::string_view s = pt;
      // A posting may carry a flag of its own, as in "! Assets:Cash 5.00 EUR"; without this the
      // flag would be read as the account.
      if (s.size() > 1 && (s[0] == '*' || s[0] == '!') && s[1] == ' ') s = trim(s.substr(1));
      ForeignPosting p;
      const size_t end = s.find_first_of(" \t");
      p.account = std::string(s.substr(0, end));
      std::string_view amount = end == std::string_view::npos ? "" : trim(s.substr(end));
      // Cut at the price first, then at the cost: "10 ABC {5.00 EUR} @ 6.00 EUR" shrinks to "10
      // ABC {5.00 EUR}" and then to "10 ABC".
      if (const size_t at = amount.find('@'); at != std::string_view::npos) {
        p.priced = true;
        amount = trim(amount.substr(0, at));
      }
      if (const size_t brace = amount.find('{'); brace != std::string_view::npos) {
        p.priced = true;
        amount = trim(amount.substr(0, brace));
      }
      // A posting without an amount is allowed: cents stays unset and no problem is noted.
      if (!amount.empty()) {
        const size_t blank = amount.rfind(' ');
        p.commodity = blank == std::string_view::npos ? "" : std::string(amount.substr(blank + 1));
        std::string why;
        p.cents = parse_rule_amount(amount, '.', &why);
        // Only the first problem of a transaction is kept.
        if (!p.cents && tr.problem.empty()) tr.problem = why;
      }
      tr.postings.push_back(std::move(p));
    }
    books->transactions.push_back(std::move(tr));
  }
  return true;
}

}  // namespace tool
