// The print service: jobs and writes on the platform's printer, every refusal answered through
// the device-error handler (Retry, Ignore; Abort never comes back), and the rest of a job after
// Ignore: its failures are let go without another question.
#include "runtime/print/print_job.h"

#include <algorithm>

#include "runtime/core/platform.h"
#include "runtime/screen/boxes.h"

namespace runtime {
namespace {

struct PrintState {
  // Every printer failure is shown in the device-error box unless a caller installs another.
  DeviceErrorHandler handler = &device_error;
  GivenUpHandler given_up_handler = &not_printed_whole;
  bool job_open = false;
  // The user chose Ignore in this job: the refused bytes are lost, the rest still goes out, and
  // a later failure of the job is let go without asking again.
  bool ignoring = false;
  // A failure after Ignore: the printer is still refusing, so nothing more of this job is sent
  // (a printer that takes no data would otherwise be waited for at every write).
  bool stopped = false;
  int code = 0;
  std::string text;
  int64_t lines = 0;  // the line ends the job in hand has sent
  JobOutcome last;    // the job that ended last
};

PrintState& state() {
  static PrintState s;
  return s;
}

// Runs one printer operation until it succeeds or the user lets it go. Answers true on success
// and on Ignore (the error code stays set then), false when it failed and nobody was asked.
// After an Ignore in the same job a failure is not asked about again: it stops the job. An
// Ignore of a wait that ran out stops the job at once.
template <typename Operation>
bool attempt(Operation operation) {
  PrintState& s = state();
  for (;;) {
    Printer* printer = platform().printer;
    std::string cause;
    if (printer != nullptr && operation(*printer, &cause)) {
      s.code = 0;
      s.text.clear();
      return true;
    }
    if (printer == nullptr) cause = "NO PRINTER";
    // A blank text would read as success to a caller that tests the text.
    if (cause.empty()) cause = "PRINTER ERROR";
    s.code = kPrintError;
    s.text = cause;
    if (s.ignoring) {
      s.stopped = true;
      return true;
    }
    if (s.handler == nullptr) return false;
    std::string device = printer != nullptr ? printer->device_name() : "PRINTER";
    if (s.handler(device, cause, /*can_ignore=*/true) == DeviceAction::kIgnore) {
      s.ignoring = true;
      // A printer that took nothing for its whole patience would be waited for as long again
      // by the rest of the job: the user has given the job up, so nothing more is sent.
      s.stopped = printer != nullptr && printer->waited_in_vain();
      return true;
    }
    // Retry: the same operation again.
  }
}

}  // namespace

void set_device_error_handler(DeviceErrorHandler handler) { state().handler = handler; }

void set_given_up_handler(GivenUpHandler handler) { state().given_up_handler = handler; }

bool print_begin() {
  PrintState& s = state();
  if (s.job_open) return true;
  if (!attempt([](Printer& p, std::string* cause) { return p.begin_job(cause); })) return false;
  s.job_open = true;
  s.lines = 0;
  return true;
}

bool print(std::string_view bytes) {
  if (!print_begin()) return false;
  PrintState& s = state();
  if (s.stopped) return true;
  if (!attempt([bytes](Printer& p, std::string* cause) { return p.write(bytes, cause); })) {
    return false;
  }
  // Bytes an Ignore let go did not reach the printer.
  if (s.code == 0) s.lines += std::count(bytes.begin(), bytes.end(), '\n');
  return true;
}

bool print_end() {
  PrintState& s = state();
  if (!s.job_open) {
    s.code = 0;
    s.text.clear();
    return true;
  }
  s.job_open = false;
  const bool ended =
      s.stopped || attempt([](Printer& p, std::string* cause) { return p.end_job(cause); });
  s.last = {.ended = ended,
            .whole = ended && !s.ignoring && s.code == 0,
            .lines = s.lines,
            .number = s.last.number + (ended ? 1 : 0)};
  if (!ended) return false;
  if (!s.ignoring) return true;
  Printer* printer = platform().printer;
  // A stopped job, or one whose end was refused and let go, is released by the printer (a
  // command that did not end is left to end on its own).
  if ((s.stopped || s.code != 0) && printer != nullptr) printer->cancel_job();
  s.ignoring = false;
  s.stopped = false;
  if (s.given_up_handler != nullptr) {
    s.given_up_handler(printer != nullptr ? printer->device_name() : "PRINTER");
  }
  return true;
}

void print_title(std::string_view title) {
  if (Printer* printer = platform().printer) printer->set_job_title(title);
}

JobOutcome last_job() { return state().last; }

int print_errorcode() { return state().code; }

const std::string& print_error() { return state().text; }

void print_reset() {
  PrintState& s = state();
  s.job_open = false;
  s.ignoring = false;
  s.stopped = false;
  s.code = 0;
  s.text.clear();
  s.lines = 0;
  s.last = {};
}

}  // namespace runtime
