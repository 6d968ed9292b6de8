// Moving records from one keyed file into another of the same layout (the books and their
// archive), whole or not at all, wherever the files are afterwards: the two files may be moved
// or copied to another disk together after a crash, and the move is still finished without loss.
//
// How. Each keyed file commits its own transactions atomically (its log lies beside it and goes
// wherever it goes), but no commit spans two files. A move is therefore a row of commits of one
// file each, written down beforehand in a journal: a keyed file of its own beside the two (a
// name, no path, stands for each file, so the journal stays true when the directory moves):
//  1. the journal records the move: which file gives, which takes, and which records (those
//     whose first component of a unique key lies in a range);
//  2. the receiving file takes a copy of every record of the range, in one bulk commit; a record
//     it holds already, byte for byte, under the same key is one an earlier attempt copied;
//  3. the giving file loses every record of the range whose exact copy the receiving file holds,
//     in one bulk commit (right after step 2 of a move: every record of the range, each copied
//     then; a copy another program has changed or deleted since is its own to change);
//  4. the journal forgets the move.
// A crash before 1 leaves nothing done. After it, finish_move repeats 2 to 4, each of which
// skips what it has done already, so the move is finished whatever moment the crash came at,
// and however often finishing is interrupted in its turn (a move that turns out never to be
// possible, a record of the range meeting another one under its key, is undone instead). Until
// then a record may be in both files, never in neither. Other programs may have the files open
// meanwhile: from before the records are counted until the deletions commit, the giving file is
// held for writing (bulk work of its own), so that their writes wait for the move (and the move
// for theirs, up to the lock wait) while their reads go on; and a file guarded by guard_moves
// (below) writes nothing while the journal records a move, whoever made it, until the move is
// finished. The whole move uses the public operations of the keyed files (open, create, get, add,
// erase, set, next, settings and bulk work), so it holds over any store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/files/keyed_file.h"

namespace runtime {

// The records a move takes: those whose first component of the unique key `key` (the index of
// a key in the files' definition) lies within low ... high, as stored (scaled).
struct MoveRange {
  int key = 0;
  int64_t low = 0;
  int64_t high = 0;
};

// The layout of a journal of moves (a file of at most one record, the move under way) under a
// file name of the caller's choice.
FileDef move_journal_layout(std::string name);

// Moves the records of `from` in the range into `to` (as new records, numbered as add numbers
// them; keys kept current, indexes untouched), with `journal` (made when missing) recording the
// move until it is whole. A move the journal holds from an earlier run is finished first. The
// files need not be open; a closed one is opened where it lies (`to` must exist). Afterwards
// both files have no current record and their positions have moved; every file stays open.
// Answers the number of records moved (0 when none lies in the range: then nothing is written),
// or -1 with the error, nothing moved:
//  40 a unique key of `to` holds the value of a record of the range already: that record is
//     left in the buffer of `from` (the first one found, in the order of the key);
//  83 another program held the giving file for writing for longer than the lock wait;
//  81 the layouts differ; 45 both are one file; 33 bulk work is under way in a file, or the key
//     is no unique key; the code of the open, create or write that failed otherwise (a move a
//     crash left unfinished that cannot be finished now, see finish_move, is one of them).
int64_t move_records(KeyedFile& from, KeyedFile& to, const MoveRange& range, KeyedFile& journal);

// Finishes the move the journal holds, if any, between these two files (in whichever
// direction it was going). Answers the number of records the finishing took from the giving
// file: 0 also when no move is under way or the journal does not exist. A move that can never be
// finished (a key of the receiving file holds another record of the range) is undone: the
// copies it made go again, and 0 is answered. -1 with the error when the journal cannot be read
// (80, 5, ...), names other files (45), or the move cannot be finished now (a write failed, 89):
// the journal then keeps the move, and each file holds its records as its last commit left
// them. Files are opened as move_records opens them; a missing one is created.
int64_t finish_move(KeyedFile& a, KeyedFile& b, KeyedFile& journal);

// What the giving file held of the range when the move was recorded: how many records, and the
// sum (modulo 2^64) of their fingerprints, so that a check can tell whether records of the move
// changed or went since.
struct MoveFingerprint {
  int64_t records = 0;
  uint64_t sum = 0;
  bool operator==(const MoveFingerprint&) const = default;
};
// A record's fingerprint: the 64-bit FNV-1a hash of its bytes.
uint64_t record_fingerprint(const uint8_t* record, int length);

// The move the journal holds, when one is under way: true with the names of the giving and
// receiving files ("TRANSACT.DAT"), the range and, when the journal keeps it (a journal written
// by an older program does not), the fingerprint of the range as it was recorded. False when none
// is (or the journal does not exist); an unreadable journal answers false with its error left
// (errorcode() is 0 otherwise). A closed journal is opened for reading only, nothing written, and
// closed again.
struct PendingMove {
  std::string from;
  std::string to;
  MoveRange range;
  std::optional<MoveFingerprint> recorded;
};
bool pending_move(KeyedFile& journal, PendingMove* move);

// ---- Writes while a move is recorded ----
// A program that has the books open when another one's move is cut short (killed between its
// copies and its deletions) would otherwise go on writing records the move holds: a change of a
// record already copied leaves a stale copy behind, a delete brings the record back when the move
// is finished. A guarded file never writes while the journal records a move of its own: every
// write of a record (an add, a put or an erase, and bulk work as it begins) first takes the
// file's write lock and reads the journal there; when it holds a move that gives or takes the
// file's records, the write lets go, finishes the move (waiting, up to the lock wait, for the
// program making it; its own files opened beside the guarded one) and begins again, on the
// records as the whole move left them: a change or delete of a record the move took away then
// answers 33, as for a record another program deleted. A move that cannot be finished now
// refuses the write with the finishing's error, nothing written. The moves of this program
// (move_records, finish_move) write their own files unasked.

// Guards the writes of `file` against the moves the journal of layout `journal` records between
// it and the file of layout `partner`, both beside it (in the location the file is opened in).
// A guard given before is replaced.
void guard_moves(KeyedFile& file, const FileDef& partner, const FileDef& journal);

// ---- For tests of a move interrupted at every step ----

enum class MoveStep {
  kRecorded,      // the journal holds the move
  kCopyCommit,    // the receiving file is about to commit its copies
  kCopied,        // it has
  kDeleteCommit,  // the giving file is about to commit its deletions
  kDeleted,       // it has
  kFinished,      // the journal has forgotten the move
};
// Called at each step of every move and finishing (nullptr: nothing is called).
using MoveObserver = void (*)(MoveStep);
void observe_moves(MoveObserver observer);

}  // namespace runtime
