// The readers of bank statements: OFX files (through libofx) and QIF files, each entry handed
// on as an Entry of the import of transactions (tool/import/internal/transaction_import.h). A
// statement signs money out of the account with a minus: such an entry is an expense (a positive
// amount), and money in (a refund) a negative expense. Each entry carries an id that stays the same
// when the same statement is read again: the bank's transaction id with its account for OFX, else
// one made of the entry's contents and how often those came before in the file.
#pragma once

#include <string>
#include <string_view>

#include "tool/common/text_decode.h"
#include "tool/import/import.h"
#include "tool/import/internal/entries.h"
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
struct PreparedOfx {
  std::string text;
  bool changed = false;
  std::string refusal;
};
PreparedOfx prepare_ofx(std::string_view file);

// Reads the QIF file at path in the file's encoding and gives its entries to the sink. The dates
// are m/d/yy, m/d/yyyy or m/d'yy (the year 20yy), unless --date-format names another layout;
// two-digit years go through the books' date window.
// False when the sink stopped it, or the file cannot be read on (an entry with `stop` handed
// over).
bool read_qif(const std::string& path, const ImportOptions& options, const TextDecoder& decoder,
              const EntrySink& sink);

// A QIF date ("1/5/95", "01/05/1995", "1/ 5'05"): its day number, nullopt for none. A year of
// two digits after a slash reads as mm/dd/yy does (two_digit_years, the books' date window),
// after an apostrophe as 20yy.
std::optional<int64_t> parse_qif_date(std::string_view text, int two_digit_years);

}  // namespace tool
