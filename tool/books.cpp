// Opening and closing the data files of the commands.
#include "tool/books.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "data/records.h"

namespace tool {

// Opens and closes the books' data files and turns the runtime's last error into one line of text.
// That error is shared state, so each outcome is read straight after its call, before another file
// operation can replace it.
std::string file_error() {
  std::string detail = runtime::last_error_detail();
  return runtime::error() + (detail.empty() ? "" : " (" + detail + ")");
}

bool open_file(runtime::KeyedFile& file, Access access, bool create, bool* created,
               std::string* error) {
  if (created != nullptr) *created = false;
  if (file.is_open()) runtime::close(file);
  if (access == Access::kRead) {
    runtime::open_read_only(file);
  } else {
    runtime::open(file);
  }
  if (runtime::errorcode() == runtime::kFileNotFound && create) {
    runtime::create(file);
    if (runtime::errorcode() == 0 && created != nullptr) *created = true;
  }
  if (runtime::errorcode() != 0) {
    *error = file.file_name() + ": " + file_error();
    return false;
  }
  // The tool reads without the memory map the program reads through: mapped pages of a large
  // file would count to the tool's memory, which is to stay flat however large the books are.
  sqlite3_exec(file.database(), "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
  return true;
}

void remove_created(runtime::KeyedFile& file) {
  std::string path = file.path();
  // A file made through a link was made where the link leads: that file goes, the link stays.
  std::error_code ec;
  const std::filesystem::path made = std::filesystem::canonical(path, ec);
  if (!ec) path = made.string();
  runtime::close(file);
  if (path.empty()) return;
  for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
}

void close_books() {
  runtime::close(ACC::FILE);
  runtime::close(TYP::FILE);
  runtime::close(TRA::FILE);
}

}  // namespace tool
