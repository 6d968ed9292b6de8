// The books: the three data files ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT of one books
// location, opened together at start-up and again whenever another set of books is chosen. Both
// places call open_books with the location, so the books are always opened the same way; the
// process's working directory never moves.
#pragma once

#include <string>

#include "runtime/files/books_location.h"

namespace data {

// Where the three data files are opened: every later open of one of them (open_books, a read or
// write of a closed one, the tool's own opens) looks there. An open file stays where it is until
// it is closed. The working directory until the books are placed elsewhere.
void place_books(const runtime::BooksLocation& location);
// The location the books were last placed in, as it was given.
const runtime::BooksLocation& books_location();

// Places the books in the location (place_books) and opens ACCOUNTS.DAT, TYPES.DAT and
// TRANSACT.DAT there. Every file that is there is opened first, in that order; only when each of
// them could be are the missing ones created (empty), so that books that cannot be opened get
// no new file. A file that is there but cannot be opened (damaged, of another layout, not
// readable, a directory) is left exactly as it is, never created over; so is a link to a file
// that is not there. The date window and the period lock TRANSACT.DAT keeps are then put in
// force (date_window.h, period_lock.h); one that cannot be read refuses the books as well.
// Last, a purge or restore a crash left
// unfinished is finished (data/archive.h); its journal and the archive are read before anything
// is created. Books on a server that cannot be reached answer "cannot open the books: " and the
// server named with libpq's reason. On any failure the files are closed and the answer says why:
// the file, the code and its text, what exactly went wrong and what became of the file ("cannot
// open TYPES.DAT: error 80 INVALID DATA FILE; ... The file was left as it is."). "" on success.
// Books on a server are opened the same way, each data file a set of tables of the server's
// database.
std::string open_books(const runtime::BooksLocation& location);

// Whether the books of a location can be reached: "" for a directory, and for a server that
// answers; else why not, naming the server and giving libpq's reason (never a password).
std::string reach_books(const runtime::BooksLocation& location);

// Closes the three data files and clears their record buffers; they stay placed where they were.
void close_books();

}  // namespace data
