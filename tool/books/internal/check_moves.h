// A purge or restore recorded in MOVES.DAT held against the books and the archive, for
// `expense-tool check`. While the move is recorded a transaction of its range may be in both
// files, as the move's own copy; but one whose two copies differ, one deleted from the books
// after a purge was recorded (which the archive still holds, so that finishing the purge would
// keep it), or one restored into the books and deleted there since (which finishing the restore
// would bring back) was written by a program after the move was recorded, and is damage.
#pragma once

#include <functional>
#include <string>

#include "runtime/files/keyed_file.h"

namespace tool {

// Compares the move the journal records (none: nothing to compare) with the two files it names,
// opened for reading only where they are placed. Each problem goes to `problem` with the file it
// is about. False with the error left when a file could not be read (the caller names it).
bool compare_recorded_move(
    const std::function<void(const runtime::KeyedFile& file, const std::string& text)>& problem);

}  // namespace tool
