// The file an import reads: a path, or "-" for standard input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tool/common/common.h"

namespace tool {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();  // closes a file it opened (never standard input)
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the path for reading; "-" is the standard input of io. False with the reason
  // written to err ("x.csv: cannot be read (No such file or directory)").
  bool open(const std::string& path, Io io);

  std::FILE* get() const { return file_; }
  // Its size in bytes when it is a regular file, else 0.
  int64_t size() const { return size_; }
  // The file as messages name it: its path, or "standard input".
  const std::string& name() const { return name_; }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  int64_t size_ = 0;
  std::string name_;
};

}  // namespace tool
