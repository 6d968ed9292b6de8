// One transaction as a file gives it to an import, before the rules of the books are applied:
// a row of a CSV file or an entry of a bank statement, its values read from the file's text
// (or the reasons they could not be), its texts in UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "tool/import/internal/statement_rules.h"

namespace tool {

// The reasons a row is refused (or, for an import as stored, warned of), joined into one line.
struct Reasons {
  std::string text;
  void add(const std::string& reason) {
    if (reason.empty()) return;
    text += (text.empty() ? "" : "; ") + reason;
  }
  bool empty() const { return text.empty(); }
};

struct Entry {
  std::string where;           // where it is in the file, for messages: "line 12", "entry 3"
  Reasons refused;             // what could not be read
  std::optional<int64_t> day;  // the date as a day number (0: none, for an import as stored)
  std::string date_text;       // the date as the file writes it, for messages ("" when plain)
  std::optional<int64_t> cents;
  std::string payee;  // the description or payee, UTF-8
  // From the file's own columns, when it has them. A type or account column is read only where
  // nothing else gives the entry its code: a text that is no number refuses the entry then
  // (type_refused, account_refused), and is no matter when an option or a rule gives the code.
  std::optional<int64_t> type;
  std::optional<int64_t> account;
  std::string type_refused;
  std::string account_refused;
  std::optional<int64_t> reference;
  std::string id;  // a statement entry's id ("" for none)
  // The period the statement says it covers (an OFX file's DTSTART ... DTEND, day numbers), when
  // it says so: the same for each of its entries.
  std::optional<std::pair<int64_t, int64_t>> period;
  // The named texts the rules see (a CSV file's columns by header name, a QIF or OFX entry's
  // fields), and what rules of hledger's form decided when they read the file themselves.
  EntryFields fields;
  std::optional<RuleDecision> decided;
  // What no rule matched, for the message: "" for the payee, or a split's category.
  std::string unmatched;
  // Where its type and account come from, for --explain, when the file names them otherwise
  // than by columns ("the journal's accounts ...").
  std::string codes_from;
  int64_t progress = 0;  // bytes of the file read up to the entry (for the progress bar)
  // Set when the file cannot be read on from here (it is not in its encoding): the import
  // stops with this message, naming where (when `where` is not empty).
  std::string stop;
};

}  // namespace tool
