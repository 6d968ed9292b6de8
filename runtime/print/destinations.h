// The real printers behind --printer DEST: a file that each report is appended to (the default,
// PRINTOUT.TXT), a device such as /dev/lp0, or "|command", a program that receives each report
// on its standard input. Bytes go out unchanged. Each report is one job. (The word "view" names
// the report viewer on the screen instead: view_printer.h.)
//
// No printer is waited for longer than its patience (kPrinterPatience): a device or FIFO is
// opened without waiting for it, a write that the printer takes no byte of for that long fails
// with "PRINTER NOT TAKING DATA", and a command that has not ended that long after its job ends
// fails with "COMMAND DID NOT END". The device-error box then asks: Retry waits again, Ignore
// gives the job up (cancel_job), and a command given up is reaped whenever it ends.
//
// Causes are the short upper-case texts of the device-error box: "PERMISSION DENIED",
// "DISK FULL", "PATH NOT FOUND", "DEVICE NOT READY", "WRITE ERROR", "COMMAND NOT FOUND",
// "COMMAND FAILED (EXIT 3)", "COMMAND ENDED EARLY", ... A command's cause is followed by the
// first line it wrote on its standard error, when it wrote one: "COMMAND FAILED (EXIT 1): lp:
// Error - No default destination."
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/platform.h"
#include "runtime/print/internal/nonblocking_io.h"

namespace runtime {

// How long a printer may take to accept a byte, or a command to end after its job.
inline constexpr std::chrono::milliseconds kPrinterPatience{5000};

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
  // create: a missing file is created (false for devices). named: the file as the user named it,
  // for messages ("" : the path).
  FilePrinter(std::string path, bool create, std::chrono::milliseconds patience = kPrinterPatience,
              std::string named = "");
  ~FilePrinter() override;

  // Opens the file for appending, without waiting for a device or FIFO (a FIFO that no program
  // reads fails with DEVICE NOT READY); false with the cause when it cannot be opened.
  bool begin_job(std::string* cause) override;
  // Writes all the bytes; false with the cause when they do not all go out. On a file, the part
  // that did go out is taken back, so a retry does not print it twice.
  //
  // On a regular file the bytes are gathered and go out kBatchBytes at a time, so that a long
  // report costs a few thousand writes, not one a line. A write that makes the batch go out
  // fails when the batch does not: the batch is taken back from the file, the bytes of this
  // write are dropped from it (a retry hands them in again) and those gathered before stay, to
  // go out with the next batch. A device gets every write at once; when it takes no byte for
  // the patience the write fails, and its retry sends only what had not gone out.
  bool write(std::string_view bytes, std::string* cause) override;
  // Writes what is gathered, forces the bytes onto the disk and closes the file; false with the
  // cause when that fails. When the gathered bytes cannot be written the job stays open with
  // them, so that a retry writes them (and a job begun after an ignored failure starts with
  // them, in their place in the file); after they went out the job is over either way.
  bool end_job(std::string* cause) override;
  // Gives the job up: what is gathered gets one last try, then the file is closed.
  void cancel_job() override;
  // True after a write that the device or FIFO took no byte of for the patience.
  bool waited_in_vain() const override { return waited_in_vain_; }
  std::string device_name() const override;
  // The file as the user named it ("PRINTOUT.TXT", "/dev/lp0").
  std::string destination() const override { return named_.empty() ? path_ : named_; }

  static constexpr size_t kBatchBytes = 8192;

 private:
  // Writes the gathered bytes; false with the cause (the file as it was before them).
  bool write_batch(std::string* cause);

  std::string path_;
  std::string named_;
  bool create_;
  std::chrono::milliseconds patience_;
  int fd_ = -1;
  bool regular_ = false;
  bool waited_in_vain_ = false;
  std::string batch_;
  internal::RetryTail tail_;  // of a device's refused write
};

// "|command": each job is one run of /bin/sh -c command with the job's bytes on its standard
// input; its standard output goes to /dev/null and its standard error into a pipe, so that it
// cannot write over the screen and its first error line can be shown. Nothing ever waits for the
// command longer than the patience.
class CommandPrinter : public Printer {
 public:
  explicit CommandPrinter(std::string command,
                          std::chrono::milliseconds patience = kPrinterPatience);
  // Gives up a job still open, never waiting for the command.
  ~CommandPrinter() override;

  // Starts the command; false with the cause when it cannot be started.
  bool begin_job(std::string* cause) override;
  // Hands the bytes to the command; false with the cause when it takes none of them for the
  // patience (a retry waits again and sends only the rest), or when it has stopped reading (it
  // ended early or failed: every later write of the job fails the same way).
  bool write(std::string_view bytes, std::string* cause) override;
  // Closes the command's input and waits for it to end, at most the patience; false with the
  // cause when it has not ended (the job stays open: a retry waits again) or when it failed (a
  // non-zero exit status, killed) and no write of the job has reported that already.
  bool end_job(std::string* cause) override;
  // Gives the job up: the command's input is closed and the command reaped whenever it ends.
  void cancel_job() override;
  // True after a write that the command took no byte of for the patience, or an end that it did
  // not reach within it.
  bool waited_in_vain() const override { return waited_in_vain_; }
  std::string device_name() const override;
  // "|" and the command.
  std::string destination() const override { return "|" + command_; }

 private:
  void close_input();
  // Waits at most `wait` for the command to end, reading its error output meanwhile. True when
  // it ended (its status in *status; 0 when it cannot be known).
  bool wait_for_end(std::chrono::milliseconds wait, int* status);
  // The cause of a command that ended with `status`, empty for exit status 0 unless it stopped
  // reading before its job ended (stopped_reading).
  std::string cause_of(int status, bool stopped_reading) const;
  // The cause followed by the command's first error line, when it wrote one.
  std::string with_error_line(std::string cause) const;
  // The cause of a command that stopped reading: it is given a moment to end, then ended.
  std::string stopped_reading();

  std::string command_;
  std::chrono::milliseconds patience_;
  int fd_ = -1;
  pid_t pid_ = -1;
  internal::ErrorLine errors_;
  internal::RetryTail tail_;
  std::string failure_;
  bool failure_reported_ = false;
  bool waited_in_vain_ = false;
};

}  // namespace runtime
