// Undoing an import that does not commit, on every way out.
#include "tool/import/internal/import_target.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "runtime/core/program.h"
#include "tool/common/data_files.h"

namespace tool {

// What is undone, shared with the program's end work.
struct ImportTarget::Undo {
  runtime::KeyedFile* file;
  std::string created;  // the file this run made, "" when it was there before
  bool done = false;

  void run() {
    if (done) return;
    done = true;
    if (runtime::in_bulk(*file)) runtime::rollback_bulk(*file);
    if (created.empty()) return;
    // The end work may have closed the file already; the error that ended the program stays.
    if (file->is_open()) runtime::close(*file);
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((created + suffix).c_str());
  }
};

ImportTarget::ImportTarget(runtime::KeyedFile& file, runtime::WorkName name)
    : undo_(std::make_shared<Undo>()), name_(std::move(name)) {
  undo_->file = &file;
  runtime::at_end([undo = undo_] { undo->run(); });
}

ImportTarget::~ImportTarget() {
  undo_->run();
  runtime::forget_bulk_name(*undo_->file);
}

bool ImportTarget::open(std::string* error) {
  bool created = false;
  if (!open_file(*undo_->file, Access::kWrite, /*create=*/true, &created, error)) return false;
  // A file this run made in a directory goes again when the import does not commit; on a server
  // the empty file stays (it holds nothing imported).
  if (created && !undo_->file->location().is_server()) {
    // The file the path leads to, found while it is there.
    std::error_code ec;
    const std::filesystem::path made = std::filesystem::canonical(undo_->file->path(), ec);
    undo_->created = ec ? undo_->file->path() : made.string();
  }
  return true;
}

bool ImportTarget::begin() {
  if (!name_.action.empty()) runtime::name_bulk_work(*undo_->file, name_);
  runtime::begin_bulk(*undo_->file);
  return runtime::errorcode() == 0;
}

bool ImportTarget::commit() {
  runtime::commit_bulk(*undo_->file);
  if (runtime::errorcode() != 0) return false;
  undo_->done = true;
  return true;
}

}  // namespace tool
