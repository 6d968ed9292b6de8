// A handle of its own on one of the books' files: opened for reading only where the program's
// own handle of the file is placed, so that reading the file through (the payees of the recent
// transactions, the descriptions a find looks in) moves neither that handle's position nor its
// current record nor its record buffer, on which a browse table or a form relies.
#pragma once

#include "runtime/files/keyed_file.h"

namespace data {

class SideFile {
 public:
  // Opens a handle on the file `of` names, where `of` is placed; is_open() tells whether it
  // could be (the error code is left).
  explicit SideFile(const runtime::KeyedFile& of);
  ~SideFile();
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  bool is_open() const { return file_.is_open(); }
  runtime::KeyedFile& file() { return file_; }
  // The key of the file's definition with this index (as the program's own keys number them).
  runtime::Key key(int index) { return runtime::Key(file_, index); }

 private:
  runtime::KeyedFile file_;
};

}  // namespace data
