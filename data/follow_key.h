// What the books keep beside a transaction under its key follows the transaction when the key
// changes in place: the transaction form changing its date, type, account or reference, or an
// undo (expense-tool undo, Ctrl-Z) putting a record back under another key. Its receipts
// (data/receipts.h) and its cleared mark (data/cleared.h) then go to the new key.
//
// No commit spans two files, so the transaction's own commit comes first (the caller's), then
// the receipts' in one commit of RECEIPTS.DAT, then the mark's in one of CLEARED.DAT. A crash or
// a failure in between leaves a receipt under the old key, where no transaction is any more: it
// is still kept and listed (`receipt list` shows it with "no such transaction"), `expense-tool
// check` names it with the change of key the history of TRANSACT.DAT holds (KeyChanges), and
// `receipt prune` gives it to the transaction it belongs to instead of deleting it. A mark left
// so only leaves the transaction unconfirmed until its statement is reconciled again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/transaction_key.h"

namespace data {

// What a follow left under the old key, and why.
struct LeftBehind {
  // "" when everything followed; else "its receipts stayed under its old key 2026-12-04, type
  // 2, account 100, reference 1" (its receipts, its cleared mark, or both).
  std::string what;
  // "RECEIPTS.DAT: error 83 FILE IN USE BY ANOTHER PROGRAM" (each file that failed, by "; ").
  std::string why;
  // The first failure in a few words, as the program-stop box shows a failed write:
  // "RECEIPTS.DAT: FILE IN USE BY ANOTHER PROGRAM".
  std::string brief;
  // what and why in one: "its receipts stayed under ... (RECEIPTS.DAT: error 83 ...)".
  std::string words() const { return what.empty() ? "" : what + " (" + why + ")"; }
};

// The receipts and the cleared mark of the transaction of key `from` go to key `to`, which is
// the transaction's now, with `amount` (cents): the receipts join those `to` holds already (the
// same bytes not kept twice), the mark goes only while it holds the amount and is dropped
// otherwise (see move_receipts, move_mark). Each file is written on a handle of its own, so a
// program that reads them while it shows the books keeps its handles. Nothing to do for equal
// keys or books without those files. Answers what stayed under the old key (nothing when all
// went; else a file that failed, or that another program held for longer than the lock wait),
// the other file's part done all the same. The error code is as it was before the call.
LeftBehind follow_key(const TransactionKey& from, const TransactionKey& to, int64_t amount);

// "2026-12-04, type 2, account 100, reference 1".
std::string transaction_key_words(const TransactionKey& key);

// The changes of key the history of TRANSACT.DAT tells (each change of one record, by a form or
// an undo), to find the transaction a receipt left under an old key belongs to.
class KeyChanges {
 public:
  // Reads the history of TRANSACT.DAT, which must be open. "" or why it could not be read.
  std::string read();

  struct Went {
    TransactionKey to;  // the key the transaction has now, as the history tells
    std::string how;    // "changed to 2026-12-04, type 2, account 100, reference 9 by clerk with
                        // expense on 2027-01-15 10:00:00 (entry 12 of transactions)"
  };
  // Where the transaction went that had the key when a receipt was attached to it on day
  // `added`: when the newest entry of the history that names the key is a change of the
  // transaction to another key, made on that day or later, the key it has now (that change
  // followed through the later changes of its transaction). nullopt when the history says
  // otherwise (the newest entry of the key added or deleted a transaction there, the
  // transaction was deleted since, or the history holds nothing of the key).
  std::optional<Went> went(const TransactionKey& key, int64_t added) const;

  // Whether the transaction that has the key now was changed there (its amount corrected in
  // place, or its key changed to this one) on day `added` or later, as the newest entry of the
  // history that names the key tells: a receipt attached before then under another amount is
  // still its own. False when the newest entry added or deleted a transaction there, or the
  // history holds nothing of the key.
  bool changed_to(const TransactionKey& key, int64_t added) const;

 private:
  struct Entry {
    int64_t seq = 0;
    int64_t at = 0;
    std::string who;  // "clerk with expense on 2027-01-15 10:00:00"
    std::optional<TransactionKey> before;
    std::optional<TransactionKey> after;
  };
  std::vector<Entry> entries_;                            // oldest first
  std::map<TransactionKey, std::vector<size_t>> naming_;  // the entries that name each key
};

}  // namespace data
