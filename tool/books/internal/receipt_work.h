// What the receipt commands share (tool/books/receipt_*.cpp): finding transactions in the books
// and the archive by key or by date, reading a file to attach, and RECEIPTS.DAT held for writing
// while receipts are attached (one bulk work, whole or not at all).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/follow_key.h"
#include "data/receipts.h"
#include "data/transaction_key.h"
#include "tool/books/books.h"
#include "tool/common/held_copies.h"

namespace tool {

// A transaction as the receipt commands find it.
struct FoundTransaction {
  data::TransactionKey key;
  int64_t amount = 0;
  std::string description;  // UTF-8
  bool archived = false;
};

// The transactions of the books and of the archive (when there is one), opened for reading for
// as long as the finder lives.
class TransactionFinder {
 public:
  TransactionFinder() = default;
  ~TransactionFinder();
  TransactionFinder(const TransactionFinder&) = delete;
  TransactionFinder& operator=(const TransactionFinder&) = delete;

  // Opens TRANSACT.DAT, and ARCHIVE.DAT when it is there. "" or the message.
  std::string open();
  // The transaction of that key into *found (nullopt when neither file holds it). False with
  // the message in *why when a file fails or the record does not decode (named).
  bool find(const data::TransactionKey& key, std::optional<FoundTransaction>* found,
            std::string* why);
  // Every transaction dated from ... to (day numbers, both included), the books' first and then
  // the archive's, each in key order (the archive's copies of a move cut short that the books
  // still hold left out). False with the message in *why when a file fails or a record does not
  // decode (named): the reading stops there.
  bool each_dated(int64_t from, int64_t to,
                  const std::function<void(const FoundTransaction&)>& each, std::string* why);

 private:
  bool archive_ = false;  // the archive is open
  HeldCopies held_;       // the archive's copies the books still hold
};

// Tells the receipts that are not the transaction's that now has their key: the amount a
// receipt recorded when it was attached is not the transaction's, and the history of
// TRANSACT.DAT (read once, when first needed; it must be open) shows no change of that
// transaction since (its amount corrected, its key changed to this one). Such a receipt was
// attached to another transaction under the same key, most often one deleted since whose key a
// new one took: it is listed so, covers nothing for --missing, and prune --amount-changed
// deletes it.
class OwnReceipts {
 public:
  bool of_another(const data::Receipt& receipt, const FoundTransaction& t);

 private:
  std::optional<data::KeyChanges> changes_;
};
// "attached when the transaction of its key was 24.73: perhaps that of one deleted since".
std::string other_amount_words(const data::Receipt& receipt);

// "2026-12-04 type 2 account 100 reference 1".
std::string key_text(const data::TransactionKey& key);
// The key with the amount and the description: "2026-12-04 type 2 account 100 reference 1
// (45.67 Staples)", and ", archived" inside the brackets for a transaction of the archive.
std::string transaction_text(const FoundTransaction& t);
// "12,345 bytes", "1 byte".
std::string bytes_text(int64_t n);

// A file read to be attached: where it is, the name it is kept under (its own), its bytes and
// their hash.
struct ReceiptFile {
  std::string path;
  std::string name;
  std::string bytes;
  std::string content;
};

// Reads the file at path: a regular file (or a link to one) that may be read, of at most
// data::kMaxReceiptBytes and not empty, whose name a receipt can hold. "" or why not, without
// the path.
std::string read_receipt_file(const std::string& path, ReceiptFile* file);

// RECEIPTS.DAT open for writing (made when missing) with its bulk work begun, for as long as it
// lives: every way out without a commit rolls the work back, so that nothing of it is written.
class ReceiptsWriting {
 public:
  ReceiptsWriting() = default;
  ~ReceiptsWriting();
  ReceiptsWriting(const ReceiptsWriting&) = delete;
  ReceiptsWriting& operator=(const ReceiptsWriting&) = delete;

  // Opens the file and begins the work. "" or the message.
  std::string begin();
  // Attaches the file to the transaction, a step of the work: true with what became of it in
  // *note ("attached as scan (2).pdf", "already attached as scan.pdf"); false with the message in
  // *failure when the file failed (the work must then stop) or the transaction holds as many
  // receipts as it may.
  bool attach(const FoundTransaction& t, const ReceiptFile& file, std::string* note,
              std::string* failure);
  // Makes the work durable. "" or the message (nothing of the work was written).
  std::string commit();
  // Drops the work (a dry run).
  void rollback();

 private:
  bool open_ = false;
};

}  // namespace tool

namespace tool {

// The commands themselves, one a file (receipt_command dispatches to them); each answers the
// exit status.
int add_receipts(const ReceiptRequest& request, Io io);
int get_receipts(const ReceiptRequest& request, Io io);
int list_receipts(const ReceiptRequest& request, Io io);
int inbox_receipts(const ReceiptRequest& request, Io io);
int prune_receipts(const ReceiptRequest& request, Io io);

}  // namespace tool
