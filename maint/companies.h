// The sets of books: the list of companies and persons in COMPANY.DAT (kept in the directory
// the program was started in, the home directory) and the directories their books live in.
// SHOW_COMPS maintains the list; SET_COMP chooses the books to work on. Choosing closes the
// three data files and opens them in the chosen directory exactly as start-up does; the
// working directory stays the one the program was started in.
#pragma once

#include <string>
#include <string_view>

namespace maint {

// The directory the program was started in (its working directory, which never moves), as an
// absolute path: where COMPANY.DAT is and what relative directories on the list count from.
// Fixed by the first call.
const std::string& home_directory();

// Makes COMPANY.DAT of the home directory open, by its path there (it stays open whichever
// books are opened later). A missing list is created with one entry, code 1, for the home
// directory's books. "" on success; otherwise why (the operation, the file and the error) and
// the list is closed.
std::string open_company_list();

// The absolute path, without "." and ".." steps, of a directory as the list writes it (in the
// screen's characters; the path is the file system's UTF-8): leading and trailing blanks do not
// count, and a relative path counts from the home directory. A postgresql:// URI of books on a
// server stays as it is written (without the blanks).
std::string resolve_directory(std::string_view written);

// What a directory is good for.
struct DirectoryCheck {
  enum State { kUsable, kMissing, kUnusable };
  State state = kUsable;
  std::string message;  // for the message line, at most 30 characters ("NOT A DIRECTORY")
  std::string cause;    // the system's words ("Permission denied"); "" when usable or missing
};

// Whether books can be kept in the directory (an absolute path): it exists, is a directory and
// may be entered, read and written.
DirectoryCheck check_directory(const std::string& path);

// Creates the directory with any missing parents. "" on success, else the system's cause.
std::string make_directory(const std::string& path);

// The directory of the books now open (or last placed), as an absolute path the way the system
// names it (links followed).
std::string open_books_directory();

// True when the path names the directory of the books now open (a URI: the server's books now
// open, named alike).
bool is_open_books_directory(const std::string& path);

// Looks through the list for the entry of the books now open (its directory is theirs) and
// leaves it in the record buffer: true when there is one, else the buffer is cleared. Moves the
// list's position. The list must be open.
bool find_open_books_entry();

// Closes the books and opens the books of the directory, or of the server a postgresql:// URI
// names (data::open_books with its location). A directory that cannot be used, a URI that cannot
// be read or holds a password, and a server that cannot be reached (named with libpq's reason)
// leave the books open as they are, and the answer says why. When the books cannot be opened,
// the books it had are opened again where they were, and the answer says why; when even that
// fails, the program ends with a message naming both failures. "" on success.
std::string switch_books(const std::string& directory);

// Closes COMPANY.DAT and forgets the home directory: a fresh program state for tests.
void reset_company_state();

}  // namespace maint

// The procedures of the sets of books, called by name.
// The list of directories: a browse table with its update form (add, change, delete); with
// WRK::REQUEST 4 a pick list that returns the chosen entry in the CMP record buffer.
void SHOW_COMPS();
// The form of one entry of the list, called by SHOW_COMPS.
void COMPS_UPD();
// Shows the books that are open, offers the list as a pick list and opens the chosen books.
void SET_COMP();
