// The archive of the books: ARCHIVE.DAT beside the three data files, with TRANSACT.DAT's layout,
// keys and indexes, holds the transactions a purge took out of the books; a restore moves
// transactions of a period back. Both are moves of runtime/files/record_move.h, recorded while
// under way in MOVES.DAT beside the books, so that one a crash (or a kill, or a power loss)
// interrupts is finished the next time the books are opened, wherever their directory has gone
// meanwhile: every transaction is then in the books or in the archive, exactly once.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/files/history.h"
#include "runtime/files/keyed_file.h"

namespace data {

// ARCHIVE.DAT and MOVES.DAT (the journal of the move under way). Each operation below places
// them beside the transactions and closes them again when it is done.
runtime::KeyedFile& archive_file();
runtime::KeyedFile& moves_file();
// Places both (those that are closed) beside the transactions, where the books are placed: a
// reader of the archive calls it before it opens the archive.
void place_archive();

// Moves every transaction dated before the day `before` from the books into the archive (made
// when missing), whole or not at all. Answers how many moved (0 when none is dated before it:
// nothing is written then), or -1 with the file error left: 40 when the archive holds a
// transaction under the key of one to move already (that one is left in TRA's record buffer),
// the error of the archive's open or create, or of a write. The books' history tells it as a
// purge of the transactions dated from the first of the books to the day before `before`.
int64_t purge_transactions(int64_t before);

// Moves every archived transaction dated from ... to (day numbers, both included) back into the
// books, whole or not at all. Answers how many moved (0 when none is archived in the period), or
// -1 with the file error left: 40 when the books hold a transaction under the key of one to move
// (that one, as archived, is left in the archive's record buffer); 2 when there is no archive.
// The books' history tells it as a restore of the period, or under `name` when one is given (an
// undo of a purge).
int64_t restore_transactions(int64_t from, int64_t to, const runtime::WorkName* name = nullptr);

// Moves every transaction of the books dated from ... to back into the archive, as a purge does,
// the books' history telling it under `name` (an undo of a restore). Answers as purge does; 2
// when there is no archive.
int64_t archive_transactions(int64_t from, int64_t to, const runtime::WorkName& name);

// Finishes a purge or restore a crash left unfinished in the books where TRANSACT.DAT is placed
// (it and the archive are opened, a missing one made empty). Answers how many transactions the
// finishing moved (0 also when none was unfinished), or -1 with the file error left; the journal
// then keeps the move for the next attempt.
int64_t finish_unfinished_move();

// The unfinished move in words ("a purge of the transactions dated before 1/01/95"), "" when
// there is none. An unreadable journal answers "" with its error left.
std::string unfinished_move();

// A purge or restore that failed (-1) tells the user what became of it. A move is undone when it
// fails, nothing moved; but when undoing fails as well (the disk is full) the journal keeps it,
// and it is finished when the books are next opened for writing. What the failure left, taken
// right after it (the file error is left as it was):
struct MoveFailure {
  std::string error;     // the error, a disk error with its cause: "DISK ERROR: the disk is full"
  std::string recorded;  // the move left recorded, in words (unfinished_move), "" when undone
};
MoveFailure move_failure();

// Closes ARCHIVE.DAT and MOVES.DAT.
void close_archive();

// Guards the writes of TRANSACT.DAT against a purge or restore that another program left
// recorded in MOVES.DAT (runtime/files/record_move.h, guard_moves): each write first finishes
// it, so that no program writes a transaction the move holds. The books are placed with it.
void guard_transactions();

}  // namespace data
