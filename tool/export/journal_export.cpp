// Exporting the whole books as one journal that strict accounting tools accept on their own:
// a plain-text journal (hledger -s check, ledger --strict) or a beancount file (bean-check).
// Both declare everything before use: the commodity, every expense account and every payment
// account (a type is a way of paying), those of the records and those that transactions name
// without a record (an account deleted while in use). Then come the transactions in date order,
// each posting its amount to its expense account and the opposite to its payment account:
//   1991-01-05 (17) Office Depot
//       expenses:00100 Office Supplies  $12.38
//       liabilities:02 Credit Card  $-12.38
// The payment accounts sit under liabilities: (or assets: with --payment-root assets), so
// that the tools know their kind and show them in a balance sheet. The reference is the code
// only when it is not 0. Texts are UTF-8, accents kept. Beancount's account names take only
// letters, digits and dashes: they are spelled from the description in ASCII, and the
// description itself is kept as the account's "name" metadata.
//
// The transactions are read twice: once to find the codes without a record and the first date
// (and to decode every record strictly before anything is written), once to write them.
#include <map>
#include <set>

#include "data/records.h"
#include "data/rules.h"
#include "tool/common/data_files.h"
#include "tool/common/output.h"
#include "tool/common/progress.h"
#include "tool/common/record_check.h"
#include "tool/common/text_decode.h"
#include "tool/common/values.h"
#include "tool/export/export.h"
#include "tool/export/internal/export_writer.h"

namespace tool {
namespace {

// How the journal spells its commodity, its accounts and its amounts.
struct Style {
  bool beancount = false;
  std::string commodity;  // "$", "EUR" (journal) or "USD" (beancount)
  bool prefix = true;     // the commodity before the number ($12.38) or after it (12.38 EUR)
  std::string expense_root;
  std::string payment_root;

