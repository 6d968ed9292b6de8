// The command printer: one run of the command a job, fed through a non-blocking pipe, its
// error output read for the device-error box, and never a wait longer than the patience.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/print/destinations.h"

extern char** environ;

namespace runtime {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a command that stopped reading is given to end by itself (its exit status tells why
// it stopped) before it is ended.
constexpr milliseconds kStoppedReadingWait(1000);
// After SIGTERM: how long to wait for the end before it is left to the reaper.
constexpr milliseconds kTerminatedWait(200);

// Starts /bin/sh -c command with its input from in_fd, its output to /dev/null and its error
// output into err_fd; 0 or the error of posix_spawn.
int spawn_shell(const std::string& command, int in_fd, int err_fd, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  const int rc = posix_spawn(pid, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

void set_non_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

CommandPrinter::CommandPrinter(std::string command, milliseconds patience)
    : command_(std::move(command)), patience_(patience) {
  // A command that stops reading must make write() fail with EPIPE, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
}

CommandPrinter::~CommandPrinter() { cancel_job(); }

bool CommandPrinter::begin_job(std::string* cause) {
  waited_in_vain_ = false;
  if (fd_ >= 0) return true;   // already running: a retried begin
  if (pid_ > 0) cancel_job();  // the last job's command, which had not ended: left to end
  failure_.clear();
  failure_reported_ = false;
  tail_.clear();
  int in[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    *cause = printer_cause(errno);
    return false;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    *cause = printer_cause(errno);
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  pid_t pid = -1;
  const int rc = spawn_shell(command_, in[0], err[1], &pid);
  ::close(in[0]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(err[0]);
    *cause = "COMMAND DID NOT START: " + printer_cause(rc);
    return false;
  }
  pid_ = pid;
  fd_ = in[1];
  set_non_blocking(fd_);
  errors_.attach(err[0]);
  return true;
}

void CommandPrinter::close_input() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool CommandPrinter::wait_for_end(milliseconds wait, int* status) {
  *status = 0;
  const SteadyClock::time_point deadline = SteadyClock::now() + wait;
  for (;;) {
    const pid_t r = ::waitpid(pid_, status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) {
      if (r < 0) *status = 0;  // already reaped elsewhere: nothing to say against it
      pid_ = -1;
      errors_.drain();  // what it wrote before it ended
      return true;
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    // Sleeping in poll on its error output reads that output while the command runs.
    struct pollfd fd = {errors_.fd(), POLLIN, 0};
    const int slept = static_cast<int>(std::min(left, milliseconds(10)).count());
    if (::poll(&fd, 1, slept) > 0) errors_.drain();
  }
}

std::string CommandPrinter::with_error_line(std::string cause) const {
  const std::string line = errors_.line();
  if (!line.empty()) cause += ": " + line;
  return cause;
}

std::string CommandPrinter::cause_of(int status, bool stopped_reading) const {
  std::string cause;
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == 0) {
      if (!stopped_reading) return "";
      cause = "COMMAND ENDED EARLY";
    } else if (code == 127) {
      cause = "COMMAND NOT FOUND";
    } else if (code == 126) {
      cause = "COMMAND NOT EXECUTABLE";
    } else {
      cause = "COMMAND FAILED (EXIT " + std::to_string(code) + ")";
    }
  } else if (WIFSIGNALED(status)) {
    cause = stopped_reading && WTERMSIG(status) == SIGTERM
                ? "COMMAND ENDED EARLY"
                : "COMMAND KILLED (SIGNAL " + std::to_string(WTERMSIG(status)) + ")";
  } else {
    cause = "COMMAND FAILED";
  }
  return with_error_line(std::move(cause));
}

std::string CommandPrinter::stopped_reading() {
  int status = 0;
  if (wait_for_end(std::min(patience_, kStoppedReadingWait), &status)) {
    return cause_of(status, true);
  }
  // It closed its input and goes on: end it, and leave it to the reaper should it linger.
  ::kill(pid_, SIGTERM);
  if (!wait_for_end(kTerminatedWait, &status)) {
    internal::reap_in_background(pid_);
    pid_ = -1;
  }
  return with_error_line("COMMAND ENDED EARLY");
}

bool CommandPrinter::write(std::string_view bytes, std::string* cause) {
  waited_in_vain_ = false;
  if (!failure_.empty()) {
    failure_reported_ = true;
    *cause = failure_;
    return false;
  }
  if (fd_ < 0) {
    *cause = internal::kNotStarted;
    return false;
  }
  const size_t sent = tail_.sent_of(bytes);
  const internal::Pushed pushed = internal::push(fd_, bytes.substr(sent), patience_, &errors_);
  if (pushed.error == 0) {
    tail_.clear();
    return true;
  }
  tail_.refused(bytes, sent + pushed.done);
  if (pushed.error == ETIMEDOUT) {
    *cause = with_error_line(printer_cause(ETIMEDOUT));  // the job goes on should it retry
    waited_in_vain_ = true;
    return false;
  }
  close_input();
  failure_ = pushed.error == EPIPE ? stopped_reading() : printer_cause(pushed.error);
  failure_reported_ = true;
  *cause = failure_;
  return false;
}

bool CommandPrinter::end_job(std::string* cause) {
  waited_in_vain_ = false;
  close_input();
  if (pid_ > 0) {
    int status = 0;
    if (!wait_for_end(patience_, &status)) {
      *cause = with_error_line("COMMAND DID NOT END");
      waited_in_vain_ = true;
      return false;
    }
    std::string exit_cause = cause_of(status, false);
    if (failure_.empty()) failure_ = std::move(exit_cause);
  }
  const bool unreported = !failure_.empty() && !failure_reported_;
  if (unreported) *cause = failure_;
  failure_.clear();
  failure_reported_ = false;
  tail_.clear();
  errors_.close();
  return !unreported;
}

void CommandPrinter::cancel_job() {
  close_input();
  if (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) internal::reap_in_background(pid_);
    pid_ = -1;
  }
  failure_.clear();
  failure_reported_ = false;
  tail_.clear();
  errors_.close();
}

std::string CommandPrinter::device_name() const { return "PRINTER |" + command_; }

}  // namespace runtime
