// The print service the reports write through. It sends bytes unchanged to the printer of the
// platform, one report a job (begin, writes, end), and answers every failure of the printer with
// the device-error box: Retry repeats the same operation with the same bytes, Abort ends the
// program (the box never returns then), Ignore goes on as if the operation had succeeded and
// leaves the print error code set. So no byte is dropped without the user having chosen it.
//
// The box is reached through a replaceable handler, the device-error box of the runtime unless
// a caller installs another (tests script Retry, Ignore and Abort with one). With no handler
// (nullptr) a failed operation leaves the error code set and answers false, and the caller ends
// that one print operation.
#pragma once

#include <string>
#include <string_view>

#include "runtime/boxes.h"

namespace runtime {

// Error code of a print operation the printer refused; its text is the printer's cause.
inline constexpr int kPrintError = 90;

// Asks the user what to do about a failed device operation (the shape of device_error).
using DeviceErrorHandler = DeviceAction (*)(std::string_view device, std::string_view cause,
                                            bool can_ignore);

// Installs the handler that every printer failure is shown through; nullptr removes it.
void set_device_error_handler(DeviceErrorHandler handler);

// Begins a print job. A job already begun is kept (answers true). Answers false only when the
// printer refused and there is no handler; the error code then holds the cause.
bool print_begin();

// Writes the bytes unchanged, beginning a job first when none is open. Answers true when the
// printer took them or the user chose Ignore (the error code then stays set); false when the
// printer refused and there is no handler, in which case nothing was written.
bool print(std::string_view bytes);

// Ends the job; nothing to do without one. Answers as print does.
bool print_end();

// Names the next job that begins (a printer that shows its jobs shows the name).
void print_title(std::string_view title);

// The error code of the last print operation (0 when it succeeded) and its text ("" for 0).
int print_errorcode();
const std::string& print_error();

// Forgets the job and the error code without telling the printer: tests build a fresh program
// state with it after a run that was ended from inside.
void print_reset();

}  // namespace runtime
