// CLEARED.DAT: the transactions a bank or card statement confirmed, kept with the books apart
// from the transactions themselves (whose records never change for it). `expense-tool
// reconcile STATEMENT --mark` writes one mark a matched transaction: its key, the amount the
// statement confirmed, the statement entry's date, the day it was marked and the statement's
// file name. A transaction is cleared while a mark with its key holds its amount: one changed
// since counts as not confirmed again. Like the receipts, a mark names its transaction by key,
// so a purge and a restore keep it, and it follows a change of the key (data/follow_key.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "data/transaction_key.h"
#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace CLR {
extern runtime::KeyedFile FILE;           // CLEARED.DAT, 84 bytes a record
extern runtime::DecimalField DATE;        // 7 digits at 0: the transaction's key ...
extern runtime::DecimalField TYPE;        // 3 digits at 4
extern runtime::DecimalField ACCOUNT;     // 5 digits at 6
extern runtime::DecimalField REFERENCE;   // 5 digits at 9
extern runtime::DecimalField AMOUNT;      // 5 digits and 2 decimals at 12: as confirmed
extern runtime::DecimalField ENTRY_DATE;  // 7 digits at 16: the statement entry's date
extern runtime::DecimalField MARKED;      // 7 digits at 20: the day the mark was made
extern runtime::StringField STATEMENT;    // 60 bytes at 24: the statement's file name, UTF-8
extern runtime::Key CLEARED_KEY;          // key DATE, TYPE, ACCOUNT, REFERENCE; unique
}  // namespace CLR

namespace data {

const runtime::FileDef& cleared_layout();

// Places CLEARED.DAT beside the transactions when it is closed.
void place_cleared();

// A mark as its record holds it.
struct ClearedMark {
  int64_t amount = 0;      // cents, as the statement confirmed it
  int64_t entry_date = 0;  // the statement entry's day
  int64_t marked = 0;      // the day the mark was made
  std::string statement;   // the statement's file name, UTF-8
};
using ClearedMarks = std::map<TransactionKey, ClearedMark>;

// The marks of the transactions dated from ... to (day numbers, both included), by key, into
// *marks. CLEARED.DAT is read where it is open; closed, it is opened for reading only beside
// the transactions and closed again, and books without it have no marks. False with the file
// error left when it cannot be read.
bool cleared_marks(int64_t from, int64_t to, ClearedMarks* marks);

// Whether a transaction of that key and amount is cleared by the marks.
inline bool is_cleared(const ClearedMarks& marks, const TransactionKey& key, int64_t amount) {
  const auto it = marks.find(key);
  return it != marks.end() && it->second.amount == amount;
}

// Gives the mark of the transaction of key `from` to that of key `to` (whose key it now is, with
// `amount` in cents), as steps of the bulk work under way on `file`, an open handle of
// CLEARED.DAT: a mark that holds the amount goes to `to`; one that does not is dropped, the
// transaction it confirmed being changed since. A mark `to` had (left by a transaction deleted
// there, which never confirmed this one) is replaced or dropped. *moved counts the marks moved,
// *dropped those dropped. "" when done; else why not (the file error is left), and the
// caller must roll the work back.
std::string move_mark(runtime::KeyedFile& file, const TransactionKey& from,
                      const TransactionKey& to, int64_t amount, int64_t* moved, int64_t* dropped);

// What the marks say of a transaction, for the mark of the program's table: kNoMarks when the
// books keep none at all (no statement was ever reconciled, or CLEARED.DAT cannot be read),
// else whether a mark of its key holds its amount. CLEARED.DAT is read as the program reads the
// files beside the books (data/beside_books.h). The error code is as it was.
enum class Clearing { kNoMarks, kCleared, kUncleared };
Clearing clearing_of(const TransactionKey& key, int64_t amount);

}  // namespace data
