// The books: the three data files ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT of the working
// directory, opened together at start-up and again whenever another set of books is chosen.
// Both places call open_books, so the books are always opened the same way.
#pragma once

#include <string>

namespace data {

// Opens ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT in the working directory, in that order,
// creating each one that does not exist (empty) before going on to the next. A file that is
// there but cannot be opened (damaged, of another layout, not readable, a directory) is left
// exactly as it is, never created over; so is a link to a file that is not there. Then, or when
// a missing file cannot be created, the files are closed and the answer says why: the file, the
// code and its text, what exactly went wrong and what became of the file ("cannot open
// TYPES.DAT: error 80 INVALID DATA FILE; ... The file was left as it is."). The files before it
// in the order stay as they were made. "" on success.
std::string open_books();

// Closes the three data files and clears their record buffers.
void close_books();

}  // namespace data
