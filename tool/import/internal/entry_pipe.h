// Reading the entries of a file beside their checking and adding: the reader runs on a thread
// of its own, which only parses (the file's rows, their encoding, the values of the entries)
// and never touches a data file or writes a message, and hands the entries over in batches, in
// their order, to the calling thread, which checks and adds them. Two batches at most are held,
// so the memory stays flat. A thread that cannot be started leaves the reading to the caller.
#pragma once

#include "tool/import/internal/transaction_import.h"

namespace tool {

// As read(sink): every entry the reader gives goes to the sink, on the calling thread, until
// the sink answers false. False when the sink stopped the reading or the reader answered false.
bool read_beside(const EntryReader& read, const EntrySink& sink);

}  // namespace tool
