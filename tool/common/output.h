// Where the data tool writes a file: standard output, or the path given, whatever is there.
//  - A regular file (new, or one that exists) appears only whole: the bytes go to a temporary
//    file beside it, which takes its name only when everything was written and forced to the
//    disk; on any failure, or when the work is given up (an error, Ctrl-C), the temporary file is
//    removed and the file stays as it was. A file that exists keeps its mode (and, where the
//    tool may, its owner); a new one gets the mode the umask allows, as any program's new file.
//  - A symbolic link is followed: the file it leads to is written as above (made when it is not
//    there), and the link stays a link.
//  - A device or a FIFO is written into directly, never replaced; a FIFO that nobody reads is
//    refused at once rather than waited for.
// A file on the disk is written in blocks by a thread of its own, each block while the next one
// is gathered; a block that fails to be written fails the write after it (or the commit).
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tool {

class Output {
 public:
  // path "" or "-": the standard output stream given (not closed).
  Output(std::string path, std::FILE* standard);
  ~Output();  // without commit(): the temporary file is removed
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Opens the device or FIFO, or creates the temporary file; false with the cause in error()
  // when that cannot be (a directory, a FIFO with no reader, no permission).
  bool open();
  // Writes the bytes; false (and every later write false) once a write has failed.
  bool write(std::string_view bytes);
  // Flushes and, for a file, forces the bytes to the disk and renames the temporary file to its
  // target; false with the cause in error() on any failure (a file is then untouched).
  bool commit();
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  // Hands the bytes gathered for a file on the disk to the writer; false once a write has
  // failed.
  bool flush_pending();
  bool write_through(std::string_view bytes);
  // The writer: writes each block handed to it and starts the disk on it.
  void write_blocks();
  // Waits until the writer holds no block, and takes over its failure; with `stop`, ends it.
  void wait_for_writer(bool stop);
  // Every later write fails, with the cause.
  void note_failure(int err);
  bool open_directly();
  bool open_temporary();
  bool close_file();
  void discard();
  std::string path_;
  std::string target_;  // the path with its links followed
  std::string temporary_;
  std::FILE* standard_;
  std::FILE* file_ = nullptr;
  bool to_stdout_ = false;
  bool direct_ = false;  // a device or a FIFO, written into as it is
  bool failed_ = false;
  std::string error_;
  // A file on the disk is written in large blocks: the bytes of many small writes (a report's
  // lines) are gathered here first.
  std::string pending_;
  // The writer of the blocks and what it shares: the block it writes, whether it has one,
  // whether it is to end, and the errno of its failure (0 while none).
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string block_;
  bool block_waiting_ = false;
  bool stopping_ = false;
  int write_errno_ = 0;
};

}  // namespace tool
