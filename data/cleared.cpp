// The layout of CLEARED.DAT and the reading of the marks of a period.
#include "data/cleared.h"

#include "data/beside_books.h"

namespace data {
namespace {

using runtime::component;
using runtime::decimal_field;
using runtime::FieldDef;
using runtime::FileDef;
using runtime::KeyDef;
using runtime::string_field;

const FieldDef kDate = decimal_field("DATE", 0, 7, 0);
const FieldDef kType = decimal_field("TYPE", 4, 3, 0);
const FieldDef kAccount = decimal_field("ACCOUNT", 6, 5, 0);
const FieldDef kReference = decimal_field("REFERENCE", 9, 5, 0);
const FieldDef kAmount = decimal_field("AMOUNT", 12, 5, 2);
const FieldDef kEntryDate = decimal_field("ENTRY_DATE", 16, 7, 0);
const FieldDef kMarked = decimal_field("MARKED", 20, 7, 0);
const FieldDef kStatement = string_field("STATEMENT", 24, 60);

const FileDef kCleared{
    "CLEARED",
    84,
    {kDate, kType, kAccount, kReference, kAmount, kEntryDate, kMarked, kStatement},
    {KeyDef{"CLEARED_KEY",
            {component(kDate), component(kType), component(kAccount), component(kReference)},
            true,
            false}}};

bool read_marks(int64_t from, int64_t to, ClearedMarks* marks) {
  runtime::clear(CLR::FILE);
  CLR::DATE.set_scaled(from);
  runtime::set(CLR::CLEARED_KEY, CLR::CLEARED_KEY);
  for (;;) {
    runtime::next(CLR::FILE);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) return false;
    const int64_t day = CLR::DATE.scaled();
    if (day > to) break;
    if (day < from) continue;  // the last entry, when every one lies before the period
    (*marks)[{day, CLR::TYPE.scaled(), CLR::ACCOUNT.scaled(), CLR::REFERENCE.scaled()}] = {
        CLR::AMOUNT.scaled(), CLR::ENTRY_DATE.scaled(), CLR::MARKED.scaled(),
        CLR::STATEMENT.trimmed()};
  }
  runtime::set_error(0, "");
  return true;
}

}  // namespace

const runtime::FileDef& cleared_layout() { return kCleared; }

void place_cleared() {
  if (!CLR::FILE.is_open()) CLR::FILE.set_location(TRA::FILE.location());
}

bool cleared_marks(int64_t from, int64_t to, ClearedMarks* marks) {
  marks->clear();
  if (CLR::FILE.is_open()) return read_marks(from, to, marks);
  place_cleared();
  if (!runtime::file_exists(CLR::FILE)) {
    runtime::set_error(0, "");
    return true;
  }
  runtime::open_read_only(CLR::FILE);
  if (runtime::errorcode() != 0) return false;
  const bool read = read_marks(from, to, marks);
  const int code = runtime::errorcode();
  const std::string why = runtime::last_error_detail();
  runtime::close(CLR::FILE);
  runtime::set_error(code, why);
  return read;
}

Clearing clearing_of(const TransactionKey& key, int64_t amount) {
  if (!read_beside_books(CLR::FILE)) return Clearing::kNoMarks;
  const int code = runtime::errorcode();
  const std::string detail = runtime::last_error_detail();
  runtime::clear(CLR::FILE);
  CLR::DATE.set_scaled(key.date);
  CLR::TYPE.set_scaled(key.type);
  CLR::ACCOUNT.set_scaled(key.account);
  CLR::REFERENCE.set_scaled(key.reference);
  runtime::get(CLR::FILE, CLR::CLEARED_KEY);
  const bool cleared = runtime::errorcode() == 0 && CLR::AMOUNT.scaled() == amount;
  runtime::set_error(code, detail);
  return cleared ? Clearing::kCleared : Clearing::kUncleared;
}

}  // namespace data

namespace CLR {
runtime::KeyedFile FILE(data::kCleared);
runtime::DecimalField DATE(FILE.buffer(), data::kDate);
runtime::DecimalField TYPE(FILE.buffer(), data::kType);
runtime::DecimalField ACCOUNT(FILE.buffer(), data::kAccount);
runtime::DecimalField REFERENCE(FILE.buffer(), data::kReference);
runtime::DecimalField AMOUNT(FILE.buffer(), data::kAmount);
runtime::DecimalField ENTRY_DATE(FILE.buffer(), data::kEntryDate);
runtime::DecimalField MARKED(FILE.buffer(), data::kMarked);
runtime::StringField STATEMENT(FILE.buffer(), data::kStatement);
runtime::Key CLEARED_KEY(FILE, 0);
}  // namespace CLR
