// Where a set of keyed files lives: a value handed down from the front end to the routine that
// opens the files, never the process's working directory changed under everybody's feet. Today
// a location is a directory of data files; it is a value with a kind so that other kinds of
// place (a database server named by a URI) can be told apart from a directory later.
#pragma once

#include <string>

namespace runtime {

class BooksLocation {
 public:
  enum class Kind {
    kDirectory,  // a directory of the file system holding one file per keyed file
  };

  // The working directory of the process (".").
  BooksLocation() = default;
  // The directory as written: absolute, or relative to the working directory.
  static BooksLocation directory(std::string path);

  Kind kind() const { return kind_; }
  // The directory as it was given ("." for the working directory).
  const std::string& text() const { return text_; }

  // The same location named absolutely, the way the system names a directory it is in (links
  // followed, no "." or ".." steps). A directory that is not there keeps its absolute spelling;
  // one that cannot be named at all (an empty text, a working directory that was removed) stays
  // as it is.
  BooksLocation resolved() const;

  // The full path of a file of that name in the location, resolved as above: an absolute name
  // stays as it is. "" when the location cannot be named (see resolved).
  std::string path_of(const std::string& file_name) const;

  bool operator==(const BooksLocation&) const = default;

 private:
  BooksLocation(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_ = Kind::kDirectory;
  std::string text_ = ".";
};

}  // namespace runtime
