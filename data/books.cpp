// Opening and closing the three data files of a set of books.
#include "data/books.h"

#include <array>
#include <filesystem>
#include <functional>
#include <system_error>

#include "data/date_window.h"
#include "data/records.h"
#include "runtime/keyed_file.h"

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

// Opens the file, creating it when it does not exist. "" or why it failed.
std::string open_or_create(runtime::KeyedFile& file) {
  runtime::open(file);
  const int code = runtime::errorcode();
  if (code == 0 || code == runtime::kFileAlreadyOpen) return "";
  if (code != runtime::kFileNotFound) {
    return failure("open", file, runtime::last_error_detail(), ". The file was left as it is.");
  }
  // A link whose file is not there (on a disk that is not mounted, say) is reported, not replaced
  // by an empty file: the books it leads to would be lost from sight.
  const std::string path = file.location().path_of(file.file_name());
  std::error_code ignored;
  if (!path.empty() && std::filesystem::is_symlink(path, ignored)) {
    const std::string target = std::filesystem::read_symlink(path, ignored).string();
    return failure("open", file, "it is a link to " + target + ", which is not there",
                   ". The link was left as it is.");
  }
  runtime::create(file);
  if (runtime::errorcode() != 0) return failure("create", file, runtime::last_error_detail(), ".");
  return "";
}

}  // namespace

void place_books(const runtime::BooksLocation& location) {
  for (runtime::KeyedFile& file : books()) file.set_location(location);
}

const runtime::BooksLocation& books_location() { return ACC::FILE.location(); }

std::string open_books(const runtime::BooksLocation& location) {
  place_books(location);
  if (location.is_server()) {
    // The keyed files cannot reach a server yet: saying so beats making files in a directory
    // that happens to be named like the URI.
    return "cannot open the books at " + location.text() +
           ": books on a PostgreSQL server cannot be opened by this version of the program yet";
  }
  for (runtime::KeyedFile& file : books()) {
    const std::string why = open_or_create(file);
    if (!why.empty()) {
      close_books();
      return why;
    }
  }
  // The books' date window rules every date from here on.
  if (const std::string why = load_date_window(); !why.empty()) {
    close_books();
    return why;
  }
  return "";
}

void close_books() {
  for (runtime::KeyedFile& file : books()) {
    runtime::close(file);
    runtime::clear(file);
  }
}

}  // namespace data
