// The file, device and command printers.
#include "runtime/printers.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "runtime/view_printer.h"

// Turns a destination string into a printer that appends to a file, writes to a device or pipes
// into a shell command. A job runs begin_job, then the writes, then end_job; a write before the
// job has begun answers kNotStarted. Failures come back as false with a short text in *cause, made
// by printer_cause from system error numbers or by reap from the command's exit status. A file's
// failed batch stays in memory for a retry, while a command's failure sticks until end_job.
extern char** environ;

namespace runtime {
namespace {

constexpr char kNotStarted[] = "PRINTER NOT READY";

std::string upper(const char* text) {
  std::string s = text;
  // std::toupper is undefined for negative values other than EOF, so bytes above 127 must pass
  // through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Writes all of `bytes` to fd; returns the number written and sets *error (0: all went out,
// or the device took no more without saying why).
size_t write_all(int fd, std::string_view bytes, int* error) {
  size_t done = 0;
  *error = 0;
  // One call may take only part of the bytes: if 5000 of 8192 go out, the next round offers the
  // other 3192. A call interrupted by a signal is repeated from the same place.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      *error = n < 0 ? errno : ENOSPC;
      break;
    }
  }
  return done;
}

}  // namespace

std::string printer_cause(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
      return "PERMISSION DENIED";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "DISK FULL";
    case ENOENT:
    case ENOTDIR:
      return "PATH NOT FOUND";
    case EROFS:
      return "WRITE PROTECTED";
    case EISDIR:
      return "IS A DIRECTORY";
    case ENXIO:
    case ENODEV:
      return "DEVICE NOT READY";
    case EBUSY:
      return "DEVICE BUSY";
    case EIO:
      return "WRITE ERROR";
    case EMFILE:
    case ENFILE:
      return "TOO MANY OPEN FILES";
    default:
      return upper(std::strerror(error_number));
  }
}

std::unique_ptr<Printer> make_printer(const std::string& destination, const std::string& second) {
  if (destination == kViewDestination) {
    // The inner call passes no second destination, so the recursion ends after one level.
    return std::make_unique<ViewPrinter>(second.empty() ? nullptr : make_printer(second));
  }
  if (!destination.empty() && destination[0] == '|') {
    return std::make_unique<CommandPrinter>(destination.substr(1));
  }
  const bool device = destination.rfind("/dev/", 0) == 0;
  // A relative file is fixed now against the directory the program was started in, and named in
  // full from then on (the device-error box shows that path).
  std::error_code ec;
  const std::string path = std::filesystem::absolute(destination, ec).string();
  return std::make_unique<FilePrinter>(ec ? destination : path, !device);
}

// ---- FilePrinter ---------------------------------------------------------------------------

FilePrinter::FilePrinter(std::string path, bool create) : path_(std::move(path)), create_(create) {}

FilePrinter::~FilePrinter() {
  if (fd_ < 0) return;
  std::string ignored;
  write_batch(&ignored);  // what a job left after an ignored failure: a last try
  ::close(fd_);
}

bool FilePrinter::begin_job(std::string* cause) {
  if (fd_ >= 0) return true;  // already open: a retried begin
  // O_APPEND puts each write at the current end of the file, O_CLOEXEC keeps the descriptor out of
  // commands started meanwhile, and O_NOCTTY stops a terminal device from becoming the controlling
  // terminal.
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | (create_ ? O_CREAT : 0);
  int fd;
  do {
    fd = ::open(path_.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *cause = printer_cause(errno);
    return false;
  }
  struct stat st {};
  // When fstat fails the target counts as not regular, so its writes go out directly instead of
  // through batch_.
  regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  fd_ = fd;
  return true;
}

bool FilePrinter::write(std::string_view bytes, std::string* cause) {
  if (fd_ < 0) {
    *cause = kNotStarted;
    return false;
  }
  if (regular_) {
    // Marks where this write's bytes start. With 8000 gathered, a write of 300 reaches 8300 and
    // sends the batch; if that fails, the batch shrinks back to 8000 and the caller still owns the
    // 300.
    const size_t gathered = batch_.size();
    batch_.append(bytes);
    if (batch_.size() < kBatchBytes || write_batch(cause)) return true;
    batch_.resize(gathered);
    return false;
  }
  int error = 0;
  const size_t done = write_all(fd_, bytes, &error);
  if (done == bytes.size()) return true;
  *cause = printer_cause(error);
  return false;
}

bool FilePrinter::write_batch(std::string* cause) {
  if (batch_.empty()) return true;
  // Stays -1 when the size is unknown, and then nothing is cut off. Otherwise a file of 10000
  // bytes that took 4096 of a failed batch is cut back to 10000.
  off_t size_before = -1;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) size_before = st.st_size;
  int error = 0;
  const size_t done = write_all(fd_, batch_, &error);
  if (done == batch_.size()) {
    batch_.clear();
    return true;
  }
  // Take back the part that went out, so that the batch goes out once.
  if (done > 0 && size_before >= 0) (void)::ftruncate(fd_, size_before);
  *cause = printer_cause(error);
  return false;
}

