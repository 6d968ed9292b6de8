// Where a set of keyed files lives: a value handed down from the front end to the routine that
// opens the files, never the process's working directory changed under everybody's feet. A
// location is a directory of data files, or a database on a PostgreSQL server named by a
// postgresql:// (or postgres://) URI as libpq reads it. A server location never holds a
// password: a URI with one is refused (libpq's ~/.pgpass, PGPASSWORD and service files give
// it), so its text may be shown and kept anywhere.
#pragma once

#include <string>

namespace runtime {

class BooksLocation {
 public:
  enum class Kind {
    kDirectory,  // a directory of the file system holding one file per keyed file
    kServer,     // a database on a PostgreSQL server holding a set of tables per keyed file
  };

  // The working directory of the process (".").
  BooksLocation() = default;
  // The directory as written: absolute, or relative to the working directory.
  static BooksLocation directory(std::string path);
  // Reads a location as a user writes it: a postgresql:// or postgres:// URI names a server,
  // any other text a directory. False, with the reason in *why and *location untouched, for a
  // URI that libpq cannot read or that holds a password.
  static bool parse(const std::string& text, BooksLocation* location, std::string* why);

  Kind kind() const { return kind_; }
  bool is_server() const { return kind_ == Kind::kServer; }
  // The directory as it was given ("." for the working directory), or the server's URI as it
  // was given (it holds no password).
  const std::string& text() const { return text_; }

  // The same location named absolutely, the way the system names a directory it is in (links
  // followed, no "." or ".." steps). A directory that is not there keeps its absolute spelling;
  // one that cannot be named at all (an empty text, a working directory that was removed) stays
  // as it is; so does a server.
  BooksLocation resolved() const;

  // The full path of a file of that name in the location, resolved as above: an absolute name
  // stays as it is. "" when the location cannot be named (see resolved), and on a server, whose
  // files are no paths.
  std::string path_of(const std::string& file_name) const;

  bool operator==(const BooksLocation&) const = default;

 private:
  BooksLocation(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_ = Kind::kDirectory;
  std::string text_ = ".";
};

}  // namespace runtime
