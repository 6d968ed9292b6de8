// RECEIPTS.DAT: the receipts attached to the transactions, kept with the books. It is a keyed
// file beside TRANSACT.DAT (so it travels with the books and any store that holds keyed files
// holds it too): one record a receipt attached, naming its transaction by key and the receipt's
// bytes by their SHA-256, and the bytes themselves kept in the same file as its contents
// (runtime/files/kept_contents.h), each once however often it is attached. A receipt is written
// together with its bytes, in one bulk work of the file.
//
// A receipt names its transaction by the key alone, which a purge and a restore keep, so a
// receipt stays with its transaction in the books and in the archive alike; when the key itself
// changes, the receipts follow it (data/follow_key.h). Deleting a transaction leaves its
// receipts: only `expense-tool receipt prune` deletes the receipts of transactions that are in
// neither, and the bytes no receipt names any more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/transaction_key.h"
#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace RCP {
extern runtime::KeyedFile FILE;          // RECEIPTS.DAT, 211 bytes a record
extern runtime::DecimalField DATE;       // 7 digits at 0: the transaction's key ...
extern runtime::DecimalField TYPE;       // 3 digits at 4
extern runtime::DecimalField ACCOUNT;    // 5 digits at 6
extern runtime::DecimalField REFERENCE;  // 5 digits at 9
extern runtime::DecimalField SERIAL;     // 3 digits at 12: the transaction's receipts, from 1
extern runtime::DecimalField SIZE;       // 9 digits at 14: the bytes of the receipt
extern runtime::DecimalField ADDED;      // 7 digits at 19: the day it was attached
extern runtime::DecimalField AMOUNT;     // 5 digits and 2 decimals at 23: the transaction's
                                         // amount when it was attached
extern runtime::StringField CONTENT;     // 64 bytes at 27: the SHA-256 of the bytes, in hex
extern runtime::StringField NAME;        // 120 bytes at 91: the file's name, UTF-8
extern runtime::Key RECEIPT_KEY;         // key DATE, TYPE, ACCOUNT, REFERENCE, SERIAL; unique
}  // namespace RCP

namespace data {

// The largest receipt the books take: 25 MB (26,214,400 bytes).
inline constexpr int64_t kMaxReceiptBytes = 25 * 1024 * 1024;
// The longest name of a receipt, in bytes.
inline constexpr int kReceiptNameBytes = 120;
// The most receipts of one transaction.
inline constexpr int64_t kMostReceipts = 999;

const runtime::FileDef& receipts_layout();

// One receipt as its record holds it.
struct Receipt {
  TransactionKey key;
  int64_t serial = 0;
  int64_t size = 0;
  int64_t added = 0;    // day number
  int64_t amount = 0;   // cents
  std::string content;  // the SHA-256 of its bytes, hex
  std::string name;     // UTF-8, without the padding
};

// Places RECEIPTS.DAT beside the transactions when it is closed.
void place_receipts();

// The receipt in RCP's record buffer.
Receipt receipt_in_buffer();
// The receipt a record of RECEIPTS.DAT's layout holds, from any handle of the file; and a
// receipt written into such a record.
Receipt receipt_of(const uint8_t* record);
void put_receipt(const Receipt& receipt, uint8_t* record);

// The receipts of the key in an open handle of RECEIPTS.DAT (RCP::FILE or one of its own), by
// serial. False with the file error left when it cannot be read.
bool receipts_in(runtime::KeyedFile& file, const TransactionKey& key,
                 std::vector<Receipt>* receipts);

// The name a receipt takes among those a transaction holds: its own, or with " (2)", " (3)" ...
// before its extension when one of them has that name already.
std::string free_receipt_name(const std::string& name, const std::vector<Receipt>& held);

// Gives the receipts of the transaction of key `from` to that of key `to` (whose key it now is),
// as steps of the bulk work under way on `file`, an open handle of RECEIPTS.DAT: each is added
// to those `to` holds already, after them, under a name of its own there (free_receipt_name),
// and one whose bytes `to` holds already is dropped, not kept twice; the bytes stay as they
// are. *moved counts those given (dropped ones included). "" when done; else why not (a file
// error, left as the error code; `to` holding the most receipts a transaction may), and the
// caller must roll the work back.
std::string move_receipts(runtime::KeyedFile& file, const TransactionKey& from,
                          const TransactionKey& to, int64_t* moved);

// The receipts attached to the transaction of that key, in the order they were attached (by
// serial). RECEIPTS.DAT is read where it is open; closed, it is opened for reading only beside
// the transactions and closed again, and books without it have no receipts. False with the file
// error left when it cannot be read.
bool receipts_of(const TransactionKey& key, std::vector<Receipt>* receipts);

// Whether the transaction of that key holds a receipt, for the mark of the program's table:
// RECEIPTS.DAT read as the program reads the files beside the books (data/beside_books.h); no
// receipt when it is not there or cannot be read. The error code is as it was.
bool has_receipts(const TransactionKey& key);

// The bytes of a receipt, held to its hash: false with the error left (35 when the bytes are
// not in the file, 80 when they are damaged). RECEIPTS.DAT must be open.
bool receipt_bytes(const Receipt& receipt, std::string* bytes);

// Why a file's name cannot be a receipt's name ("" when it can): empty, longer than
// kReceiptNameBytes, a directory's step ("." or ".."), a '/', a control character, or blanks at
// its end (the record pads the name with blanks).
std::string receipt_name_problem(std::string_view name);

}  // namespace data
