// Opening and closing the three data files of a set of books.
#include "data/books.h"

#include <array>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "data/archive.h"
#include "data/beside_books.h"
#include "data/date_window.h"
#include "data/period_lock.h"
#include "data/records.h"
#include "runtime/files/keyed_file.h"

namespace data {
namespace {

std::array<std::reference_wrapper<runtime::KeyedFile>, 3> books() {
  return {ACC::FILE, TYP::FILE, TRA::FILE};
}

// The file, the code and its text, what exactly went wrong, and what became of the file.
std::string failure(const char* verb, const runtime::KeyedFile& file, const std::string& detail,
                    const char* outcome) {
  std::string why = std::string("cannot ") + verb + " " + file.file_name() + ": error " +
                    std::to_string(runtime::errorcode()) + " " + runtime::error();
  if (!detail.empty()) why += "; " + detail;
  return why + outcome;
}

// Opens the file when it is there: "" also when it is missing (*missing then true), else why it
// cannot be opened. A link whose file is not there (on a disk that is not mounted, say) is
// reported, not taken for a missing file: an empty file made in its place would hide the books
// it leads to.
std::string open_if_there(runtime::KeyedFile& file, bool* missing) {
  *missing = false;
  runtime::open(file);
  const int code = runtime::errorcode();
  if (code == 0 || code == runtime::kFileAlreadyOpen) return "";
  if (code != runtime::kFileNotFound) {
    return failure("open", file, runtime::last_error_detail(), ". The file was left as it is.");
  }
  const std::string path = file.location().path_of(file.file_name());
  std::error_code ignored;
  if (!path.empty() && std::filesystem::is_symlink(path, ignored)) {
    const std::string target = std::filesystem::read_symlink(path, ignored).string();
    return failure("open", file, "it is a link to " + target + ", which is not there",
                   ". The link was left as it is.");
  }
  *missing = true;
  return "";
}

// Whether a purge or restore a crash left unfinished can be finished here: the journal and the
// archive can be read (or the archive is missing). "" or why not; nothing is written.
std::string unfinished_move_readable() {
  const std::string move = unfinished_move();
  if (runtime::errorcode() != 0) {
    return failure("open", moves_file(), runtime::last_error_detail(),
                   ". The file was left as it is.");
  }
  if (move.empty()) return "";
  bool missing = false;
  place_archive();
  const std::string why = open_if_there(archive_file(), &missing);
  close_archive();
  return why.empty() ? "" : why + " It holds " + move + ", which is unfinished.";
}

// Finishes the purge or restore a crash left unfinished. "" or why it cannot be finished now.
std::string finish_move() {
  const std::string move = unfinished_move();
  if (move.empty() || finish_unfinished_move() >= 0) return "";
  // Another program holds the books for longer than the wait: it is the program making this
  // move (which it finishes itself), or bulk work of its own; either way the move stays
  // recorded for the next opening and the books open as they are.
  if (runtime::errorcode() == runtime::kFileInUse) return "";
  std::string why = "cannot finish " + move + ": error " + std::to_string(runtime::errorcode()) +
                    " " + runtime::error();
  const std::string detail = runtime::last_error_detail();
  if (!detail.empty()) why += "; " + detail;
  return why + ". It stays recorded in " + moves_file().file_name() +
         " and is finished when the books are next opened.";
}

// Opens the files of the location that are there; "" when every one could be (the missing ones
// listed in *missing), else why not, every file closed.
std::string open_present(std::vector<runtime::KeyedFile*>* missing) {
  for (runtime::KeyedFile& file : books()) {
    bool absent = false;
    const std::string why = open_if_there(file, &absent);
    if (!why.empty()) return why;
    if (absent) missing->push_back(&file);
  }
  return unfinished_move_readable();
}

// Makes each missing file (empty) and finishes an unfinished move. "" or why not.
std::string complete(const std::vector<runtime::KeyedFile*>& missing) {
  for (runtime::KeyedFile* file : missing) {
    runtime::create(*file);
    if (runtime::errorcode() != 0) {
      return failure("create", *file, runtime::last_error_detail(), ".");
    }
  }
  return finish_move();
}

}  // namespace

void place_books(const runtime::BooksLocation& location) {
  for (runtime::KeyedFile& file : books()) file.set_location(location);
  guard_transactions();
}

const runtime::BooksLocation& books_location() { return ACC::FILE.location(); }

std::string reach_books(const runtime::BooksLocation& location) {
  return runtime::reach(location, ACC::FILE.file_name());
}

std::string open_books(const runtime::BooksLocation& location) {
  close_beside_books();  // those of other books are read no more
  place_books(location);
  // A server that cannot be reached is told as such, not as a file that cannot be opened.
  if (const std::string why = reach_books(location); !why.empty()) {
    return "cannot open the books: " + why;
  }
  std::vector<runtime::KeyedFile*> missing;
  std::string why = open_present(&missing);
  // The books' date window rules every date from here on, and their period lock every change of
  // a transaction; both are read before any file is made.
  if (why.empty()) why = load_date_window();
  if (why.empty()) why = load_period_lock();
  if (why.empty()) why = complete(missing);
  if (!why.empty()) close_books();
  return why;
}

void close_books() {
  for (runtime::KeyedFile& file : books()) {
    runtime::close(file);
    runtime::clear(file);
  }
  close_archive();
  close_beside_books();
}

}  // namespace data
