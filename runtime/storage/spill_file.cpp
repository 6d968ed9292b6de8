// An unnamed temporary file in $TMPDIR, else /tmp.
#include "runtime/storage/spill_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace runtime::internal {
namespace {

// What the spill files may still take before they answer as a full disk, -1 without limit.
std::atomic<int64_t> g_room{-1};

// The error number comes in as an argument, so append can also report a full disk the system never
// signalled by passing ENOSPC.
std::string cause(const std::string& what, const std::string& dir, int error) {
  return what + " a temporary file in " + dir + ": " + std::strerror(error);
}

}  // namespace

std::string spill_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// The count is shared by all spill files of the process and is used up by whichever of them
// appends.
void fail_spill_writes_after(int64_t bytes) { g_room = bytes; }

SpillFile::~SpillFile() { close(); }

bool SpillFile::create() {
  // A file still open is given up first, so calling create again starts over with an empty file.
  close();
  dir_ = spill_directory();
  size_ = 0;
  why_.clear();
#ifdef O_TMPFILE
  // A failure here is not reported: a file system may refuse O_TMPFILE where the named way below
  // still works, and only that second failure reaches why_.
  fd_ = ::open(dir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return true;
#endif
  // Where the system cannot make a file without a name: a name of its own, unlinked at once.
  std::string pattern = dir_ + "/vnx-expense-sort-XXXXXX";
  // mkostemp writes the name it chose into pattern, which is why the unlink below can use it.
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    why_ = cause("cannot make", dir_, errno);
    return false;
  }
  ::unlink(pattern.c_str());
  return true;
}

bool SpillFile::append(const void* bytes, size_t n) {
  if (fd_ < 0) {
    why_ = "no temporary file";
    return false;
  }
  const auto* at = static_cast<const uint8_t*>(bytes);
  // A write may take only part of the bytes, so the rest is tried again. size_ grows with each
  // part, hence after a failure it still counts what was written before it.
  while (n > 0) {
    size_t chunk = n;
    int64_t room = g_room.load();
    if (room >= 0) {
      if (room == 0) {
        why_ = cause("cannot write", dir_, ENOSPC);
        return false;
      }
      // With room for 100 bytes and 250 to append, the first pass writes up to 100; once the room
      // is 0 the next pass fails with ENOSPC.
      chunk = std::min<size_t>(chunk, static_cast<size_t>(room));
    }
    const ssize_t wrote = ::pwrite(fd_, at, chunk, static_cast<off_t>(size_));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      why_ = cause("cannot write", dir_, errno);
      return false;
    }
    // Nothing written without an error counts as a full disk, since trying again could loop
    // forever.
    if (wrote == 0) {
      why_ = cause("cannot write", dir_, ENOSPC);
      return false;
    }
    if (room >= 0) g_room -= wrote;
    at += wrote;
    n -= static_cast<size_t>(wrote);
    size_ += static_cast<uint64_t>(wrote);
  }
  return true;
}

bool SpillFile::read(void* bytes, size_t n, uint64_t at) {
  auto* to = static_cast<uint8_t*>(bytes);
  while (n > 0) {
    const ssize_t got = ::pread(fd_, to, n, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      why_ = cause("cannot read", dir_, errno);
      return false;
    }
    // pread answers 0 at the end of the file, where another try would bring nothing more.
    if (got == 0) {
      why_ = "a temporary file in " + dir_ + " is shorter than what was written to it";
      return false;
    }
    to += got;
    at += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Can be called repeatedly. dir_ and why_ stay, so the cause of an earlier failure can still be
// read.
void SpillFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

}  // namespace runtime::internal
