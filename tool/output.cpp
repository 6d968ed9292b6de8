// Output files that appear whole or not at all.
#include "tool/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "runtime/program.h"

namespace tool {
namespace {

// The temporary file being written, removed when the run is interrupted. One at a time.
char g_temporary[4096];

extern "C" void remove_temporary_and_leave(int signal_number) {
  if (g_temporary[0] != '\0') ::unlink(g_temporary);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

bool g_end_work_registered = false;

void remove_temporary() {
  g_end_work_registered = false;
  if (g_temporary[0] != '\0') ::unlink(g_temporary);
  g_temporary[0] = '\0';
}

void watch(const std::string& path) {
  std::strncpy(g_temporary, path.c_str(), sizeof g_temporary - 1);
  // A file failure deep in the keyed files ends the program without unwinding: its end work
  // removes the temporary file too.
  if (!g_end_work_registered) {
    g_end_work_registered = true;
    runtime::at_end(&remove_temporary);
  }
  std::signal(SIGINT, remove_temporary_and_leave);
  std::signal(SIGTERM, remove_temporary_and_leave);
  std::signal(SIGHUP, remove_temporary_and_leave);
}

void unwatch() { g_temporary[0] = '\0'; }

}  // namespace

Output::Output(std::string path, std::FILE* standard)
    : path_(std::move(path)), standard_(standard) {
  to_stdout_ = path_.empty() || path_ == "-";
}

Output::~Output() {
  if (!to_stdout_) discard();
}

bool Output::open() {
  if (to_stdout_) {
    file_ = standard_;
    return true;
  }
  std::string pattern = path_ + ".tmp-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error_ = path_ + ": cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  ::fchmod(fd, 0644);
  temporary_ = pattern;
  watch(temporary_);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = path_ + ": cannot be written (" + std::strerror(errno) + ")";
    ::close(fd);
    discard();
    return false;
  }
  static thread_local char big[1 << 16];
  std::setvbuf(file_, big, _IOFBF, sizeof big);
  return true;
}

bool Output::write(std::string_view bytes) {
  if (failed_ || file_ == nullptr) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    error_ = (to_stdout_ ? std::string("standard output") : path_) + ": write failed (" +
             std::strerror(errno) + ")";
    return false;
  }
  return true;
}

namespace {

// Makes the rename of a finished file last: the directory entry reaches the disk too, so an
// output reported as written is still there after a power loss. Best effort: a directory that
// cannot be opened for syncing leaves the file written, as it is on most file systems anyway.
void sync_directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool Output::commit() {
  if (file_ == nullptr) return false;
  if (to_stdout_) {
    if (std::fflush(file_) != 0 && !failed_) {
      failed_ = true;
      error_ = std::string("standard output: write failed (") + std::strerror(errno) + ")";
    }
    return !failed_;
  }
  bool ok = !failed_;
  if (ok && (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)) {
    ok = false;
    error_ = path_ + ": write failed (" + std::strerror(errno) + ")";
  }
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    error_ = path_ + ": write failed (" + std::strerror(errno) + ")";
  }
  file_ = nullptr;
  if (ok && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    ok = false;
    error_ = path_ + ": cannot be written (" + std::strerror(errno) + ")";
  }
  if (!ok) {
    discard();
    return false;
  }
  temporary_.clear();
  unwatch();
  sync_directory_of(path_);
  return true;
}

void Output::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  unwatch();
}

}  // namespace tool
