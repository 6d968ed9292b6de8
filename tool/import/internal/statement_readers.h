// The readers of bank statements: OFX files (through libofx) and QIF files, each entry handed
// on as an Entry of the import of transactions (tool/import/internal/transaction_import.h). A
// statement signs money out of the account with a minus: such an entry is an expense (a positive
// amount), and money in (a refund) a negative expense. Each entry carries an id that stays the same
// when the same statement is read again: the bank's transaction id with its account for OFX, else
// one made of the entry's contents and how often those came before in the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// What libofx is handed of an OFX file (ofx_prepare.cpp): the text with each numeric character
// reference (&#233;) as its character in the file's character set and each element that holds
// text closed after it (libofx keeps every element left open, at a cost that grows with the
// square of their number); `changed` when that is another text than the file's. Refused (the
// text empty, the reason in `refusal`) when the elements that hold others nest deeper than any
// statement's do.
// A change the preparation made: on the line (from 1, the same in the file and the text: no
// change adds or takes a line break), at the column of the text where it begins (from 1), the
// bytes it added (or, below 0, took away).
struct OfxEdit {
  int64_t line = 0;
  int64_t column = 0;
  int64_t delta = 0;
};
struct PreparedOfx {
  std::string text;
  bool changed = false;
  std::string refusal;
  std::vector<OfxEdit> edits;  // in the order of the text
};
PreparedOfx prepare_ofx(std::string_view file);
// The column of the file that a column of the prepared text on that line stands for, so that
// what libofx says of the text names the place in the file.
int64_t original_column(const PreparedOfx& prepared, int64_t line, int64_t column);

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
