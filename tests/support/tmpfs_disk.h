// A small disk of its own for one test: a tmpfs mounted on a fresh directory, which the test
// fills so that no byte more fits. Tests run as root; where mounting is not allowed (a container
// without the right) mounted() is false and the test skips. However the test ends, the mount is
// taken down and the directory removed. Header-only, so that the end-to-end tests use it too.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

class TmpfsDisk {
 public:
  explicit TmpfsDisk(int kib = 1024) {
    char pattern[] = "/tmp/vnx-tmpfs-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      why_not_ = std::strerror(errno);
      return;
    }
    path_ = pattern;
    const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why_not_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~TmpfsDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  TmpfsDisk(const TmpfsDisk&) = delete;
  TmpfsDisk& operator=(const TmpfsDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return path_; }

  // Fills the disk with the file FILL until not one byte more fits. False when a write failed
  // otherwise than by the disk being full.
  bool fill() const {
    const std::string fill = path_ + "/FILL";
    const int fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    static const char kBlock[4096] = {};
    int error = 0;
    for (size_t size = sizeof kBlock; size > 0;) {
      const ssize_t n = ::write(fd, kBlock, size);
      if (n >= 0) continue;
      error = errno;
      if (error != ENOSPC) break;
      size /= 2;  // the last pages: down to a single byte
    }
    ::close(fd);
    return error == ENOSPC;
  }

 private:
  std::string path_;
  std::string why_not_;
  bool mounted_ = false;
};

}  // namespace testing_support
