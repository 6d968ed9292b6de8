// The pieces the real printers share for talking to a device, a FIFO or a command without ever
// waiting for it for ever: writes into a non-blocking descriptor that give up after a time
// without progress, the memory of how much of a refused write went out (so that its retry sends
// only the rest), the first line a command writes on its standard error, and the reaping of a
// command that is left to end on its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

namespace runtime::internal {

// The cause of a write or end without a job begun.
inline constexpr char kNotStarted[] = "PRINTER NOT READY";

// The first line a command writes on its standard error, read from the non-blocking end of a
// pipe. Everything after it is read too and thrown away, so that the command never stops on a
// full pipe.
class ErrorLine {
 public:
  ErrorLine() = default;
  ~ErrorLine() { close(); }
  ErrorLine(const ErrorLine&) = delete;
  ErrorLine& operator=(const ErrorLine&) = delete;

  // Takes the descriptor (made non-blocking here) and forgets an earlier line.
  void attach(int fd);
  void close();
  // -1 once the pipe is closed or at its end.
  int fd() const { return fd_; }
  // Reads what the pipe holds now, never waiting.
  void drain();
  // The first line that is not blank, control characters as blanks, at most kLongest bytes; ""
  // when there is none (yet).
  std::string line() const;

  static constexpr size_t kLongest = 160;

 private:
  int fd_ = -1;
  std::string first_;      // the start of the output, up to the end of its first non-blank line
  bool complete_ = false;  // first_ holds that line whole (or kLongest bytes of it)
};

// The result of push: how many bytes went out, and why not all (0: they all did; ETIMEDOUT:
// the descriptor took nothing for the whole patience; otherwise the system error).
struct Pushed {
  size_t done = 0;
  int error = 0;
};

// Writes the bytes into the non-blocking descriptor, waiting while it takes no more, but never
// longer than `patience` since it last took a byte. While it waits, `errors` (may be null) is
// drained.
Pushed push(int fd, std::string_view bytes, std::chrono::milliseconds patience, ErrorLine* errors);

// What of a refused write had already gone out. The print service's Retry hands in the same
// bytes again; only the rest of them may go out then.
class RetryTail {
 public:
  // How many of the bytes went out before: 0 unless they are those of the refused write.
  size_t sent_of(std::string_view bytes) const;
  // Remembers that `sent` bytes of the refused write went out.
  void refused(std::string_view bytes, size_t sent);
  void clear();

 private:
  std::string bytes_;
  size_t sent_ = 0;
};

// Waits for the child to end, in a thread of its own, so that no program of the user is left
// behind as a zombie and nothing waits for it on the screen.
void reap_in_background(pid_t pid);

}  // namespace runtime::internal
