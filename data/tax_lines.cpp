// The layout of TAXLINES.DAT, the reading of its lines and the VAT in an amount.
#include "data/tax_lines.h"

#include "data/layout.h"
#include "data/records.h"

namespace data {
namespace {

// Packed digits again set the offsets: ACCOUNT and VAT have 5 digits each and take 3 bytes,
// HAS_VAT takes one, and 60 characters from 7 end the record at 67.
const FieldDef kAccount = decimal_field("ACCOUNT", 0, 5, 0);
const FieldDef kVat = decimal_field("VAT", 3, 3, 2);
const FieldDef kHasVat = decimal_field("HAS_VAT", 6, 1, 0);
const FieldDef kTaxLine = string_field("TAX_LINE", 7, 60);

const FileDef kTaxLines{"TAXLINES",
                        67,
                        {kAccount, kVat, kHasVat, kTaxLine},
                        {KeyDef{"ACCOUNT_KEY", {component(kAccount)}, true, false}}};

bool read_lines(std::map<int64_t, TaxLine>* lines) {
  runtime::set(TAX::ACCOUNT_KEY);
  for (;;) {
    runtime::next(TAX::FILE);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) return false;
    TaxLine line;
    line.account = TAX::ACCOUNT.scaled();
    line.line = TAX::TAX_LINE.trimmed();
    // A flag of its own keeps a rate of 0 % apart from no rate at all; without it `vat` stays
    // empty.
    if (TAX::HAS_VAT.scaled() == 1) line.vat = TAX::VAT.scaled();
    (*lines)[line.account] = std::move(line);
  }
  // Reaching the end left kRecordNotAvailable set, which a caller would take for a failure.
  runtime::set_error(0, "");
  return true;
}

}  // namespace

const runtime::FileDef& tax_lines_layout() { return kTaxLines; }

void place_tax_lines() {
  // An open file is left where it is placed.
  if (!TAX::FILE.is_open()) TAX::FILE.set_location(TRA::FILE.location());
}

bool tax_lines(std::map<int64_t, TaxLine>* lines) {
  lines->clear();
  // A file already open is read through its own handle and stays open, but its position and record
  // buffer are moved.
  if (TAX::FILE.is_open()) return read_lines(lines);
  place_tax_lines();
  if (!runtime::file_exists(TAX::FILE)) {
    runtime::set_error(0, "");
    return true;
  }
  runtime::open_read_only(TAX::FILE);
  if (runtime::errorcode() != 0) return false;
  const bool read = read_lines(lines);
  // Kept across the close, so that the caller sees the error of the reading and not the outcome of
  // closing.
  const int code = runtime::errorcode();
  const std::string why = runtime::last_error_detail();
  runtime::close(TAX::FILE);
  runtime::set_error(code, why);
  return read;
}

int64_t vat_in(int64_t gross, int64_t rate) {
  // gross * (rate / 100) / (100 + rate / 100), in whole numbers: gross * rate / (10000 + rate).
  const int64_t numerator = (gross < 0 ? -gross : gross) * rate;
  const int64_t denominator = 10000 + rate;
  // Adding half the denominator before dividing rounds to the nearest cent. For 1000 cents at 1900
  // the numerator is 1900000 and the denominator 11900: (3800000 + 11900) / 23800 gives 160. The
  // sign is taken off first because integer division cuts toward zero; -1000 thus gives -160.
  const int64_t vat = (2 * numerator + denominator) / (2 * denominator);
  return gross < 0 ? -vat : vat;
}

}  // namespace data

namespace TAX {
// Built before the fields and the key below, which take its buffer or the file itself.
runtime::KeyedFile FILE(data::kTaxLines);
runtime::DecimalField ACCOUNT(FILE.buffer(), data::kAccount);
runtime::DecimalField VAT(FILE.buffer(), data::kVat);
runtime::DecimalField HAS_VAT(FILE.buffer(), data::kHasVat);
runtime::StringField TAX_LINE(FILE.buffer(), data::kTaxLine);
runtime::Key ACCOUNT_KEY(FILE, 0);
}  // namespace TAX
