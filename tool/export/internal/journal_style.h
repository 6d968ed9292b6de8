// How the journals spell the books: the commodity and its amounts, the account names of the
// expense accounts (expenses:00100 Office Supplies) and of the payment side, the transaction
// types (liabilities:02 Credit Card, or under assets:), and the payee of a transaction. One
// spelling for every journal the tool writes, the whole books, the archive and a single table
// alike, so that journals written apart can be read together.
//
// A plain-text journal cannot hold every text as it is: in an account name ':' splits it, ';'
// begins a comment and two blanks end it; in a payee ';' begins a comment, hledger reads '|' as
// the end of the payee (what follows is a note), leading blanks are dropped and a payee cannot
// be empty where payees are declared. Such a text is written as the closest text the journal
// holds (':' and ';' in a name as '-', blanks as one; ';' in a payee as ',', '|' as the box
// line U+2502 that looks like it, an empty payee as "-"), and each change is said. Beancount
// quotes its texts and keeps the descriptions as metadata, so only its account names are
// spelled (ASCII letters, digits and dashes), and that is no change of a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tool/export/export.h"

namespace tool {

struct JournalStyle {
  bool beancount = false;
  std::string commodity;  // "$", "EUR" (journal) or "USD" (beancount)
  bool prefix = true;     // the commodity before the number ($12.38) or after it (12.38 EUR)
  std::string expense_root;
  std::string payment_root;

  void append_amount(int64_t cents, std::string* out) const;
  std::string amount(int64_t cents) const {
    std::string text;
    append_amount(cents, &text);
    return text;
  }
};

// The style of the format and options; "" or what is wrong with the commodity.
std::string journal_style_of(const ExportOptions& options, JournalStyle* s);

// The name of an expense account (root expense_root, code of 5 digits) or payment account
// (payment_root, 2 digits) with its description (UTF-8, "" for a code without a record). When
// the journal cannot hold the description as it is, *change says how it is written
// ("description \"Fees:  bank\" is written \"Fees- bank\" in the account name (...)"); else "".
std::string journal_account_name(const JournalStyle& s, const std::string& root,
                                 const std::string& code, std::string_view description,
                                 std::string* change);

// The payee a plain-text journal writes for a description (UTF-8, the field's padding blanks
// already gone at its end). *change says how it differs from the description, "" when not.
std::string journal_payee(std::string_view description, std::string* change);

// A string in beancount's quotes, appended to out.
void append_quoted(std::string_view utf8, std::string* out);

}  // namespace tool
