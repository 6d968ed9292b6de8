// Starting a program detached: a first child starts the program's own process and ends at once
// (so that nothing is left for this program to reap), the program's process leaves the terminal's
// session and runs the program; whether the program could be run comes back through a pipe that
// closes by itself when it does.
#include "runtime/core/start_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace runtime {

bool start_program(const std::string& program, const std::string& argument, std::string* why) {
  // Everything the children need is made before they are: between a fork and an exec only
  // calls of the system may be made (another thread may hold the allocator's lock).
  std::string name = program;
  std::string arg = argument;
  char* argv[] = {name.data(), arg.data(), nullptr};
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  const pid_t first = ::fork();
  if (first < 0) {
    *why = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (first == 0) {
    ::close(report[0]);
    const pid_t runner = ::fork();
    if (runner != 0) ::_exit(runner < 0 ? 1 : 0);
    ::setsid();
    const int nowhere = ::open("/dev/null", O_RDWR);
    if (nowhere >= 0) {
      ::dup2(nowhere, 0);
      ::dup2(nowhere, 1);
      ::dup2(nowhere, 2);
      if (nowhere > 2) ::close(nowhere);
    }
    ::execvp(argv[0], argv);
    const int err = errno;
    [[maybe_unused]] const ssize_t n = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t got;
  while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof err)) {
    *why = std::strerror(err);
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = "the program could not be started";
    return false;
  }
  return true;
}

}  // namespace runtime
