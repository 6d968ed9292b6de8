// The real printers behind --printer DEST: a file that each report is appended to (the default,
// PRINTOUT.TXT), a device such as /dev/lp0, or "|command", a program that receives each report
// on its standard input. Bytes go out unchanged. Each report is one job. (The word "view" names
// the report viewer on the screen instead: view_printer.h.)
//
// Causes are the short upper-case texts of the device-error box: "PERMISSION DENIED",
// "DISK FULL", "PATH NOT FOUND", "DEVICE NOT READY", "WRITE ERROR", "COMMAND NOT FOUND",
// "COMMAND FAILED (EXIT 3)", "COMMAND ENDED EARLY", ...
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "runtime/platform.h"

namespace runtime {

// The destination that shows each report in the viewer on the screen (view_printer.h).
inline constexpr char kViewDestination[] = "view";

// The printer for a destination: "view" shows each report on the screen, with `second` as the
// destination its "p" key sends the report to (none when empty); "|command" runs the command, a
// path under /dev/ is a device (opened, never created), anything else is a file (created when
// missing; "./view" is the file named view); a relative file is taken from the working directory
// of this moment.
std::unique_ptr<Printer> make_printer(const std::string& destination,
                                      const std::string& second = "");

// The cause shown for a system error number.
std::string printer_cause(int error_number);

// A file or a device. The file is opened for each job and closed at its end, so that another
// program may read or remove it in between.
class FilePrinter : public Printer {
 public:
  // create: a missing file is created (false for devices).
  FilePrinter(std::string path, bool create);
  ~FilePrinter() override;

  // Opens the file for appending; false with the cause when it cannot be opened.
  bool begin_job(std::string* cause) override;
  // Writes all the bytes; false with the cause when they do not all go out. On a file, the part
  // that did go out is taken back, so a retry does not print it twice.
  //
  // On a regular file the bytes are gathered and go out kBatchBytes at a time, so that a long
  // report costs a few thousand writes, not one a line. A write that makes the batch go out
  // fails when the batch does not: the batch is taken back from the file, the bytes of this
  // write are dropped from it (a retry hands them in again) and those gathered before stay, to
  // go out with the next batch. A device gets every write at once.
  bool write(std::string_view bytes, std::string* cause) override;
  // Writes what is gathered, forces the bytes onto the disk and closes the file; false with the
  // cause when that fails. When the gathered bytes cannot be written the job stays open with
  // them, so that a retry writes them (and a job begun after an ignored failure starts with
  // them, in their place in the file); after they went out the job is over either way.
  bool end_job(std::string* cause) override;
  std::string device_name() const override;

  static constexpr size_t kBatchBytes = 8192;

 private:
  // Writes the gathered bytes; false with the cause (the file as it was before them).
  bool write_batch(std::string* cause);

  std::string path_;
  bool create_;
  int fd_ = -1;
  bool regular_ = false;
  std::string batch_;
};

// "|command": each job is one run of /bin/sh -c command with the job's bytes on its standard
// input; its standard output and error go to /dev/null, so that it cannot write over the screen.
class CommandPrinter : public Printer {
 public:
  explicit CommandPrinter(std::string command);
  ~CommandPrinter() override;

  // Starts the command; false with the cause when it cannot be started.
  bool begin_job(std::string* cause) override;
  // Hands the bytes to the command; false with the cause when the command has stopped reading
  // (it ended early or failed). Every later write of the job fails the same way.
  bool write(std::string_view bytes, std::string* cause) override;
  // Closes the command's input and waits for it to finish; false with the cause when it failed
  // (a non-zero exit status, killed) and no write of the job has reported that already.
  bool end_job(std::string* cause) override;
  std::string device_name() const override;

 private:
  // Waits for the command (at most a moment when `stopped_reading`, then ends it) and returns the
  // cause of its failure, empty when it exited with status 0.
  std::string reap(bool stopped_reading);

  std::string command_;
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string failure_;
  bool failure_reported_ = false;
};

}  // namespace runtime
