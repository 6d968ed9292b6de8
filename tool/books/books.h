// The commands of expense-tool on the books as a whole: check them (tool/books/check.cpp), copy
// them whole to another location (tool/books/copy.cpp), restore archived transactions into them
// (tool/books/restore.cpp), show their history (tool/books/history.cpp) and take back their
// newest changes (tool/books/undo.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/recur.h"
#include "runtime/files/books_location.h"
#include "tool/common/common.h"

namespace tool {

// Reads the three files without writing to them and lists every sign of damage; 0 only for
// sound books.
int check_books(Io io);

// Copies every data file of the books (ACCOUNTS.DAT, TYPES.DAT, TRANSACT.DAT, and ARCHIVE.DAT,
// STMTIDS.DAT, RECEIPTS.DAT with the receipts' bytes, CLEARED.DAT and TAXLINES.DAT when they
// are there) to `to`, a directory (made when missing) or a database on
// a server that holds none of them yet: all of them, with the settings they keep, or none (1
// with the reason; nothing the copy made is left there). The books are only read.
int copy_books(const runtime::BooksLocation& to, Io io);

// Moves the archived transactions dated from ... to (day numbers, both included) back into the
// books, whole or not at all (data::restore_transactions); 1 with the reason when the books hold
// one of their keys already (named), there is no archive, or a file fails.
int restore_archived(int64_t from, int64_t to, Io io);

// Which entries of the history to show: those made from ... to (day numbers; 0 for no end), of
// one table's file, of the records of one key (as the export writes it: "200", "1991-03-16,1"),
// as lines or as CSV.
struct HistoryQuery {
  int64_t from = 0;
  int64_t to = 0;
  std::optional<Table> table;
  std::string key;
  bool csv = false;
};

// ---- Recurring expenses (tool/books/recur.cpp) ----

enum class RecurAction { kAdd, kList, kRemove, kDue, kPost };

struct RecurRequest {
  RecurAction action = RecurAction::kList;
  data::Schedule schedule;  // add: all but its payee and number
  std::string payee;        // add: as given (UTF-8)
  int64_t id = 0;           // remove
};

// Runs a recur command on RECUR.DAT beside the books (data/recur.h): 0 done, 1 refused or
// failed (the reasons on err).
int recur_command(const RecurRequest& request, Io io);

// Writes the entries of the books' history, newest first, one line each; 1 with the reason when
// a file cannot be read.
int show_history(const HistoryQuery& query, Io io);

// Takes back the newest `count` changes of the books not taken back yet (data/undo.h), after
// listing them and asking on io.in (not with yes). 0 when all were taken back; 1 when there was
// nothing to take back, the answer was no, or one was refused (named, with the count taken back
// before it).
int undo_changes(int count, bool yes, Io io);
// ---- Receipts (tool/books/receipt_*.cpp) ----

enum class ReceiptAction { kAdd, kList, kGet, kInbox, kPrune };

// What a receipt command was asked, as the command line gives it (paths absolute).
struct ReceiptRequest {
  ReceiptAction action = ReceiptAction::kList;
  // add: the files to attach; get: the names of the receipts wanted (none: every one).
  std::vector<std::string> paths;
  // add, get: the transaction's key (the reference may be left out when the date, type and
  // account name one transaction).
  int64_t date = 0;
  int64_t type = 0;
  int64_t account = 0;
  std::optional<int64_t> reference;
  // list: the period (either end may be open), and --missing [--over AMOUNT].
  std::optional<int64_t> from;
  std::optional<int64_t> to;
  bool missing = false;
  std::optional<int64_t> over;  // cents
  // get: the directory written into (-o); inbox: the directory read.
  std::string directory;
  bool move = false;     // inbox: a matched file leaves the directory
  bool dry_run = false;  // inbox, prune: shows what would be done, changes nothing
  // prune: also the receipts attached when their key's transaction had another amount.
  bool amount_changed = false;
};

// Runs a receipt command on RECEIPTS.DAT beside the books: 0 done, 1 refused or failed (the
// reasons on err).
//  add    attaches the files to the transaction, all of them or none;
//  list   the receipts, or (missing) the transactions without one;
//  get    writes the transaction's receipts into the directory under their names, never over
//         a file that is there;
//  inbox  attaches each file of the directory whose name holds a date and an amount to the one
//         transaction of that amount within three days of that date, leaving every other;
//  prune  deletes the receipts of transactions in neither the books nor the archive (with
//         amount_changed also those attached when their key's transaction had another amount),
//         and the bytes no receipt names any more.
int receipt_command(const ReceiptRequest& request, Io io);

}  // namespace tool
