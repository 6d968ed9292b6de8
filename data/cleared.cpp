// The layout of CLEARED.DAT and the reading of the marks of a period.
#include "data/cleared.h"

#include <algorithm>
#include <vector>

#include "data/beside_books.h"
#include "data/layout.h"

namespace data {
namespace {

// The four key fields start at offset 0 and come from a shared helper. These definitions serve
// both the CLR fields over the program's own handle and Fields over any other record, so a changed
// offset reaches both.
const BesideKeyFields kKey = beside_key_fields(0);
const FieldDef kAmount = decimal_field("AMOUNT", 12, 5, 2);
const FieldDef kEntryDate = decimal_field("ENTRY_DATE", 16, 7, 0);
const FieldDef kMarked = decimal_field("MARKED", 20, 7, 0);
const FieldDef kStatement = string_field("STATEMENT", 24, 60);

// The last field starts at 24 and takes 60 bytes, which gives the record length of 84. DATE leads
// the key, and the period scan in read_marks depends on that order.
const FileDef kCleared{
    "CLEARED",
    84,
    {kKey.date, kKey.type, kKey.account, kKey.reference, kAmount, kEntryDate, kMarked, kStatement},
    {KeyDef{"CLEARED_KEY",
            {component(kKey.date), component(kKey.type), component(kKey.account),
             component(kKey.reference)},
            true,
            false}}};

// Goes through the marks in key order from the first day on, using the shared CLR record buffer.
// On a read error *marks keeps what was gathered so far.
bool read_marks(int64_t from, int64_t to, ClearedMarks* marks) {
  runtime::clear(CLR::FILE);
  CLR::DATE.set_scaled(from);
  runtime::set(CLR::CLEARED_KEY, CLR::CLEARED_KEY);
  for (;;) {
    runtime::next(CLR::FILE);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) return false;
    const int64_t day = CLR::DATE.scaled();
    // Dates only rise in key order, so the first later day ends the scan: with `to` 130, a mark of
    // day 130 is taken and one of day 131 stops it.
    if (day > to) break;
    if (day < from) continue;  // the last entry, when every one lies before the period
    (*marks)[{day, CLR::TYPE.scaled(), CLR::ACCOUNT.scaled(), CLR::REFERENCE.scaled()}] = {
        CLR::AMOUNT.scaled(), CLR::ENTRY_DATE.scaled(), CLR::MARKED.scaled(),
        CLR::STATEMENT.trimmed()};
  }
  // Running off the end leaves kRecordNotAvailable set, which a caller would otherwise take for a
  // failure.
  runtime::set_error(0, "");
  return true;
}

// The fields of the layout over the record of any handle of the file.
struct Fields {
  explicit Fields(uint8_t* r)
      : date(r, kKey.date),
        type(r, kKey.type),
        account(r, kKey.account),
        reference(r, kKey.reference),
        amount(r, kAmount),
        entry_date(r, kEntryDate),
        marked(r, kMarked),
        statement(r, kStatement) {}
  // Writes the key fields alone; the amount, dates and statement in the record stay as they were.
  void put_key(const TransactionKey& key) {
    date.set_scaled(key.date);
    type.set_scaled(key.type);
    account.set_scaled(key.account);
    reference.set_scaled(key.reference);
  }
  runtime::DecimalField date, type, account, reference, amount, entry_date, marked;
  runtime::StringField statement;
};

// Makes the mark of the key the file's current record: 1 found, 0 none, -1 failed.
int get_mark(runtime::KeyedFile& file, const TransactionKey& key) {
  runtime::clear(file);
  Fields(file.buffer()).put_key(key);
  // The key is built on the handle passed in, since CLR::CLEARED_KEY belongs to CLR::FILE.
  runtime::Key by_key(file, 0);
  runtime::get(file, by_key);
  if (runtime::errorcode() == runtime::kRecordNotFound) return 0;
  return runtime::errorcode() == 0 ? 1 : -1;
}

}  // namespace

