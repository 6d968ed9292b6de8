// The readers of bank statements: OFX files (through libofx) and QIF files, each entry handed
// on as an Entry of the import of transactions (tool/import/internal/transaction_import.h). A
// statement signs money out of the account with a minus: such an entry is an expense (a positive
// amount), and money in (a refund) a negative expense. Each entry carries an id that stays the same
// when the same statement is read again: the bank's transaction id with its account for OFX, else
// one made of the entry's contents and how often those came before in the file.
#pragma once

#include <functional>
#include <string>

#include "tool/common/text_decode.h"
#include "tool/import/import.h"
#include "tool/import/internal/entries.h"
#include "tool/import/internal/statement_rules.h"
#include "tool/import/internal/transaction_import.h"

namespace tool {

// Reads the OFX file at path (OFX 1 or 2, as libofx reads them) and gives its entries to the
// sink (an EntryReader). False when the sink stopped it, or the file is no OFX statement (an
// entry whose `stop` says so is handed over).
bool read_ofx(const std::string& path, const ImportOptions& options, const EntrySink& sink);

// Reads the QIF file at path in the file's encoding and gives its entries to the sink. The dates
// are m/d/yy, m/d/yyyy or m/d'yy (the year 20yy), or with dots d.m.yyyy, d.m.yy and d.m'yy
// (day first, as the programs that write dots mean it), unless --date-format names another
// layout; two-digit years go through the books' date window.
// False when the sink stopped it, or the file cannot be read on (an entry with `stop` handed
// over).
bool read_qif(const std::string& path, const ImportOptions& options, const TextDecoder& decoder,
              const EntrySink& sink);

// What is done with the entries of a statement once its reader is chosen: import them, or match
// them to the books. Answers the exit status.
using StatementUse = std::function<int(const TransactionSource& source, const EntryReader& read)>;

// Tells the statement's format (or takes options.format), makes the reader of that format and
// hands it to use, with the source as messages name it; a CSV file is read as rules of hledger's
// form say, when the rules (nullptr for none) are of that form. "-" is standard input, first
// copied into a temporary file. 1 (the reason written to err) when the file cannot be read, is
// no statement of the format, or its encoding is unknown; else use's answer.
int with_statement(const std::string& path, const ImportOptions& options,
                   const StatementRules* rules, const StatementUse& use, Io io);

// A QIF date ("1/5/95", "01/05/1995", "1/ 5'05", "03.02.2026" the 3rd of February): its day
// number, nullopt for none (also for a date that mixes dots and slashes). A year of two digits
// after a slash or a dot reads as mm/dd/yy does (two_digit_years, the books' date window),
// after an apostrophe as 20yy.
std::optional<int64_t> parse_qif_date(std::string_view text, int two_digit_years);

}  // namespace tool
