// The names of a copy of the books under way and what check says of one cut short
// (unfinished_copy.h).
#include "tool/books/internal/unfinished_copy.h"

#include <sys/stat.h>

#include "runtime/pg/pg_store.h"

namespace tool {
namespace {

// Builds the message about a copy cut short at a location, or "" when no trace is found: a server
// is asked for each file's marked name, a directory is searched for the marker.
bool there(const std::string& path) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link counts as there even when its target is gone.
  return ::lstat(path.c_str(), &st) == 0;
}

constexpr char kAgain[] = "expense-tool copy was cut short there; copy again to replace it";

}  // namespace

std::string unfinished_name(const std::string& file_name) {
  return file_name + " (unfinished copy)";
}

std::string unfinished_copy_at(const runtime::BooksLocation& at,
                               const std::vector<std::string>& file_names) {
  if (at.is_server()) {
    std::string names;
    for (const std::string& name : file_names) {
      std::string detail;
      // Only a result above zero counts as found; two hits read "A (unfinished copy), B
      // (unfinished copy)".
      if (runtime::pg::PgStore::exists(at.text(), unfinished_name(name), &detail) > 0) {
        names += (names.empty() ? "" : ", ") + unfinished_name(name);
      }
    }
    if (names.empty()) return "";
    return "the database holds an unfinished copy of books (" + names +
           "), which is no books: " + kAgain;
  }
  if (there(at.path_of(kUnfinishedMarker))) {
    return "this directory holds an unfinished copy of books (" + std::string(kUnfinishedMarker) +
           "), which is no books: " + kAgain;
  }
  // Reached only without a marker at the top, which is reported first when both exist.
  const std::string inner = std::string(kUnfinishedSubdirectory) + "/" + kUnfinishedMarker;
  if (there(at.path_of(inner))) {
    return "this directory holds an unfinished copy of books in " +
           std::string(kUnfinishedSubdirectory) + "/: " + kAgain;
  }
  return "";
}

}  // namespace tool
