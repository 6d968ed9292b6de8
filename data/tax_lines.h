// TAXLINES.DAT: the tax line and the VAT rate of the expense accounts, kept with the books
// apart from ACCOUNTS.DAT (whose records never change for them). A tax line is free text that
// names where the account's expenses go in a tax return or a chart of accounts ("Schedule C
// line 18", "SKR03 4930"); a VAT rate, in percent with up to two decimals, says how much of the
// amount paid is VAT. One record an account that has either; `expense-tool config account N
// tax-line TEXT` and `... vat RATE` write them, `expense-tool report tax` reads them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace TAX {
extern runtime::KeyedFile FILE;        // TAXLINES.DAT, 67 bytes a record
extern runtime::DecimalField ACCOUNT;  // 5 digits at 0: an account number
extern runtime::DecimalField VAT;      // 3 digits and 2 decimals at 3: the rate in percent
extern runtime::DecimalField HAS_VAT;  // 1 digit at 6: 1 when VAT holds a rate, else 0
extern runtime::StringField TAX_LINE;  // 60 characters at 7: the tax line ("" for none)
extern runtime::Key ACCOUNT_KEY;       // key ACCOUNT; unique
}  // namespace TAX

namespace data {

// The highest VAT rate the books take, in hundredths of a percent (99.99 %).
inline constexpr int64_t kHighestVatRate = 9999;

const runtime::FileDef& tax_lines_layout();

// Places TAXLINES.DAT beside the transactions when it is closed.
void place_tax_lines();

struct TaxLine {
  int64_t account = 0;
  std::string line;            // CP437, without the padding; "" for none
  std::optional<int64_t> vat;  // the rate in hundredths of a percent (19 % is 1900)
};

// Every account's tax line and rate, by account, into *lines. TAXLINES.DAT is read where it is
// open; closed, it is opened for reading only beside the transactions and closed again, and
// books without it have none. False with the file error left when it cannot be read.
bool tax_lines(std::map<int64_t, TaxLine>* lines);

// The VAT in an amount paid (gross, in cents) at a rate (hundredths of a percent):
// gross * rate / (100 + rate), rounded half away from zero to the cent, as the books round every
// amount. A refund (a negative gross) holds negative VAT.
int64_t vat_in(int64_t gross, int64_t rate);

}  // namespace data
