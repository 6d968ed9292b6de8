// The commands of expense-tool on the books as a whole: check them (tool/books/check.cpp), copy
// them whole to another location (tool/books/copy.cpp), and restore archived transactions into
// them (tool/books/restore.cpp).
#pragma once

#include <cstdint>

#include "runtime/files/books_location.h"
#include "tool/common/common.h"

namespace tool {

// Reads the three files without writing to them and lists every sign of damage; 0 only for
// sound books.
int check_books(Io io);

// Copies every data file of the books (ACCOUNTS.DAT, TYPES.DAT, TRANSACT.DAT, and ARCHIVE.DAT
// and STMTIDS.DAT when they are there) to `to`, a directory (made when missing) or a database on
// a server that holds none of them yet: all of them, with the settings they keep, or none (1
// with the reason; nothing the copy made is left there). The books are only read.
int copy_books(const runtime::BooksLocation& to, Io io);

// Moves the archived transactions dated from ... to (day numbers, both included) back into the
// books, whole or not at all (data::restore_transactions); 1 with the reason when the books hold
// one of their keys already (named), there is no archive, or a file fails.
int restore_archived(int64_t from, int64_t to, Io io);

}  // namespace tool
