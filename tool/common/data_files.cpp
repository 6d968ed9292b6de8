// Opening and closing the data files of the commands.
#include "tool/common/data_files.h"

#include "data/archive.h"
#include "data/records.h"

namespace tool {

// Opens the keyed files for the commands and turns the runtime's error state into text. Each step
// leaves its outcome in that shared state, so a message has to be composed before another file
// call replaces it.
std::string file_error() {
  std::string detail = runtime::last_error_detail();
  return runtime::error() + (detail.empty() ? "" : " (" + detail + ")");
}

bool open_file(runtime::KeyedFile& file, Access access, bool create, bool* created,
               std::string* error) {
  if (created != nullptr) *created = false;
  // Closed first, so that a file left open with the other access is opened again with the one
  // asked for.
  if (file.is_open()) runtime::close(file);
  if (access == Access::kRead) {
    runtime::open_read_only(file);
  } else {
    runtime::open(file);
  }
  // Only a missing file is created; other failures, and a failed creation, reach the check below.
  if (runtime::errorcode() == runtime::kFileNotFound && create) {
    runtime::create(file);
    if (runtime::errorcode() == 0 && created != nullptr) *created = true;
  }
  if (runtime::errorcode() != 0) {
    *error = file.file_name() + ": " + file_error();
    // A purge makes the archive: books without one have none to read.
    if (runtime::errorcode() == runtime::kFileNotFound && &file == &data::archive_file()) {
      *error += ": no archive: nothing has been purged";
    }
    return false;
  }
  return true;
}

bool finish_unfinished_move(std::string* error, std::string* finished) {
  const std::string move = data::unfinished_move();
  // An empty name counts as done only when the error code is 0; the finishing call runs only for a
  // named move, and a negative result means failure.
  const bool done =
      runtime::errorcode() == 0 && (move.empty() || data::finish_unfinished_move() >= 0);
  if (!done) {
    *error = move.empty() ? data::moves_file().file_name() + ": " + file_error()
                          : "cannot finish " + move + ": " + file_error();
  }
  *finished = done ? move : "";
  close_books();
  return done;
}

void close_books() {
  runtime::close(ACC::FILE);
  runtime::close(TYP::FILE);
  runtime::close(TRA::FILE);
}

}  // namespace tool
