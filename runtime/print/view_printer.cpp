// The view printer: a spool a job, the viewer at its end, and the copy to the second printer.
#include "runtime/print/view_printer.h"

#include "runtime/print/report_viewer.h"
#include "runtime/screen/boxes.h"

namespace runtime {
namespace {

constexpr size_t kCopyChunk = 64 * 1024;

}  // namespace

ViewPrinter::ViewPrinter(std::unique_ptr<Printer> second) : second_(std::move(second)) {}

void ViewPrinter::set_job_title(std::string_view title) { next_title_ = title; }

bool ViewPrinter::begin_job(std::string* cause) {
  if (in_job_) return true;  // a retried begin
  if (!spool_.open(cause)) return false;
  title_ = std::move(next_title_);
  next_title_.clear();
  in_job_ = true;
  return true;
}

bool ViewPrinter::write(std::string_view bytes, std::string* cause) {
  if (!in_job_) {
    *cause = "PRINTER NOT READY";
    return false;
  }
  return spool_.append(bytes, cause);
}

bool ViewPrinter::end_job(std::string* /*cause*/) {
  if (!in_job_) return true;
  in_job_ = false;
  std::string unwritten;
  // What the disk does not take is read from memory.
  spool_.flush(&unwritten);
  SendCopy send;
  if (second_ != nullptr) send = [this] { return send_copy(); };
  view_report(spool_, title_, send);
  spool_.close();
  return true;
}

std::string ViewPrinter::send_copy() {
  Printer& printer = *second_;
  const std::string device = printer.device_name();
  std::string ignored;   // the cause the user chose Ignore for; empty: none
  bool stopped = false;  // a failure after the Ignore, or a wait ignored: nothing more is sent
  // Runs one operation of the copy until it succeeds or the user lets it go.
  const auto attempt = [&](const auto& operation) {
    for (;;) {
      std::string cause;
      if (operation(&cause)) return;
      if (!ignored.empty()) {
        stopped = true;
        return;
      }
      if (cause.empty()) cause = "PRINTER ERROR";
      if (device_error(device, cause, /*can_ignore=*/true) == DeviceAction::kIgnore) {
        ignored = cause;
        // A printer that took nothing for its whole patience is not waited for once more.
        stopped = printer.waited_in_vain();
        return;
      }
    }
  };
  attempt([&](std::string* cause) { return printer.begin_job(cause); });
  std::string chunk;
  bool read_back = true;
  for (uint64_t at = 0; !stopped && at < spool_.size(); at += chunk.size()) {
    read_back = spool_.read(at, kCopyChunk, &chunk) && !chunk.empty();
    if (!read_back) break;
    attempt([&](std::string* cause) { return printer.write(chunk, cause); });
  }
  if (!read_back || stopped) {
    printer.cancel_job();
  } else {
    attempt([&](std::string* cause) { return printer.end_job(cause); });
    if (stopped) printer.cancel_job();
  }
  if (!read_back) return "Copy to " + device + " stopped: the report cannot be read back";
  if (!ignored.empty()) return "Copy to " + device + " not printed whole: " + ignored;
  return "Sent to " + device;
}

}  // namespace runtime
