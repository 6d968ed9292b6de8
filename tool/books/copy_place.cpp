// Where a copy of the books makes its files and how they take their names (copy_place.h,
// unfinished_copy.h). In a directory the names move by rename(2) with RENAME_NOREPLACE, so that
// nothing that appeared meanwhile is ever replaced, and every directory whose entries changed is
// forced to the disk before the marker goes; on a server one transaction renames every file.
#include "tool/books/internal/copy_place.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/pg/pg_store.h"
#include "tool/books/internal/unfinished_copy.h"

namespace tool {
namespace {

// A data file in a directory is its database with its log and the log's index, and while it is
// made, the fresh file the making renames at the end.
constexpr const char* kSuffixes[] = {"",     "-wal",         "-shm",     "-journal",
                                     ".new", ".new-journal", ".new-wal", ".new-shm"};

bool there(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string in(const std::string& dir, const std::string& name) { return dir + "/" + name; }

// Forces the directory's entries to the disk (a hint where it cannot be opened).
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string parent_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes the marker into the directory, forced to the disk. "" or why not.
std::string write_marker(const std::string& dir) {
  const std::string path = in(dir, kUnfinishedMarker);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return path + ": " + std::strerror(errno);
  const size_t size = std::strlen(kUnfinishedMarkerText);
  const bool written =
      ::write(fd, kUnfinishedMarkerText, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!written) return path + ": " + std::strerror(err);
  sync_directory(dir);
  return "";
}

// Removes the files of those names with their logs from the directory; what could not be
// removed is added to *left.
void remove_files(const std::string& dir, const std::vector<std::string>& names,
                  std::string* left) {
  for (const std::string& name : names) {
    for (const char* suffix : kSuffixes) {
      const std::string path = in(dir, name + suffix);
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        *left += (left->empty() ? "" : "; ") + path + ": " + std::strerror(errno);
      }
    }
  }
}

// Gives the path a new name, never over anything there. 0 or the errno.
int rename_new(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
}

std::string file_name_of(const runtime::FileDef& def) {
  return runtime::KeyedFile(def).file_name();
}

}  // namespace

std::string CopyPlace::prepare(const std::vector<std::string>& file_names) {
  if (to_.is_server()) {
    if (std::string why = remove_earlier_copy(file_names); !why.empty()) return why;
    for (const std::string& name : file_names) {
      std::string detail;
      const int exists = runtime::pg::PgStore::exists(to_.text(), name, &detail);
      if (exists < 0) return detail;
      if (exists > 0) return where_ + " holds books already (" + name + ")";
    }
    return "";
  }
  destination_ = to_.text();
  while (destination_.size() > 1 && destination_.back() == '/') destination_.pop_back();
  struct stat st {};
  if (::stat(destination_.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return where_ + ": " + std::strerror(ENOTDIR);
    destination_there_ = true;
    building_ = in(destination_, kUnfinishedSubdirectory);
  } else if (errno == ENOENT) {
    building_ = destination_ + ".unfinished-copy";
  } else {
    return where_ + ": " + std::strerror(errno);
  }
  if (std::string why = remove_earlier_copy(file_names); !why.empty()) return why;
  if (destination_there_) {
    for (const std::string& name : file_names) {
      if (there(in(destination_, name))) return where_ + " holds books already (" + name + ")";
    }
  }
  return make_building_directory();
}

// A copy of an earlier run that was cut short is the copy's own, and goes: its files under their
// names of their own, or the directory it made them in, or those it had moved into the
// destination with the marker there. Anything else under those names is left as it is, refused.
std::string CopyPlace::remove_earlier_copy(const std::vector<std::string>& file_names) {
  std::string left;
  if (to_.is_server()) {
    for (const std::string& name : file_names) {
      std::string detail;
      if (runtime::pg::PgStore::remove_file(to_.text(), unfinished_name(name), &detail) !=
          runtime::store::Status::kOk) {
        return detail;
      }
    }
    return "";
  }
  if (destination_there_ && there(in(destination_, kUnfinishedMarker))) {
    remove_files(destination_, file_names, &left);
    if (left.empty()) ::unlink(in(destination_, kUnfinishedMarker).c_str());
  }
  if (left.empty() && there(building_)) {
    // A copy killed between making its directory and writing the marker into it leaves the
    // directory empty: nothing is in it to lose, and rmdir(2) removes only an empty one.
    if (::rmdir(building_.c_str()) == 0) return "";
    if (!there(in(building_, kUnfinishedMarker))) {
      return building_ + " is in the way, and is no unfinished copy of books";
    }
    remove_files(building_, file_names, &left);
    if (left.empty()) ::unlink(in(building_, kUnfinishedMarker).c_str());
    if (left.empty() && ::rmdir(building_.c_str()) != 0) {
      left = building_ + ": " + std::strerror(errno);
    }
  }
  return left.empty() ? ""
                      : "an unfinished copy of an earlier run cannot be removed (" + left + ")";
}

std::string CopyPlace::make_building_directory() {
  if (::mkdir(building_.c_str(), 0777) != 0) return where_ + ": " + std::strerror(errno);
  made_building_ = true;
  sync_directory(parent_of(building_));
  return write_marker(building_);
}

runtime::KeyedFile& CopyPlace::file(const runtime::FileDef& def) {
  if (to_.is_server()) {
    runtime::FileDef named = def;
    named.name = unfinished_name(file_name_of(def));
    files_.push_back(std::make_unique<runtime::KeyedFile>(named));
    files_.back()->set_location(to_);
  } else {
    files_.push_back(std::make_unique<runtime::KeyedFile>(def));
    files_.back()->set_location(runtime::BooksLocation::directory(building_));
  }
  return *files_.back();
}

std::string CopyPlace::finish() {
  for (auto& f : files_) runtime::close(*f);
  if (to_.is_server()) {
    std::vector<std::pair<std::string, std::string>> names;
    for (auto& f : files_) {
      const std::string name = f->file_name();
      names.emplace_back(name, name.substr(0, name.size() - unfinished_name("").size()));
    }
    std::string detail;
    if (runtime::pg::PgStore::rename_files(to_.text(), names, &detail) !=
        runtime::store::Status::kOk) {
      return detail;
    }
    done_ = true;
    return "";
  }
  if (destination_there_) {
    if (std::string why = move_into_destination(); !why.empty()) return why;
  } else {
    if (const int err = rename_new(building_, destination_); err != 0) {
      return where_ + ": " + std::strerror(err);
    }
    building_ = destination_;
    sync_directory(parent_of(destination_));
  }
  done_ = true;
  ::unlink(in(destination_, kUnfinishedMarker).c_str());
  sync_directory(destination_);
  return "";
}

// Each file moves from the directory it was made in into the destination, the marker lying in
// the destination meanwhile.
std::string CopyPlace::move_into_destination() {
  if (std::string why = write_marker(destination_); !why.empty()) return why;
  marked_destination_ = true;
  for (auto& f : files_) {
    for (const char* suffix : kSuffixes) {
      const std::string name = f->file_name() + suffix;
      if (!there(in(building_, name))) continue;
      if (const int err = rename_new(in(building_, name), in(destination_, name)); err != 0) {
        return in(destination_, name) + ": " + std::strerror(err);
      }
      moved_.push_back(name);
    }
  }
  sync_directory(destination_);
  ::unlink(in(building_, kUnfinishedMarker).c_str());
  ::rmdir(building_.c_str());
  return "";
}

std::string CopyPlace::undo() {
  if (done_) return "";
  done_ = true;
  std::string left;
  std::vector<std::string> names;
  for (auto& f : files_) {
    if (runtime::in_bulk(*f)) runtime::rollback_bulk(*f);
    if (f->is_open()) runtime::close(*f);
    names.push_back(f->file_name());
  }
  if (to_.is_server()) {
    for (const std::string& name : names) {
      std::string detail;
      if (runtime::pg::PgStore::remove_file(to_.text(), name, &detail) !=
          runtime::store::Status::kOk) {
        left += (left.empty() ? "" : "; ") + detail;
      }
    }
    return left;
  }
  for (const std::string& name : moved_) {
    if (::unlink(in(destination_, name).c_str()) != 0 && errno != ENOENT) {
      left += (left.empty() ? "" : "; ") + in(destination_, name) + ": " + std::strerror(errno);
    }
  }
  if (marked_destination_ && left.empty()) ::unlink(in(destination_, kUnfinishedMarker).c_str());
  if (made_building_) {
    remove_files(building_, names, &left);
    ::unlink(in(building_, kUnfinishedMarker).c_str());
    ::rmdir(building_.c_str());  // only when nothing else got in
  }
  return left;
}

}  // namespace tool
