// Taking back entries of the books' history (data/history.h): the newest entry not yet taken
// back, or the newest few, each in one transaction of its file that is itself an entry of the
// history ("undo", naming the entry it takes back), so that an undo is never taken back in its
// turn by the next one but by a change of its own.
//
// What taking back means:
//  - a change made by a form (an add, a change, a delete): the record is put back as it was,
//    found by its key; refused, nothing written, when the record is not as the entry left it
//    (another program or person changed or deleted it since: the same rule as the forms' RECORD
//    CHANGED BY ANOTHER USER), or when another record holds the key it would take;
//  - an import (a CSV file, a statement, the recurring expenses entered): the records it added
//    go, whole; refused when any of them is not as it was added (the check sum of the entry);
//  - a purge: a restore of what it moved, refused when the archive holds other transactions of
//    the period; a restore: a purge of what it moved back, refused when the books hold other
//    transactions of the period or those restored changed since;
//  - a copy of the books into this place is not taken back (the history before it is that of
//    the books it was copied from): every undo stops there.
// A transaction dated before the period lock (period_lock.h) is neither put back nor taken away
// by the undo of a change or an import: the undo is refused and names it; the undo of a purge or
// a restore moves transactions as they do, which the lock leaves be. The books' three files must
// be open for writing.
#pragma once

#include <string>
#include <vector>

#include "data/follow_key.h"
#include "data/history.h"

namespace data {

// The newest `count` entries of the books' history that are not taken back yet, newest first,
// into *plan (fewer when there are no more). "" or why there is none to take back: the history
// is empty or all taken back, the newest entry is a copy of the books, the history cannot be
// read.
std::string entries_to_undo(int count, std::vector<BooksEntry>* plan);
// The newest entry not taken back yet of those this program wrote in this run in the books open
// now (runtime/files/history.h, own_entries): "" with it in *entry, or why there is none.
std::string own_entry_to_undo(BooksEntry* entry);

// What taking the entry back does, for the question before it: "delete the transaction of
// 1991-03-16, type 1, account 200, reference 7 (added the transaction of ..., clerk with expense
// on 2026-03-16 14:03:12)"; and the same without what is in parentheses.
std::string undo_words(const BooksEntry& entry);
std::string undo_action(const BooksEntry& entry);

// Takes the entry back. "" when done; else why not, nothing changed ("the transaction of ...
// was changed since by clerk with expense on 2026-03-16 14:05:00", "account 200 is in the books
// again", a failure of a file). A transaction put back under another key takes its receipts and
// cleared mark along (data/follow_key.h); when they could not follow, the undo is done all the
// same and *left_behind (when given) says what stayed under the old key; else it is empty.
std::string undo_entry(const BooksEntry& entry, LeftBehind* left_behind = nullptr);

}  // namespace data
