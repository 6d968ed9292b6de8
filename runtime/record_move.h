// Moving records from one keyed file into another of the same layout (an archive beside the
// file) in one atomic commit over both files: after a crash at any moment, both files hold
// either every record as it was before the move or the move complete, never a record in both
// or in neither.
//
// How. A keyed file normally writes through a write-ahead log, which makes each file's own
// commits atomic but not a commit spanning two files. For a move the source file's connection
// switches itself and the destination (attached to it) to rollback journals; SQLite then
// commits the one transaction over both through a super-journal, whose deletion is the single
// moment at which the move happens. A crash before it leaves hot journals that roll both files
// back when they are next opened; after it, the journals are stale and nothing is undone.
// Afterwards the source goes back to its write-ahead log (a file left in journal mode by a
// crash is put back when it is opened).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/keyed_file.h"

namespace runtime {

// Moves the records with these record numbers from `from` into `to` as new records (numbered as
// add numbers them), deleting them from `from` (their numbers become free), all in one atomic
// commit. Both files must be open and outside bulk work, and must have the same layout. Keys of
// both files are kept current, indexes are not touched. Afterwards `from` has no current record
// and keeps its position; `to` is closed (the move needs the only connection to it), whatever
// the outcome. Errors, with nothing moved: 33 when a file is closed or in bulk work or a number
// names no record of `from`; 40 when a unique key of `to` already holds a moved record's value;
// 81 when the layouts differ; 45 when both are the same file; 89 when the storage failed (or the
// files could not be given rollback journals, e.g. another connection holds one of them).
void move_records(KeyedFile& from, KeyedFile& to, const std::vector<int64_t>& record_numbers);

}  // namespace runtime
