// Output files that appear whole or not at all, and devices and FIFOs written into as they are.
#include "tool/common/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "runtime/core/program.h"

namespace tool {
namespace {

// The block a file on the disk is written in (two of them: one written, one gathered).
constexpr size_t kBlock = size_t{1} << 19;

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

// The file a path leads to, its links followed (a relative link counts from the link's own
// directory); the path itself when it is no link.
std::string through_links(const std::string& path) {
  std::string file = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
    const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
    if (n <= 0) break;
    target.resize(static_cast<size_t>(n));
    const size_t slash = file.find_last_of('/');
    file = target[0] == '/' || slash == std::string::npos ? target
                                                          : file.substr(0, slash + 1) + target;
  }
  return file;
}

// The mode a new file gets: what the umask leaves of rw-rw-rw-.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string cause(int err) { return std::strerror(err); }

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
  target_ = through_links(path_);
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error_ = path_ + ": is a directory";
      return false;
    }
    if (!S_ISREG(st.st_mode)) return open_directly();
  } else if (errno != ENOENT) {
    error_ = path_ + ": cannot be written (" + cause(errno) + ")";
    return false;
  }
  return open_temporary();
}

// A device or a FIFO: opened without waiting (a FIFO nobody reads would block the open for
// ever), then written as usual.
bool Output::open_directly() {
  const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    error_ = err == ENXIO ? path_ +
                                ": nothing reads from it, so nothing was written (start the "
                                "reader first)"
                          : path_ + ": cannot be written (" + cause(err) + ")";
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = path_ + ": cannot be written (" + cause(errno) + ")";
    ::close(fd);
    return false;
  }
  direct_ = true;
  return true;
}

// A regular file, new or not: the bytes go to a temporary file beside it, with the mode (and,
// where the tool may, the owner) of the file it is to replace, or the mode a new file gets.
bool Output::open_temporary() {
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  std::string pattern = target_ + ".tmp-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error_ = path_ + ": cannot be written (" + cause(errno) + ")";
    return false;
  }
  temporary_ = pattern;
  watch(temporary_);
  if (exists) {
    // Only root may give a file away: for anyone else the file becomes the writer's own.
    [[maybe_unused]] const int owner_kept = ::fchown(fd, st.st_uid, st.st_gid);
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    ::fchmod(fd, new_file_mode());
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error_ = path_ + ": cannot be written (" + cause(errno) + ")";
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
  // Standard output, devices and FIFOs get the bytes as they come (a reader may be waiting).
  if (to_stdout_ || direct_) return write_through(bytes);
  if (pending_.size() + bytes.size() > kBlock && !flush_pending()) return false;
  if (bytes.size() >= kBlock) {
    // Written here, after every block before it.
    wait_for_writer(false);
    return !failed_ && write_through(bytes);
  }
  if (pending_.capacity() < kBlock) pending_.reserve(kBlock);
  pending_.append(bytes);
  return true;
}

bool Output::flush_pending() {
  if (pending_.empty()) return !failed_;
  if (!writer_.joinable()) writer_ = std::thread([this] { write_blocks(); });
  int err = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !block_waiting_; });
    err = write_errno_;
    if (err == 0) {
      block_.swap(pending_);
      block_waiting_ = true;
    }
  }
  changed_.notify_all();
  pending_.clear();  // the block written before, its room kept for the next one
  if (err != 0) note_failure(err);
  return !failed_;
}

void Output::write_blocks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return block_waiting_ || stopping_; });
    if (!block_waiting_) return;
    lock.unlock();
    // The writer alone uses the file while it runs.
    int err = 0;
    if (std::fwrite(block_.data(), 1, block_.size(), file_) != block_.size() ||
        std::fflush(file_) != 0) {
      err = errno != 0 ? errno : EIO;
    } else {
      // The disk starts on the block at once, while the next one is made, so that the forcing
      // to the disk at the end waits for little more than the last block. A hint only.
      const auto size = static_cast<off_t>(block_.size());
      const off_t end = ::lseek(::fileno(file_), 0, SEEK_CUR);
      if (end >= size) ::sync_file_range(::fileno(file_), end - size, size, SYNC_FILE_RANGE_WRITE);
    }
    lock.lock();
    if (err != 0 && write_errno_ == 0) write_errno_ = err;
    block_.clear();
    block_waiting_ = false;
    changed_.notify_all();
  }
}

void Output::wait_for_writer(bool stop) {
  if (!writer_.joinable()) return;
  int err = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !block_waiting_; });
    err = write_errno_;
    stopping_ = stop;
  }
  if (stop) {
    changed_.notify_all();
    writer_.join();
    stopping_ = false;
  }
  if (err != 0) note_failure(err);
}

void Output::note_failure(int err) {
  if (failed_) return;
  failed_ = true;
  error_ = path_ + ": write failed (" + cause(err) + ")";
}

bool Output::write_through(std::string_view bytes) {
  if (failed_) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    error_ = (to_stdout_ ? std::string("standard output") : path_) + ": write failed (" +
             cause(errno) + ")";
    return false;
  }
  return true;
}

// Flushes and closes the file (a file on the disk forced to it first). False with the cause.
bool Output::close_file() {
  bool ok = pending_.empty() || flush_pending();
  wait_for_writer(true);
  ok = ok && !failed_;
  if (ok && (std::fflush(file_) != 0 || (!direct_ && ::fsync(::fileno(file_)) != 0))) {
    ok = false;
    error_ = path_ + ": write failed (" + cause(errno) + ")";
  }
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    error_ = path_ + ": write failed (" + cause(errno) + ")";
  }
  file_ = nullptr;
  return ok;
}

bool Output::commit() {
  if (file_ == nullptr) return false;
  if (to_stdout_) {
    if (std::fflush(file_) != 0 && !failed_) {
      failed_ = true;
      error_ = std::string("standard output: write failed (") + cause(errno) + ")";
    }
    return !failed_;
  }
  bool ok = close_file();
  if (direct_) return ok;
  if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ok = false;
    error_ = path_ + ": cannot be written (" + cause(errno) + ")";
  }
  if (!ok) {
    discard();
    return false;
  }
  temporary_.clear();
  unwatch();
  sync_directory_of(target_);
  return true;
}

void Output::discard() {
  pending_.clear();
  wait_for_writer(true);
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