// With `amount` 1250, a mark of 1250 is moved, while one of 1300 is erased and counted as dropped.
// A mark already under `to` is overwritten without being counted when one moves in, else erased
// and counted, so *dropped can reach 2.
std::string move_mark(runtime::KeyedFile& file, const TransactionKey& from,
                      const TransactionKey& to, int64_t amount, int64_t* moved, int64_t* dropped) {
  *moved = 0;
  *dropped = 0;
  const auto failed = [&] {
    return file.file_name() + ": error " + std::to_string(runtime::errorcode()) + " " +
           runtime::error();
  };
  // The mark the transaction brings, while it holds the amount.
  std::vector<uint8_t> mark;
  const int found = get_mark(file, from);
  if (found < 0) return failed();
  if (found == 1) {
    if (Fields(file.buffer()).amount.scaled() == amount) {
      // Copied out because looking up `to` clears and refills the same buffer.
      mark.assign(file.buffer(), file.buffer() + file.record_length());
    }
    runtime::erase(file);
    if (runtime::errorcode() != 0) return failed();
    if (mark.empty()) ++*dropped;
  }
  // The one under the new key was left by a transaction deleted there.
  const int there = get_mark(file, to);
  if (there < 0) return failed();
  if (there == 1 && mark.empty()) {
    runtime::erase(file);
    if (runtime::errorcode() != 0) return failed();
    ++*dropped;
  }
  if (!mark.empty()) {
    Fields(mark.data()).put_key(to);
    std::copy(mark.begin(), mark.end(), file.buffer());
    if (there == 1) {
      // The lookup of `to` made its old mark the current record, so put replaces that one; an add
      // would collide with the unique key.
      runtime::put(file);
    } else {
      runtime::add(file);
    }
    if (runtime::errorcode() != 0) return failed();
    ++*moved;
  }
  // A lookup that found nothing leaves its error code behind, though that is a normal outcome
  // here.
  runtime::set_error(0, "");
  return "";
}

const runtime::FileDef& cleared_layout() { return kCleared; }

void place_cleared() {
  if (!CLR::FILE.is_open()) CLR::FILE.set_location(TRA::FILE.location());
}

bool cleared_marks(int64_t from, int64_t to, ClearedMarks* marks) {
  marks->clear();
  // A file that is already open is left open; only the path below closes what it opened.
  if (CLR::FILE.is_open()) return read_marks(from, to, marks);
  place_cleared();
  if (!runtime::file_exists(CLR::FILE)) {
    runtime::set_error(0, "");
    return true;
  }
  runtime::open_read_only(CLR::FILE);
  if (runtime::errorcode() != 0) return false;
  const bool read = read_marks(from, to, marks);
  // Kept across the close, so the caller sees the outcome of the read and not that of the close.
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
  // The amount is compared only after a successful get; a missing mark, a failed read and a
  // differing amount all give kUncleared.
  const bool cleared = runtime::errorcode() == 0 && CLR::AMOUNT.scaled() == amount;
  runtime::set_error(code, detail);
  return cleared ? Clearing::kCleared : Clearing::kUncleared;
}

}  // namespace data

namespace CLR {
// The fields point into FILE's buffer and FILE is built from kCleared, so this order of
// definitions must stay.
runtime::KeyedFile FILE(data::kCleared);
runtime::DecimalField DATE(FILE.buffer(), data::kKey.date);
runtime::DecimalField TYPE(FILE.buffer(), data::kKey.type);
runtime::DecimalField ACCOUNT(FILE.buffer(), data::kKey.account);
runtime::DecimalField REFERENCE(FILE.buffer(), data::kKey.reference);
runtime::DecimalField AMOUNT(FILE.buffer(), data::kAmount);
runtime::DecimalField ENTRY_DATE(FILE.buffer(), data::kEntryDate);
runtime::DecimalField MARKED(FILE.buffer(), data::kMarked);
runtime::StringField STATEMENT(FILE.buffer(), data::kStatement);
runtime::Key CLEARED_KEY(FILE, 0);
}  // namespace CLR