  std::string amount(int64_t cents) const {
    std::string text;
    append_amount(cents, &text);
    return text;
  }
  void append_amount(int64_t cents, std::string* out) const {
    if (prefix) *out += commodity;
    append_cents(cents, out);
    if (!prefix) {
      *out += ' ';
      *out += commodity;
    }
  }
};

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

// A string in beancount's quotes.
void append_quoted(std::string_view utf8, std::string* out) {
  *out += '"';
  for (char c : utf8) {
    if (c == '"' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += '"';
}

std::string quoted(std::string_view utf8) {
  std::string q;
  append_quoted(utf8, &q);
  return q;
}

// One account of the journal: its name and its description as the books hold it.
struct JournalAccount {
  std::string name;
  std::string description;  // UTF-8, "" for a code without a record
};

std::string account_name(const Style& s, const std::string& root, const std::string& code,
                         const std::string& description) {
  if (s.beancount) {
    // A name's part begins with a letter or a digit: a negative code (stored by an import as
    // stored) is written with an N.
    const std::string part = code[0] == '-' ? "N" + code.substr(1) : code;
    const std::string words = beancount_words(description);
    return root + ":" + part + (words.empty() ? "" : "-" + words);
  }
  const std::string words = journal_words(description);
  return root + ":" + code + (words.empty() ? "" : " " + words);
}

// Everything the journal declares, by code.
struct Declarations {
  std::map<int64_t, JournalAccount> accounts;
  std::map<int64_t, JournalAccount> payments;
  int64_t first_day = 0;  // of the transactions, 0 without any
  int64_t transactions = 0;
};

// Reads the records of a look-up file into the declarations. False (the reason written to
// err) when a record does not decode.
bool read_names(runtime::KeyedFile& file, runtime::Key& key, const runtime::DecimalField& code,
                const runtime::StringField& desc, const Style& s, const std::string& root,
                int width, std::map<int64_t, JournalAccount>* names, Io io) {
  if (!file.is_open()) return true;
  runtime::set(key);
  while (!runtime::eof(file)) {
    runtime::next(file);
    if (runtime::errorcode() != 0) break;
    if (std::string bad = undecodable(file); !bad.empty()) {
      std::fprintf(io.err, "expense-tool: %s: %s; nothing exported\n", record_named(file).c_str(),
                   bad.c_str());
      return false;
    }
    const std::string description(trim(field_text(desc.str())));
    (*names)[code.scaled()] = {
        account_name(s, root, zero_filled(code.scaled(), width), description), description};
  }
  return true;
}

// The first reading of the transactions: every record decoded, its date one a journal can
// hold, the rules of the forms it breaks warned of, the codes without a record declared.
// False (the reason written to err) when a record cannot go into the journal.
bool survey(const Style& s, Declarations* d, Io io) {
  CodeLookup types(&data::type_exists, TYP::FILE.is_open());
  CodeLookup accounts(&data::account_exists, ACC::FILE.is_open());
  Progress progress("export", runtime::records(TRA::FILE));
  runtime::set(TRA::TRANS_KEY);
  while (!runtime::eof(TRA::FILE)) {
    runtime::next(TRA::FILE);
    if (runtime::errorcode() != 0) break;
    progress.update(++d->transactions / 2);  // the first half of the work
    std::string bad = undecodable(TRA::FILE);
    if (bad.empty() && iso_date(TRA::DATE.scaled()).empty()) {
      bad = "a journal cannot hold a transaction without a date of the calendar";
    }
    if (!bad.empty()) {
      progress.finish();
      std::fprintf(io.err, "expense-tool: %s: %s; nothing exported\n",
                   record_named(TRA::FILE).c_str(), bad.c_str());
      return false;
    }
    if (std::string refused = transaction_refusals(types, accounts); !refused.empty()) {
      progress.finish();
      std::fprintf(io.err, "expense-tool: warning: %s: %s; exported as it is\n",
                   record_named(TRA::FILE).c_str(), refused.c_str());
    }
    if (d->first_day == 0) d->first_day = TRA::DATE.scaled();
    const int64_t account = TRA::ACCOUNT.scaled();
    const int64_t type = TRA::TYPE.scaled();
    if (d->accounts.count(account) == 0) {
      d->accounts[account] = {account_name(s, s.expense_root, zero_filled(account, 5), ""), ""};
    }
    if (d->payments.count(type) == 0) {
      d->payments[type] = {account_name(s, s.payment_root, zero_filled(type, 2), ""), ""};
    }
  }
  return true;
}

std::string journal_declarations(const Style& s, const Declarations& d) {
  std::string text = "; The books of the VNX Expense Reporting System as one journal\n\n";
  text += "commodity " + s.commodity + "\n    format " + s.amount(100000) + "\n\n";
  for (const auto* names : {&d.accounts, &d.payments}) {
    for (const auto& [code, a] : *names) text += "account " + a.name + "\n";
    text += "\n";
  }
  return text;
}

std::string beancount_declarations(const Style& s, const Declarations& d) {
  const int64_t window = data::date_window().first_day();
  const int64_t first = d.first_day == 0 || d.first_day > window ? window : d.first_day;
  const std::string opened = iso_date(first);
  std::string text = "; The books of the VNX Expense Reporting System as one beancount file\n";
  text += "option \"title\" \"VNX Expense Reporting System\"\n";
  text += "option \"operating_currency\" \"" + s.commodity + "\"\n\n";
  text += opened + " commodity " + s.commodity + "\n\n";
  for (const auto* names : {&d.accounts, &d.payments}) {
    for (const auto& [code, a] : *names) {
      text += opened + " open " + a.name + " " + s.commodity + "\n";
      if (!a.description.empty()) text += "  name: " + quoted(a.description) + "\n";
    }
    text += "\n";
  }
  return text;
}

// The payee of a journal transaction: a ';' would begin a comment, a leading '*' or '!' would
// be read as the transaction's mark and a leading '(' as its code.
void append_journal_payee(std::string_view description, bool has_code, std::string* out) {
  if (!has_code && !description.empty() &&
      (description[0] == '*' || description[0] == '!' || description[0] == '(')) {
    *out += "() ";  // an empty code: what follows is the payee
  }
  for (char c : description) *out += c == ';' ? ',' : c;
}

// What the writing keeps from transaction to transaction: the date of the last one and the
// place its description is spelled in.
struct Writing {
  DayTexts days;
  std::string text;

  const std::string& date(int64_t day) {
    return days.of(day, [](int64_t d, std::string* out) { append_iso_date(d, out); });
  }
};

// The transaction in TRA's buffer as the journal writes it, appended to out.
void append_transaction(const Style& s, Declarations& d, Writing& w, std::string* out) {
  const std::string& date = w.date(TRA::DATE.scaled());
  const int64_t reference = TRA::REFERENCE.scaled();
  const int64_t cents = TRA::AMOUNT.scaled();
  w.text.clear();
  append_field_text(TRA::DESC.bytes(), &w.text);
  const std::string_view description = trim(w.text);
  const std::string& account = d.accounts[TRA::ACCOUNT.scaled()].name;
  const std::string& payment = d.payments[TRA::TYPE.scaled()].name;
  *out += date;
  if (s.beancount) {
    *out += " * ";
    append_quoted(description, out);
    *out += '\n';
    if (reference != 0) {
      *out += "  reference: \"";
      append_whole(reference, out);
      *out += "\"\n";
    }
    *out += "  ";
    *out += account;
    *out += "  ";
    s.append_amount(cents, out);
    *out += "\n  ";
  } else {
    if (reference != 0) {
      *out += " (";
      append_whole(reference, out);
      *out += ')';
    }
    if (!description.empty()) {
      *out += ' ';
      append_journal_payee(description, reference != 0, out);
    }
    *out += "\n    ";
    *out += account;
    *out += "  ";
    s.append_amount(cents, out);
    *out += "\n    ";
  }
  *out += payment;
  *out += "  ";
  s.append_amount(-cents, out);
  *out += "\n\n";
}

// Writes the declarations and the transactions and commits the output. False (the reason
// written to err) when the books changed since the first reading or the output cannot be
// written.
bool write_journal(const Style& s, Declarations& d, Output& out, Io io) {
  ExportWriter writer(out, d.transactions,
                      s.beancount ? beancount_declarations(s, d) : journal_declarations(s, d));
  Writing writing;
  int64_t done = 0;
  runtime::set(TRA::TRANS_KEY);
  while (!runtime::eof(TRA::FILE)) {
    runtime::next(TRA::FILE);
    if (runtime::errorcode() != 0) break;
    ++done;
    writer.progress((d.transactions + done) / 2);
    // The books are shared: a transaction written since the first reading may name a code the
    // journal has not declared, or not decode.
    const bool declared = d.accounts.count(TRA::ACCOUNT.scaled()) != 0 &&
                          d.payments.count(TRA::TYPE.scaled()) != 0;
    if (done > d.transactions || !declared || !undecodable(TRA::FILE).empty() ||
        writing.date(TRA::DATE.scaled()).empty()) {
      writer.stop_progress();
      std::fprintf(io.err,
                   "expense-tool: TRANSACT.DAT changed while it was exported; nothing exported "
                   "(run the export again)\n");
      return false;
    }
    append_transaction(s, d, writing, writer.chunk());
    if (!writer.flush_full()) break;
  }
  return writer.commit(io);
}

// The style of the format and options; "" or what is wrong with the commodity.
std::string style_of(const ExportOptions& options, Style* s) {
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

}  // namespace

int export_all(const ExportOptions& options, const std::string& output, Io io) {
  Style style;
  if (std::string wrong = style_of(options, &style); !wrong.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", wrong.c_str());
    return 1;
  }
  std::string error;
  bool present = false;
  if (!open_file(TRA::FILE, Access::kRead, false, nullptr, &error) ||
      !open_lookup(ACC::FILE, &present, &error) || !open_lookup(TYP::FILE, &present, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  Declarations d;
  if (!read_names(ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, ACC::ACCT_DESC, style,
                  style.expense_root, 5, &d.accounts, io) ||
      !read_names(TYP::FILE, TYP::TYPE_KEY, TYP::KEY, TYP::DESCRIPTION, style, style.payment_root,
                  2, &d.payments, io) ||
      !survey(style, &d, io)) {
    return 1;
  }
  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  return write_journal(style, d, out, io) ? 0 : 1;
}

}  // namespace tool
