// Where the data tool writes a file: standard output, or a named file that appears only whole.
// The bytes go to a temporary file beside the target, which takes the target's name only when
// everything was written and forced to the disk; on any failure, or when the work is given up
// (an error, Ctrl-C), the temporary file is removed and the target stays as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tool {

class Output {
 public:
  // path "" or "-": the standard output stream given (not closed).
  Output(std::string path, std::FILE* standard);
  ~Output();  // without commit(): the temporary file is removed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Creates the temporary file; false with the cause in error() when it cannot be made.
  bool open();
  // Writes the bytes; false (and every later write false) once a write has failed.
  bool write(std::string_view bytes);
  // Flushes, forces the bytes to the disk and renames the file to its target; false with the
  // cause in error() on any failure (the target is then untouched).
  bool commit();
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  void discard();
  std::string path_;
  std::string temporary_;
  std::FILE* standard_;
  std::FILE* file_ = nullptr;
  bool to_stdout_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace tool
