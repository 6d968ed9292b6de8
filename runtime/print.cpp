// The print service: jobs and writes on the platform's printer, every refusal answered through
// the device-error handler (Retry, Ignore; Abort never comes back), and a job given up after
// Ignore.
#include "runtime/print.h"

#include "runtime/boxes.h"
#include "runtime/platform.h"

namespace runtime {
namespace {

struct PrintState {
  // Every printer failure is shown in the device-error box unless a caller installs another.
  DeviceErrorHandler handler = &device_error;
  GivenUpHandler given_up_handler = &not_printed_whole;
  bool job_open = false;
  bool given_up = false;  // the user chose Ignore: nothing more of this job goes to the printer
  int code = 0;
  std::string text;
};

PrintState& state() {
  static PrintState s;
  return s;
}

// Runs one printer operation until it succeeds or the user lets it go. Answers true on success
// and on Ignore (the job is given up and the error code stays set then), false when it failed
// and nobody was asked.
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
    if (s.handler == nullptr) return false;
    std::string device = printer != nullptr ? printer->device_name() : "PRINTER";
    if (s.handler(device, cause, /*can_ignore=*/true) == DeviceAction::kIgnore) {
      s.given_up = true;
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
  return true;
}

bool print(std::string_view bytes) {
  if (!print_begin()) return false;
  if (state().given_up) return true;
  return attempt([bytes](Printer& p, std::string* cause) { return p.write(bytes, cause); });
}

bool print_end() {
  PrintState& s = state();
  if (!s.job_open) {
    s.code = 0;
    s.text.clear();
    return true;
  }
  s.job_open = false;
  if (!s.given_up && !attempt([](Printer& p, std::string* cause) { return p.end_job(cause); })) {
    return false;
  }
  if (!s.given_up) return true;
  s.given_up = false;
  Printer* printer = platform().printer;
  if (printer != nullptr) printer->cancel_job();
  if (s.given_up_handler != nullptr) {
    s.given_up_handler(printer != nullptr ? printer->device_name() : "PRINTER");
  }
  return true;
}

void print_title(std::string_view title) {
  if (Printer* printer = platform().printer) printer->set_job_title(title);
}

int print_errorcode() { return state().code; }

const std::string& print_error() { return state().text; }

void print_reset() {
  PrintState& s = state();
  s.job_open = false;
  s.given_up = false;
  s.code = 0;
  s.text.clear();
}

}  // namespace runtime
