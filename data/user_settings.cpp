// Finding, reading and writing the user's settings file.
#include "data/user_settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>

namespace data {
namespace {

constexpr char kFolder[] = "vnx-expense";
constexpr char kFileName[] = "settings";

std::string_view trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The name and value of a setting line; false for a comment or a blank line.
bool setting_of(std::string_view line, std::string* name, std::string* value) {
  const std::string_view t = trimmed(line);
  if (t.empty() || t.front() == '#') return false;
  const size_t gap = t.find_first_of(" \t");
  *name = std::string(t.substr(0, gap));
  *value = gap == std::string_view::npos ? "" : std::string(trimmed(t.substr(gap)));
  return true;
}

std::string failure(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// The file's lines into *lines: "" or why it could not be read (a file that is not there has
// none). It is opened without waiting, so that a FIFO in its place is named, never waited on.
std::string read_lines(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? "" : failure(path, errno);
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = failure(path, errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = failure(path, EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    why = path + ": not a regular file";
  }
  std::string text;
  char chunk[4096];
  while (why.empty()) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = failure(path, errno);
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!why.empty()) return why;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines->push_back(line);
  return "";
}

// Makes the directory and the ones above it that are missing (for this user alone).
bool make_directories(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  const size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_directories(dir.substr(0, slash))) {
    return false;
  }
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes the text to the file under a temporary name beside it and renames it over the file.
bool replace_file(const std::string& path, const std::string& text) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string temp = dir + "/.settings-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  temp = name.data();
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  ok = ok && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 && ok) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  const int cause = ok ? errno : saved;
  ::unlink(temp.c_str());
  errno = cause;
  return false;
}

}  // namespace

std::string user_settings_path() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0') {
      home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
      home = pw->pw_dir;
    }
    if (home.empty()) return "";
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + kFolder + "/" + kFileName;
}

std::string read_user_settings(const std::string& path, UserSettings* settings) {
  settings->clear();
  std::vector<std::string> lines;
  if (std::string why = read_lines(path, &lines); !why.empty()) return why;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    std::string value;
    if (setting_of(lines[i], &name, &value)) {
      (*settings)[name] = UserSetting{value, static_cast<int>(i + 1)};
    }
  }
  return "";
}

std::string write_user_setting(const std::string& path, const std::string& name,
                               const std::string& value) {
  // A link is followed, so that a settings file kept elsewhere stays where it is.
  std::string target = path;
  if (char real[PATH_MAX]; ::realpath(path.c_str(), real) != nullptr) target = real;
  std::vector<std::string> lines;
  if (std::string why = read_lines(target, &lines); !why.empty()) return why;
  std::ostringstream out;
  bool written = false;
  for (const std::string& line : lines) {
    std::string n;
    std::string v;
    if (setting_of(line, &n, &v) && n == name) {
      if (written) continue;
      out << name << ' ' << value << '\n';
      written = true;
    } else {
      out << line << '\n';
    }
  }
  if (!written) out << name << ' ' << value << '\n';
  const size_t slash = target.find_last_of('/');
  if (slash != std::string::npos && !make_directories(target.substr(0, slash))) {
    return failure(target.substr(0, slash), errno);
  }
  if (!replace_file(target, out.str())) return failure(target, errno);
  return "";
}

}  // namespace data
