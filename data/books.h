// The books: the three data files ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT of the working
// directory, opened together at start-up and again whenever another set of books is chosen.
// Both places call open_books, so the books are always opened the same way.
#pragma once

#include <string>

namespace data {

// Opens ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT in the working directory, in that order; a
// file that does not exist is created empty. A file that is there but cannot be opened (damaged,
// of another layout, not readable) is never created over: then, or when a missing file cannot be
// created, all three are closed again and the answer says why, naming the operation, the file
// and the error ("OPEN TYPES.DAT: error 80 INVALID DATA FILE (...)"). Every existing file is
// opened before any missing one is created, so a failure creates nothing. "" on success.
std::string open_books();

// Closes the three data files and clears their record buffers.
void close_books();

}  // namespace data
