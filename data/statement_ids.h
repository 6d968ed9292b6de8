// STMTIDS.DAT: the ids of the statement entries imported into the books, so that a statement
// imported twice (or two statements that overlap) imports nothing twice. It is a keyed file of
// the books like the three data files, beside TRANSACT.DAT, so it travels with them and any
// store that holds keyed files holds it too; the program itself never opens it.
//
// An id is the bank's own (an OFX transaction id, with the account it belongs to) or one made
// from the entry's contents; it is kept by a 17-digit hash of it and its first 92 bytes (a hash
// that two ids share is told apart by a serial number).
//
// An import writes TRANSACT.DAT and STMTIDS.DAT in two commits, so each id is remembered first
// as being imported, with the key and amount of the transaction it became, and marked imported
// once TRANSACT.DAT has committed. An id still marked "being imported" (the import was cut off
// between the commits) counts as imported only when its transaction is in TRANSACT.DAT; else it
// is forgotten and the entry imports again. No crash can double an entry or lose one.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data/transaction_key.h"
#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace STM {
extern runtime::KeyedFile FILE;          // STMTIDS.DAT, 120 bytes a record
extern runtime::DecimalField ID_HASH;    // 17 digits at 0: the id's hash
extern runtime::DecimalField SERIAL;     // 3 digits at 9: ids of one hash apart
extern runtime::DecimalField STATE;      // 1 digit at 11: 1 being imported, 2 imported
extern runtime::DecimalField DATE;       // 7 digits at 12: the transaction's key ...
extern runtime::DecimalField TYPE;       // 3 digits at 16
extern runtime::DecimalField ACCOUNT;    // 5 digits at 18
extern runtime::DecimalField REFERENCE;  // 5 digits at 21
extern runtime::DecimalField AMOUNT;     // 5 digits and 2 decimals at 24: ... and its amount
extern runtime::StringField ID;          // 92 bytes at 28: the id (its first 92 bytes)
extern runtime::Key ID_KEY;              // key ID_HASH, SERIAL; no duplicates
}  // namespace STM

namespace data {

inline constexpr int64_t kIdBeingImported = 1;
inline constexpr int64_t kIdImported = 2;

const runtime::FileDef& statement_ids_layout();

enum class IdFound { kNew, kImported, kRepeated, kFailed };

// Whether the entry of that id was imported before. An id still being imported counts only
// when its transaction is in TRANSACT.DAT (it is then marked imported; else it is forgotten).
// An id this import remembered itself (its record among `own`) is kRepeated, and its record is
// left as it is: it may be marked imported only once its transaction is durable.
// STMTIDS.DAT must be open for writing and TRANSACT.DAT open; reads into the transaction record
// buffer. kFailed with the error left when a write to STMTIDS.DAT failed.
IdFound statement_id_imported(std::string_view id, const std::unordered_set<int64_t>& own);

// The transaction the entry of that id became, read without writing anything (for a reconcile):
// true with its key and amount, false when the id is not kept (or, with the error left, when
// STMTIDS.DAT cannot be read). An id still being imported names its transaction as well: the
// caller holds it to what the books hold. STMTIDS.DAT must be open.
bool statement_id_transaction(std::string_view id, TransactionKey* key, int64_t* amount);

// Remembers the id as being imported as the transaction now in TRA's record buffer. Answers the
// record number of the new record, for confirm_statement_ids; 0 with the error left on failure.
int64_t remember_statement_id(std::string_view id);

// Marks the ids of those records imported, once their transactions are durable. False with the
// error left on a file failure.
bool confirm_statement_ids(const std::vector<int64_t>& records);

// A transaction as an id remembers it: its key and its amount.
struct StatementTransaction {
  int64_t date = 0, type = 0, account = 0, reference = 0, cents = 0;
  auto operator<=>(const StatementTransaction&) const = default;
};
// Marks as being imported again every id whose transaction is one of these, in one commit of
// STMTIDS.DAT (open for writing), before the transactions are taken out of the books (an undo of
// the import): once they are gone, the next import of the statement takes those entries again;
// should they stay (the undo fails), it marks them imported once more. False with the error left
// on a file failure.
bool unconfirm_statement_ids(const std::set<StatementTransaction>& transactions);

}  // namespace data
