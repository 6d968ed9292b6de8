// A bank's CSV file read as a rules file of hledger's form says (hledger 1.25's way): the text
// in UTF-8, or in Latin-1 when it is not UTF-8 (a note says so; --encoding names another), a
// byte order mark dropped; the records split by the rules' separator (or ',' for .csv, ';' for
// .ssv, a tab for .tsv), a quoted field holding separators and line breaks; empty lines no
// records; the first `skip N` records passed over, then those an if block skips or ends. Each
// other record becomes an Entry with what the rules decide for it: its date in the rules'
// date-format, its amount as hledger posts it to account2 (money out of the bank an expense),
// its payee from the description, its account from account2 and its type from account1, its
// code as its reference. A record the rules cannot read (a date, an amount) is refused with its
// line and the reason; comment, note and balance are read and kept nowhere, and refuse nothing.
// The entries are handed on in hledger's order: newest first files turned round, then by date.
#pragma once

#include <string>

#include "tool/import/import.h"
#include "tool/import/internal/hledger_rules.h"
#include "tool/import/internal/transaction_import.h"

namespace tool {

// Reads the file at path (name is how messages name it) and gives its entries to the sink.
// False when the sink stopped it or the file cannot be read (an entry whose `stop` says why is
// handed over). *note is set to a line for the user when the file was read as Latin-1.
bool read_hledger_csv(const std::string& path, const std::string& name, const HledgerRules& rules,
                      const ImportOptions& options, const EntrySink& sink, std::string* note);

}  // namespace tool
