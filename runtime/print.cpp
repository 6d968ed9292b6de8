// The print service: jobs and writes on the platform's printer, every refusal answered through
// the device-error handler (Retry, Ignore; Abort never comes back).
#include "runtime/print.h"

#include "runtime/boxes.h"
#include "runtime/platform.h"

namespace runtime {
namespace {

struct PrintState {
  // Every printer failure is shown in the device-error box unless a caller installs another.
  DeviceErrorHandler handler = &device_error;
  bool job_open = false;
  int code = 0;
  std::string text;
};

PrintState& state() {
  static PrintState s;
  return s;
}

// Runs one printer operation until it succeeds or the user lets it go. Answers true on success
// and on Ignore (the error code stays set then), false when it failed and nobody was asked.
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
    if (s.handler(device, cause, /*can_ignore=*/true) == DeviceAction::kIgnore) return true;
    // Retry: the same operation again.
  }
}

}  // namespace

void set_device_error_handler(DeviceErrorHandler handler) { state().handler = handler; }

bool print_begin() {
  PrintState& s = state();
  if (s.job_open) return true;
  if (!attempt([](Printer& p, std::string* cause) { return p.begin_job(cause); })) return false;
  s.job_open = true;
  return true;
}

bool print(std::string_view bytes) {
  if (!print_begin()) return false;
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
  return attempt([](Printer& p, std::string* cause) { return p.end_job(cause); });
}

void print_title(std::string_view title) {
  if (Printer* printer = platform().printer) printer->set_job_title(title);
}

int print_errorcode() { return state().code; }

const std::string& print_error() { return state().text; }

void print_reset() {
  PrintState& s = state();
  s.job_open = false;
  s.code = 0;
  s.text.clear();
}

}  // namespace runtime
