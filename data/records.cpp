// The record layouts, buffers, keys and working variables. Within this one file the globals are
// built in the order they are written, so every file (and its buffer) exists before its fields
// and keys, and each layout before its file.
#include "data/records.h"

#include <array>

#include "data/archive.h"
#include "data/beside_books.h"
#include "data/books.h"
#include "data/date_window.h"
#include "data/layout.h"
#include "data/period_lock.h"
#include "runtime/files/history.h"
#include "runtime/record/packed.h"

namespace data {
namespace {

// Five packed digits take 3 bytes, so the description starts at 3 and ends the record at 23.
const FieldDef kAcctNumber = decimal_field("ACCT_NUMBER", 0, 5, 0);
const FieldDef kAcctDesc = string_field("ACCT_DESC", 3, 20);

const FieldDef kTypeKey = decimal_field("KEY", 0, 3, 0);
const FieldDef kTypeDescription = string_field("DESCRIPTION", 2, 20);

// The record runs 4 + 2 + 3 + 3 + 4 + 30 = 46 bytes. REFERENCE stands before ACCOUNT here, so the
// first 12 bytes cannot be copied as they are into the key of a file beside the books; the fields
// have to be moved one by one.
const FieldDef kDate = decimal_field("DATE", 0, 7, 0);
const FieldDef kType = decimal_field("TYPE", 4, 3, 0);
const FieldDef kReference = decimal_field("REFERENCE", 6, 5, 0);
const FieldDef kAccount = decimal_field("ACCOUNT", 9, 5, 0);
const FieldDef kAmount = decimal_field("AMOUNT", 12, 5, 2);
const FieldDef kDesc = string_field("DESC", 16, 30);

// The three files keep a history of every change of their records (runtime/files/history.h).
FileDef with_history(FileDef def) {
  // `def` is a copy of its own, so the flag is set before the constant layout is made from it.
  def.history = true;
  return def;
}

const FileDef kAccounts =
    with_history({"ACCOUNTS",
                  23,
                  {kAcctNumber, kAcctDesc},
                  {KeyDef{"ACCT_KEY", {component(kAcctNumber)}, true, false}}});

const FileDef kTypes = with_history({"TYPES",
                                     22,
                                     {kTypeKey, kTypeDescription},
                                     {KeyDef{"TYPE_KEY", {component(kTypeKey)}, true, false}}});

// The order of the keys is part of the layout: the TRA keys further down name them by position, 0
// to 3. TYPE_KEY and ACCT_KEY must keep the type and the account as their first component, because
// the counting in data/in_use.cpp builds them over a range of that component alone.
const FileDef kTransactions = with_history(
    {"TRANSACT",
     46,
     {kDate, kType, kReference, kAccount, kAmount, kDesc},
     {
         KeyDef{"TRANS_KEY",
                {component(kDate), component(kType), component(kAccount), component(kReference)},
                true,
                false},
         KeyDef{"REF_KEY", {component(kReference)}, false, true},
         KeyDef{"TYPE_KEY",
                {component(kType), component(kAccount), component(kDate), component(kReference)},
                false,
                true},
         KeyDef{"ACCT_KEY",
                {component(kAccount), component(kDate), component(kType), component(kReference)},
                false,
                true},
     }});

}  // namespace

const runtime::FileDef& accounts_layout() { return kAccounts; }
const runtime::FileDef& types_layout() { return kTypes; }
const runtime::FileDef& transactions_layout() { return kTransactions; }

}  // namespace data

namespace ACC {
// ACC's fields are windows on this one buffer, so reading another record changes them all at once.
runtime::KeyedFile FILE(data::kAccounts);
runtime::DecimalField ACCT_NUMBER(FILE.buffer(), data::kAcctNumber);
runtime::StringField ACCT_DESC(FILE.buffer(), data::kAcctDesc);
runtime::Key ACCT_KEY(FILE, 0);
}  // namespace ACC

namespace TYP {
runtime::KeyedFile FILE(data::kTypes);
runtime::DecimalField KEY(FILE.buffer(), data::kTypeKey);
runtime::StringField DESCRIPTION(FILE.buffer(), data::kTypeDescription);
runtime::Key TYPE_KEY(FILE, 0);
}  // namespace TYP

namespace TRA {
runtime::KeyedFile FILE(data::kTransactions);
runtime::DecimalField DATE(FILE.buffer(), data::kDate);
runtime::DecimalField TYPE(FILE.buffer(), data::kType);
runtime::DecimalField REFERENCE(FILE.buffer(), data::kReference);
runtime::DecimalField ACCOUNT(FILE.buffer(), data::kAccount);
runtime::DecimalField AMOUNT(FILE.buffer(), data::kAmount);
runtime::StringField DESC(FILE.buffer(), data::kDesc);
// The number is the key's place in the layout's list. A key inserted there shifts those after it,
// and these numbers must then follow.
runtime::Key TRANS_KEY(FILE, 0);
runtime::Key REF_KEY(FILE, 1);
runtime::Key TYPE_KEY(FILE, 2);
runtime::Key ACCT_KEY(FILE, 3);
}  // namespace TRA

namespace WRK {
namespace {
template <size_t N>
constexpr std::array<uint8_t, N> blanks() {
  // The braces set the array to zero first, as a constexpr function before C++20 may not leave a
  // variable uninitialised.
  std::array<uint8_t, N> a{};
  for (uint8_t& b : a) b = ' ';
  return a;
}
// The bytes behind MESSAGE, which only points at them. They start as blanks, the padding of a text
// field, so the message is empty before anything is put there.
std::array<uint8_t, 30> message_buffer = blanks<30>();
// Seven packed digits take 4 bytes, the same size as the DATE of a transaction.
uint8_t from_date_buffer[runtime::packed_size(7)];
uint8_t to_date_buffer[runtime::packed_size(7)];
}  // namespace
int16_t REQUEST = 0;
runtime::StringField MESSAGE(message_buffer.data(), 0, 30);
runtime::DecimalField FROM_DATE(from_date_buffer, 0, 7, 0);
runtime::DecimalField TO_DATE(to_date_buffer, 0, 7, 0);
int16_t PAGE = 0;
int16_t LINE = 0;
}  // namespace WRK

namespace data {

// Brings files, buffers and working variables back to their starting state. The order matters: the
// files are closed first, then their buffers cleared, and only then are the books placed anew, so
// that no open file has its location changed under it.
void reset_working_state() {
  runtime::close(ACC::FILE);
  runtime::close(TYP::FILE);
  runtime::close(TRA::FILE);
  close_archive();
  // The files beside the books, placed beside them again when they are next opened.
  close_beside_books();
  // Closing a file is not relied on to empty its record, so the buffers are cleared by themselves;
  // the fields would otherwise go on showing the last record read.
  runtime::clear(ACC::FILE);
  runtime::clear(TYP::FILE);
  runtime::clear(TRA::FILE);
  // A default location takes the place of the one the last books were opened from.
  place_books(runtime::BooksLocation());
  WRK::REQUEST = 0;
  WRK::MESSAGE = "";
  WRK::FROM_DATE.set_scaled(0);
  WRK::TO_DATE.set_scaled(0);
  WRK::PAGE = 0;
  WRK::LINE = 0;
  // The date window and the period lock belong to the books just closed. Left in force, that lock
  // would go on refusing days in whatever books come next until theirs is loaded.
  use_date_window(DateWindow());
  use_period_lock(0);
  runtime::forget_own_entries();
}

}  // namespace data
