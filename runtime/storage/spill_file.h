// A temporary file for work that outgrows memory (the sorted runs of an index built from a large
// file): it has no name from the moment it is made (made unnamed, or named and unlinked at
// once), so the system removes it however the program ends, a crash or kill -9 included, and it
// never lies beside the books. It is made in $TMPDIR, else /tmp. It is written by appending and
// read at any offset. A failure (no such directory, a read-only or full disk) is answered as
// false with its cause, never thrown: the caller does the work another way or fails with the
// cause. Not safe from two threads at once, except that reads at an offset may run beside
// appends of other bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace runtime::internal {

class SpillFile {
 public:
  SpillFile() = default;
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Makes the file. False with the cause in why() (the directory named).
  bool create();
  bool is_open() const { return fd_ >= 0; }
  // Appends n bytes. False with the cause when not all of them could be written.
  bool append(const void* bytes, size_t n);
  // Reads n bytes from offset `at` (which lie within what was appended). False with the cause.
  bool read(void* bytes, size_t n, uint64_t at);
  // The bytes appended so far.
  uint64_t size() const { return size_; }
  const std::string& why() const { return why_; }
  // Closes the file; the system takes its space back.
  void close();

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string dir_;
  std::string why_;
};

// The directory temporary files go to: $TMPDIR when it is set and not empty, else /tmp.
std::string spill_directory();

// For tests of a disk that fills: every spill file from now on accepts `bytes` bytes in all and
// then answers each append as a full disk would (ENOSPC); a negative count ends it.
void fail_spill_writes_after(int64_t bytes);

}  // namespace runtime::internal
