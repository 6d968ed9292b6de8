// The print service the reports write through. It sends bytes unchanged to the printer of the
// platform, one report a job (begin, writes, end), and answers every failure of the printer with
// the device-error box: Retry repeats the same operation with the same bytes, Abort ends the
// program (the box never returns then), Ignore lets the refused operation go as if it had
// succeeded and leaves the print error code set. The box is asked once a job: after an Ignore,
// the rest of the job still goes to the printer, and a later failure of the same job is let go
// without a question; it also stops the job there (nothing more is sent, the printer lets the
// job go with cancel_job), so that a printer that takes no data is not waited for at every
// write. An Ignore of a failure that was itself a wait running out (the printer took nothing
// for its patience) stops the job at once: the user is not kept waiting once more. At the end
// of a job with an Ignore a notice tells the user that the report was not printed whole. So no
// byte is dropped without the user having chosen it.
//
// The box and the notice are reached through replaceable handlers, the runtime's own unless a
// caller installs others (tests script Retry, Ignore and Abort with them). With no box handler
// (nullptr) a failed operation leaves the error code set and answers false, and the caller ends
// that one print operation; with no notice handler the end of such a job tells nobody.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/screen/boxes.h"

namespace runtime {

// Error code of a print operation the printer refused; its text is the printer's cause.
inline constexpr int kPrintError = 90;

// Asks the user what to do about a failed device operation (the shape of device_error).
using DeviceErrorHandler = DeviceAction (*)(std::string_view device, std::string_view cause,
                                            bool can_ignore);

// Tells the user that the job of the device was given up and its report not printed whole (the
// shape of not_printed_whole).
using GivenUpHandler = void (*)(std::string_view device);

// Installs the handler that every printer failure is shown through; nullptr removes it.
void set_device_error_handler(DeviceErrorHandler handler);
// Installs the handler that the end of a given-up job is told through; nullptr removes it.
void set_given_up_handler(GivenUpHandler handler);

// Begins a print job. A job already begun is kept (answers true). Answers false only when the
// printer refused and there is no handler; the error code then holds the cause.
bool print_begin();

// Writes the bytes unchanged, beginning a job first when none is open. Answers true when the
// printer took them, the user chose Ignore, or a failure after an Ignore stopped the job (the
// error code then stays set); false when the printer refused and there is no handler, in which
// case nothing was written.
bool print(std::string_view bytes);

// Ends the job; nothing to do without one. Answers as print does. The end of a job with an
// Ignore shows the notice; a stopped job is let go with the printer's cancel_job.
bool print_end();

// Names the next job that begins (a printer that shows its jobs shows the name).
void print_title(std::string_view title);

// What the last job that ended came to, for a message saying where a report went: the line ends
// (LF bytes) it sent, and whether it went out whole (no failure of it was let go). `ended` is
// false until a job has ended since the program started (or print_reset).
struct JobOutcome {
  bool ended = false;
  bool whole = false;
  int64_t lines = 0;
  int64_t number = 0;  // the jobs ended so far: a caller tells by it whether one ended since
};
JobOutcome last_job();

// The error code of the last print operation (0 when it succeeded) and its text ("" for 0).
int print_errorcode();
const std::string& print_error();

// Forgets the job and the error code without telling the printer: tests build a fresh program
// state with it after a run that was ended from inside.
void print_reset();

}  // namespace runtime
