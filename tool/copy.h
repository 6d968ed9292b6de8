// The copy command of expense-tool: the books where the command line placed them, copied whole
// to another location (tool/copy.cpp).
#pragma once

#include "runtime/files/books_location.h"
#include "tool/commands.h"

namespace tool {

// Copies every data file of the books (ACCOUNTS.DAT, TYPES.DAT, TRANSACT.DAT, and ARCHIVE.DAT
// and STMTIDS.DAT when they are there) to `to`, a directory (made when missing) or a database on
// a server that holds none of them yet: all of them, with the settings they keep, or none (1
// with the reason; nothing the copy made is left there). The books are only read.
int copy_books(const runtime::BooksLocation& to, Io io);

}  // namespace tool