bool FilePrinter::end_job(std::string* cause) {
  if (fd_ < 0) return true;
  // Returns before the close, so fd_ and batch_ survive for another end_job.
  if (!write_batch(cause)) return false;
  int error = 0;
  // Many devices cannot sync and answer with one of these three errors, which count only on a
  // regular file.
  if (::fsync(fd_) != 0 && (regular_ || (errno != EINVAL && errno != ENOTSUP && errno != EROFS))) {
    error = errno;
  }
  // An earlier fsync error takes precedence over one from close. fd_ is reset below in either
  // case, so a repeated end_job finds no open job and answers true.
  if (::close(fd_) != 0 && error == 0 && errno != EINTR) error = errno;
  fd_ = -1;
  if (error == 0) return true;
  *cause = printer_cause(error);
  return false;
}

std::string FilePrinter::device_name() const { return "PRINTER " + path_; }

// ---- CommandPrinter ------------------------------------------------------------------------

CommandPrinter::CommandPrinter(std::string command) : command_(std::move(command)) {
  // A command that stops reading must make write() fail with EPIPE, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
}

CommandPrinter::~CommandPrinter() {
  // The input must be closed before the wait, or a command that reads to the end of its input
  // would never finish.
  if (fd_ >= 0) ::close(fd_);
  if (pid_ > 0) reap(false);
}

bool CommandPrinter::begin_job(std::string* cause) {
  if (pid_ > 0) return true;  // already running: a retried begin
  failure_.clear();
  failure_reported_ = false;
  int fds[2];
  // Close-on-exec matters for the write end: a child holding its own copy would never see the end
  // of its input.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *cause = printer_cause(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so the SIGPIPE setting made in the constructor would
  // otherwise reach the command.
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const char* argv[] = {"/bin/sh", "-c", command_.c_str(), nullptr};
  pid_t pid = -1;
  // The result is an error number, not errno. A mistyped command still starts the shell, which
  // then exits with 127, and reap reports that.
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    *cause = "COMMAND DID NOT START: " + printer_cause(rc);
    return false;
  }
  pid_ = pid;
  fd_ = fds[1];
  return true;
}

std::string CommandPrinter::reap(bool stopped_reading) {
  using namespace std::chrono_literals;
  int status = 0;
  pid_t r = 0;
  // Up to 100 checks 10 ms apart give the command about a second before SIGTERM.
  if (stopped_reading) {
    // It closed its input; give it a moment to exit, then end it.
    for (int i = 0; i < 100 && (r = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    if (r == 0) ::kill(pid_, SIGTERM);
  }
  // Zero means the child has not been collected yet. Waiting again after a successful waitpid
  // would fail and lose the status.
  if (r == 0) {
    do {
      r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
  }
  pid_ = -1;
  if (r < 0) return stopped_reading ? "COMMAND ENDED EARLY" : "";
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    // Even exit status 0 is a failure when the command stopped reading, because bytes of the
    // report were left over.
    if (code == 0) return stopped_reading ? "COMMAND ENDED EARLY" : "";
    if (code == 127) return "COMMAND NOT FOUND";
    if (code == 126) return "COMMAND NOT EXECUTABLE";
    return "COMMAND FAILED (EXIT " + std::to_string(code) + ")";
  }
  if (WIFSIGNALED(status)) {
    // This SIGTERM is normally the one sent above, so it is not reported as a kill.
    if (stopped_reading && WTERMSIG(status) == SIGTERM) return "COMMAND ENDED EARLY";
    return "COMMAND KILLED (SIGNAL " + std::to_string(WTERMSIG(status)) + ")";
  }
  return "COMMAND FAILED";
}

bool CommandPrinter::write(std::string_view bytes, std::string* cause) {
  if (!failure_.empty()) {
    failure_reported_ = true;
    *cause = failure_;
    return false;
  }
  if (fd_ < 0) {
    *cause = kNotStarted;
    return false;
  }
  int error = 0;
  if (write_all(fd_, bytes, &error) == bytes.size()) return true;
  ::close(fd_);
  fd_ = -1;
  // EPIPE means the reader is gone, so its exit status gives the better cause. After another error
  // the child is left for end_job to collect.
  failure_ = error == EPIPE ? reap(true) : printer_cause(error);
  if (failure_.empty()) failure_ = "COMMAND ENDED EARLY";
  failure_reported_ = true;
  *cause = failure_;
  return false;
}

bool CommandPrinter::end_job(std::string* cause) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (pid_ > 0) {
    std::string exit_cause = reap(false);
    if (failure_.empty()) failure_ = std::move(exit_cause);
  }
  // A cause already given by write is not given twice: after a write failed with "COMMAND FAILED
  // (EXIT 3)", end_job answers true.
  const bool unreported = !failure_.empty() && !failure_reported_;
  if (unreported) *cause = failure_;
  failure_.clear();
  failure_reported_ = false;
  return !unreported;
}

std::string CommandPrinter::device_name() const { return "PRINTER |" + command_; }

}  // namespace runtime
