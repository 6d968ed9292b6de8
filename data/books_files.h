// The books' own files, which nothing but the books may write: the three data files and those
// kept beside them (ARCHIVE.DAT, MOVES.DAT, STMTIDS.DAT, RECEIPTS.DAT, CLEARED.DAT, TAXLINES.DAT,
// RECUR.DAT), each with the log files SQLite keeps beside it (-wal, -shm, -journal), and
// COMPANY.DAT, the list of the books in the directory the program starts in. A report, an
// export or a receipt written into one of them would destroy the books, so every writer of a
// file the user names asks here first.
#pragma once

#include <string>

#include "data/books.h"
#include "runtime/files/books_location.h"

namespace data {

// The books' file (its name, "TRANSACT.DAT") that `path` is, or would be once written, of the
// books at `books` (where data::place_books placed them) or the list of the books in the working
// directory; "" when it is none of them. A file that is there is known by its device and inode,
// whatever it is called and through any links (a link, a hard link, a path through another
// directory); a path that is not there yet, by the directory it would be made in and its name.
// Books on a server have no files but the list of the books.
std::string books_file_at(const std::string& path,
                          const runtime::BooksLocation& books = books_location());

// Why a destination cannot be written, when it is one of the books' files (books_file_at): "it
// is the books' TRANSACT.DAT, and writing there would destroy them". "" when it is none.
std::string refuse_books_file(const std::string& path,
                              const runtime::BooksLocation& books = books_location());

}  // namespace data
