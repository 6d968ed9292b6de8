// The causes of printer failures, the choice of printer for a destination, and the file and
// device printer.
#include "runtime/print/destinations.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/print/view_printer.h"

namespace runtime {
namespace {

std::string upper(const char* text) {
  std::string s = text;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Writes all of `bytes` to fd; returns the number written and sets *error (0: all went out,
// or the device took no more without saying why).
size_t write_all(int fd, std::string_view bytes, int* error) {
  size_t done = 0;
  *error = 0;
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
    case ETIMEDOUT:
      return "PRINTER NOT TAKING DATA";
    default:
      return upper(std::strerror(error_number));
  }
}

std::unique_ptr<Printer> make_printer(const std::string& destination, const std::string& second) {
  if (destination == kViewDestination) {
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
  return std::make_unique<FilePrinter>(ec ? destination : path, !device, kPrinterPatience,
                                       destination);
}

// ---- FilePrinter ---------------------------------------------------------------------------

FilePrinter::FilePrinter(std::string path, bool create, std::chrono::milliseconds patience,
                         std::string named)
    : path_(std::move(path)), named_(std::move(named)), create_(create), patience_(patience) {}

FilePrinter::~FilePrinter() {
  if (fd_ < 0) return;
  std::string ignored;
  write_batch(&ignored);  // what a job left after an ignored failure: a last try
  ::close(fd_);
}

bool FilePrinter::begin_job(std::string* cause) {
  waited_in_vain_ = false;
  if (fd_ >= 0) return true;  // already open: a retried begin
  // Without O_NONBLOCK a FIFO that no program reads, or a device that is not ready, would keep
  // the open waiting; with it, writes that the device cannot take now wait in push().
  const int flags =
      O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create_ ? O_CREAT : 0);
  int fd;
  do {
    fd = ::open(path_.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *cause = printer_cause(errno);
    return false;
  }
  struct stat st {};
  regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  fd_ = fd;
  tail_.clear();
  return true;
}

bool FilePrinter::write(std::string_view bytes, std::string* cause) {
  waited_in_vain_ = false;
  if (fd_ < 0) {
    *cause = internal::kNotStarted;
    return false;
  }
  if (regular_) {
    const size_t gathered = batch_.size();
    batch_.append(bytes);
    if (batch_.size() < kBatchBytes || write_batch(cause)) return true;
    batch_.resize(gathered);
    return false;
  }
  const size_t sent = tail_.sent_of(bytes);
  const internal::Pushed pushed = internal::push(fd_, bytes.substr(sent), patience_, nullptr);
  waited_in_vain_ = pushed.error == ETIMEDOUT;
  if (pushed.error == 0) {
    tail_.clear();
    return true;
  }
  tail_.refused(bytes, sent + pushed.done);
  *cause = printer_cause(pushed.error);
  return false;
}

bool FilePrinter::write_batch(std::string* cause) {
  if (batch_.empty()) return true;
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
  if (!write_batch(cause)) return false;
  int error = 0;
  if (::fsync(fd_) != 0 && (regular_ || (errno != EINVAL && errno != ENOTSUP && errno != EROFS))) {
    error = errno;
  }
  if (::close(fd_) != 0 && error == 0 && errno != EINTR) error = errno;
  fd_ = -1;
  if (error == 0) return true;
  *cause = printer_cause(error);
  return false;
}

void FilePrinter::cancel_job() {
  if (fd_ < 0) return;
  std::string ignored;
  if (!write_batch(&ignored)) batch_.clear();
  ::close(fd_);
  fd_ = -1;
  tail_.clear();
}

std::string FilePrinter::device_name() const { return "PRINTER " + path_; }

}  // namespace runtime
