// Non-blocking writes with a patience, the retry memory, a command's first error line and the
// reaping of commands left to end on their own.
#include "runtime/print/internal/nonblocking_io.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace runtime::internal {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A device that says it can take bytes and then refuses them (one that cannot be polled) is
// tried again after this pause, so that waiting for it costs no processor time.
constexpr milliseconds kRefusedPause(10);
// The longest single wait, so that a command's error output is read while a device waits.
constexpr milliseconds kLongestPoll(100);

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\f\v") == std::string::npos; }

}  // namespace

// ---- ErrorLine -----------------------------------------------------------------------------

void ErrorLine::attach(int fd) {
  close();
  first_.clear();
  complete_ = false;
  fd_ = fd;
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

void ErrorLine::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void ErrorLine::drain() {
  char buf[4096];
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) close();  // at its end
      return;
    }
    for (ssize_t i = 0; i < n && !complete_; ++i) {
      const char c = buf[i];
      if (c == '\n') {
        if (blank(first_)) {
          first_.clear();  // a blank line before the message: not the one to show
        } else {
          complete_ = true;
        }
      } else {
        first_.push_back(c);
        if (first_.size() < kLongest) continue;
        if (blank(first_)) {
          first_.clear();
        } else {
          complete_ = true;
        }
      }
    }
  }
}

std::string ErrorLine::line() const {
  std::string out = first_.substr(0, kLongest);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = ' ';
  }
  const size_t begin = out.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  out.erase(0, begin);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// ---- push ----------------------------------------------------------------------------------

Pushed push(int fd, std::string_view bytes, milliseconds patience, ErrorLine* errors) {
  Pushed result;
  SteadyClock::time_point deadline = SteadyClock::now() + patience;
  bool said_ready = false;  // the last wait ended with the descriptor claiming room
  while (result.done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + result.done, bytes.size() - result.done);
    if (n > 0) {
      result.done += static_cast<size_t>(n);
      deadline = SteadyClock::now() + patience;
      said_ready = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      result.error = n < 0 ? errno : ENOSPC;  // 0 bytes taken without a reason: no room
      return result;
    }
    if (said_ready) std::this_thread::sleep_for(kRefusedPause);
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) {
      result.error = ETIMEDOUT;
      return result;
    }
    struct pollfd fds[2] = {{fd, POLLOUT, 0}, {errors != nullptr ? errors->fd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(std::min(left, kLongestPoll).count()));
    if (ready > 0 && fds[1].revents != 0) errors->drain();
    said_ready = ready > 0 && fds[0].revents != 0;  // room, or an error the next write reports
  }
  return result;
}

// ---- RetryTail -----------------------------------------------------------------------------

size_t RetryTail::sent_of(std::string_view bytes) const {
  return sent_ > 0 && bytes == bytes_ ? sent_ : 0;
}

void RetryTail::refused(std::string_view bytes, size_t sent) {
  if (sent == 0) {
    clear();
    return;
  }
  bytes_.assign(bytes);
  sent_ = sent;
}

void RetryTail::clear() {
  bytes_.clear();
  sent_ = 0;
}

// ---- reaping -------------------------------------------------------------------------------

void reap_in_background(pid_t pid) {
  if (pid <= 0) return;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace runtime::internal
