// The spelling of the journals: amounts, account names and payees, and the words that say how a
// text was changed to fit.
#include "tool/export/internal/journal_style.h"

#include <map>

#include "tool/common/text_decode.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// The box line U+2502, which looks like '|' and means nothing to a journal.
constexpr std::string_view kBar = "\xe2\x94\x82";

// A text for a journal's account name: blanks collapsed, the characters that split or end an
// account name (':' and ';') as '-'.
std::string journal_words(std::string_view utf8) {
  std::string clean;
  for (char c : utf8) {
    if (c == ':' || c == ';') c = '-';
    if (c == '\t') c = ' ';
    if (c == ' ' && (clean.empty() || clean.back() == ' ')) continue;
    clean.push_back(c);
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

// A text for a beancount account name: ASCII letters and digits, runs of anything else as one
// dash.
std::string beancount_words(std::string_view utf8) {
  std::string clean;
  for (char c : ascii_spelling(utf8)) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      clean.push_back(c);
    } else if (!clean.empty() && clean.back() != '-') {
      clean.push_back('-');
    }
  }
  while (!clean.empty() && clean.back() == '-') clean.pop_back();
  return clean;
}

std::string quoted(std::string_view utf8) {
  std::string q;
  append_quoted(utf8, &q);
  return q;
}

}  // namespace

void JournalStyle::append_amount(int64_t cents, std::string* out) const {
  if (prefix) *out += commodity;
  append_cents(cents, out);
  if (!prefix) {
    *out += ' ';
    *out += commodity;
  }
}

std::string journal_style_of(const ExportOptions& options, JournalStyle* s) {
  s->beancount = options.format == Format::kBeancount;
  const std::string& c = options.commodity;
  bool letters = !c.empty() && c.size() <= 10;
  for (char ch : c) letters = letters && ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'));
  const bool sign = c == "$" || c == "\xe2\x82\xac" || c == "\xc2\xa3" || c == "\xc2\xa5";
  if (!letters && !sign) return "--commodity is a currency sign ($, €, £, ¥) or letters (EUR)";
  if (s->beancount) {
    static const std::map<std::string, std::string> kNames = {
        {"$", "USD"}, {"\xe2\x82\xac", "EUR"}, {"\xc2\xa3", "GBP"}, {"\xc2\xa5", "JPY"}};
    std::string name = sign ? kNames.at(c) : c;
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    if (name.size() < 2) return "beancount takes a commodity of two letters or more (USD)";
    s->commodity = name;
    s->prefix = false;
    s->expense_root = "Expenses";
    s->payment_root = options.payment_root == "assets" ? "Assets" : "Liabilities";
    return "";
  }
  s->commodity = c;
  s->prefix = sign;
  s->expense_root = "expenses";
  s->payment_root = options.payment_root;
  return "";
}

std::string journal_options_problem(const ExportOptions& options) {
  JournalStyle style;
  return journal_style_of(options, &style);
}

std::string journal_account_name(const JournalStyle& s, const std::string& root,
                                 const std::string& code, std::string_view description,
                                 std::string* change) {
  change->clear();
  if (s.beancount) {
    // A name's part begins with a letter or a digit: a negative code (stored by an import as
    // stored) is written with an N.
    const std::string part = code[0] == '-' ? "N" + code.substr(1) : code;
    const std::string words = beancount_words(description);
    return root + ":" + part + (words.empty() ? "" : "-" + words);
  }
  const std::string words = journal_words(description);
  const std::string_view as_is = trim(description);
  if (words != as_is) {
    *change = "description " + quoted(description) + " is written " + quoted(words) +
              " in the account name (':' would split it, ';' begin a comment and two blanks end "
              "it)";
  }
  return root + ":" + code + (words.empty() ? "" : " " + words);
}

std::string journal_payee(std::string_view description, std::string* change) {
  change->clear();
  // Most texts need nothing: they are written as they are.
  if (!description.empty() && description.front() != ' ' && description.back() != ' ' &&
      description.find_first_of(";|") == std::string_view::npos) {
    return std::string(description);
  }
  std::string payee;
  std::string why;
  auto because = [&why](const char* reason) {
    if (why.find(reason) == std::string::npos)
      why += (why.empty() ? "" : ", ") + std::string(reason);
  };
  size_t start = 0;
  while (start < description.size() && description[start] == ' ') ++start;
  if (start > 0) because("a journal drops leading blanks");
  for (char c : description.substr(start)) {
    if (c == ';') {
      payee += ',';
      because("';' would begin a comment");
    } else if (c == '|') {
      payee += kBar;
      because("'|' would end the payee");
    } else {
      payee += c;
    }
  }
  while (!payee.empty() && payee.back() == ' ') payee.pop_back();
  if (payee.empty()) {
    payee = "-";
    because("a declared payee cannot be empty");
  }
  if (!why.empty()) {
    *change =
        "description " + quoted(description) + " is written " + quoted(payee) + " (" + why + ")";
  }
  return payee;
}

void append_quoted(std::string_view utf8, std::string* out) {
  *out += '"';
  for (char c : utf8) {
    if (c == '"' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += '"';
}

}  // namespace tool
