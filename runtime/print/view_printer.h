// The printer behind "--printer view": nothing goes to paper. Each report is kept in a spool
// while it prints, and when its job ends it is shown in the report viewer over the screen it was
// printed from; the job is over when the user closes the viewer. With a second printer (a file,
// a device or "|command", any printer of destinations.h), "p" in the viewer sends the same bytes
// there as one job of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/platform.h"
#include "runtime/print/report_spool.h"

namespace runtime {

class ViewPrinter : public Printer {
 public:
  // second: where "p" sends the report; null when there is none.
  explicit ViewPrinter(std::unique_ptr<Printer> second = nullptr);

  // The title the viewer shows for the next job.
  void set_job_title(std::string_view title) override;
  // Starts a spool for the job; false with the cause when no temporary file can be made.
  bool begin_job(std::string* cause) override;
  // Keeps the bytes; false with the cause when they cannot be kept (the temporary disk is
  // full), none of them being kept then.
  bool write(std::string_view bytes, std::string* cause) override;
  // Shows the job's bytes in the viewer and returns when the user has closed it; then the
  // spool is gone. Never fails: bytes the disk did not take are still shown from memory. A job
  // the user gave up (cancel_job) is shown the same way as far as it was kept, as paper would
  // have it; the notice that it was not printed whole follows.
  bool end_job(std::string* cause) override;
  std::string device_name() const override { return "PRINTER VIEW"; }

 private:
  // Sends the spool to the second printer as one job and answers the line the viewer shows.
  // A failure comes up in the device-error box, once a copy as for every job: Retry repeats the
  // operation, Abort ends the program, Ignore lets it go and the rest of the copy still goes
  // out; a failure after that stops the copy (the printer cancels the job). The line then says
  // that the copy was not printed whole.
  std::string send_copy();

  std::unique_ptr<Printer> second_;
  ReportSpool spool_;
  std::string next_title_;
  std::string title_;
  bool in_job_ = false;
};

}  // namespace runtime
