// Opening the file an import reads.
#include "tool/common/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tool {

// Gives an import one stream to read, whether a named file or standard input, and closes it at the
// end only if it was opened here.
InputFile::~InputFile() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

bool InputFile::open(const std::string& path, Io io) {
  if (path == "-") {
    file_ = io.in;
    name_ = "standard input";
  } else {
    name_ = path;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
      std::fprintf(io.err, "expense-tool: %s: cannot be read (%s)\n", path.c_str(),
                   std::strerror(errno));
      return false;
    }
    owned_ = true;
  }
  struct stat st {};
  // A pipe or terminal keeps size 0. The structure starts zeroed, so after a failed fstat neither
  // mode test matches.
  if (::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) size_ = st.st_size;
  // On Linux fopen can open a directory for reading, so it is refused here, before the first read.
  if (S_ISDIR(st.st_mode)) {
    std::fprintf(io.err, "expense-tool: %s: cannot be read (%s)\n", name_.c_str(),
                 std::strerror(EISDIR));
    return false;
  }
  return true;
}

}  // namespace tool
