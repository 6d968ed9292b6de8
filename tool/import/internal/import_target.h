// The data file an import writes into, held from its opening to its commit. Until the commit
// has made the rows durable, every way out undoes the import: the bulk work is rolled back and
// a file this run created is removed again, with the side files of its log (a file made through
// a link is removed where the link leads; the link stays). That holds for a return on a refusal
// or a failure, and for an end of the program from inside the file services (a look-up file
// whose record cannot be read), which runs the program's end work without unwinding.
#pragma once

#include <memory>
#include <string>

#include "runtime/files/history.h"
#include "runtime/files/keyed_file.h"

namespace tool {

class ImportTarget {
 public:
  // name: the import as the file's history tells it ("import", and the file read).
  explicit ImportTarget(runtime::KeyedFile& file, runtime::WorkName name = {});
  ~ImportTarget();  // undoes the import unless it was committed
  ImportTarget(const ImportTarget&) = delete;
  ImportTarget& operator=(const ImportTarget&) = delete;

  // Opens the file for writing, creating it when it is missing. False with the reason in
  // *error ("TRANSACT.DAT: ACCESS DENIED (...)").
  bool open(std::string* error);
  // Starts the bulk work that holds every row. False with the file error left (file_error()).
  bool begin();
  // Commits the bulk work; true when it is durable, after which nothing is undone. False with
  // the file error left; the import is undone when the target goes.
  bool commit();

 private:
  struct Undo;
  std::shared_ptr<Undo> undo_;
  runtime::WorkName name_;
};

}  // namespace tool
