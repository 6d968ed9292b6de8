// Where a copy of the books makes its files, and how they take their names at the end: under a
// name of their own until the copy is whole (unfinished_copy.h), so that however the copy ends
// the destination is the whole copy or plainly no books; what the copy made is removed again on
// every way out it sees.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files/books_location.h"
#include "runtime/files/keyed_file.h"

namespace tool {

class CopyPlace {
 public:
  // `where` is the destination as messages name it.
  CopyPlace(runtime::BooksLocation to, std::string where)
      : to_(std::move(to)), where_(std::move(where)) {}
  CopyPlace(const CopyPlace&) = delete;
  CopyPlace& operator=(const CopyPlace&) = delete;

  // Gets the place ready for the files of those names: an unfinished copy an earlier run left is
  // removed, the destination must hold none of the files, and in a directory the one the files
  // are made in is made with the marker. "" or why not (the destination is named in it).
  std::string prepare(const std::vector<std::string>& file_names);
  // A file of the definition as the copy makes it: under its name of its own, where the copy
  // makes it (not yet made).
  runtime::KeyedFile& file(const runtime::FileDef& def);
  const std::vector<std::unique_ptr<runtime::KeyedFile>>& files() const { return files_; }
  // The files are whole and committed: they are closed and take their names. "" or why not
  // (then every file keeps the name of its own, and undo removes them).
  std::string finish();
  // Removes whatever the copy made, unless it finished. "" or what could not be removed.
  std::string undo();

 private:
  std::string remove_earlier_copy(const std::vector<std::string>& file_names);
  std::string make_building_directory();
  std::string move_into_destination();

  runtime::BooksLocation to_;
  std::string where_;
  std::string destination_;  // the destination directory
  std::string building_;     // the directory the files are made in ("" on a server)
  bool destination_there_ = false;
  bool made_building_ = false;       // the copy made the directory its files are made in
  bool marked_destination_ = false;  // the marker lies in the destination while files move in
  std::vector<std::string> moved_;   // files moved into the destination so far
  std::vector<std::unique_ptr<runtime::KeyedFile>> files_;
  bool done_ = false;
};

}  // namespace tool
