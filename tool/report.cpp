// Printing a report of the program into a file: the tool stands in as the program's printer,
// so what lands in the file is exactly what the printer receives from the same report, the
// leading CR included. A printer failure (the disk is full) gives up the file, which then never
// appears.
#include "data/records.h"
#include "reports/expense_procedures.h"
#include "reports/journal_report.h"
#include "runtime/platform.h"
#include "runtime/print.h"
#include "tool/books.h"
#include "tool/commands.h"
#include "tool/output.h"
#include "tool/progress.h"

namespace tool {
namespace {

// The printer of the tool: the bytes of the one report go to the output.
// The progress follows the transactions the report has read so far.
class OutputPrinter : public runtime::Printer {
 public:
  OutputPrinter(Output* out, Progress* progress) : out_(out), progress_(progress) {}
  bool begin_job(std::string*) override { return true; }
  bool write(std::string_view bytes, std::string* cause) override {
    progress_->update(runtime::counters(TRA::FILE).reads - reads_before_);
    if (out_->write(bytes)) return true;
    *cause = "WRITE ERROR";
    return false;
  }
  bool end_job(std::string*) override { return true; }
  std::string device_name() const override {
    return out_->path().empty() ? "OUTPUT" : out_->path();
  }

 private:
  Output* out_;
  Progress* progress_;
  int64_t reads_before_ = runtime::counters(TRA::FILE).reads;
};

// A printer failure has no user to ask: the run goes on to its end and is then given up.
bool g_print_failed = false;
runtime::DeviceAction give_up_later(std::string_view, std::string_view, bool) {
  g_print_failed = true;
  return runtime::DeviceAction::kIgnore;
}

// The platform and the device-error handler of the program while the tool prints, put back
// afterwards.
class PrinterInstalled {
 public:
  explicit PrinterInstalled(runtime::Printer* printer) : saved_(runtime::platform()) {
    runtime::Platform p = saved_;
    p.printer = printer;
    runtime::install(p);
    runtime::set_device_error_handler(&give_up_later);
    runtime::set_given_up_handler(nullptr);  // the failure is reported on standard error
    g_print_failed = false;
  }
  ~PrinterInstalled() {
    runtime::install(saved_);
    runtime::set_device_error_handler(&runtime::device_error);
    runtime::set_given_up_handler(&runtime::not_printed_whole);
    runtime::print_reset();
  }

 private:
  runtime::Platform saved_;
};

}  // namespace

int print_report(ReportKind kind, int64_t from, int64_t to, const std::string& output, Io io) {
  std::string error;
  // The report rebuilds its index, so TRANSACT.DAT is opened for writing; the look-up files are
  // only read, and a missing one leaves the descriptions blank as in the program.
  if (!open_file(TRA::FILE, Access::kWrite, false, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  for (runtime::KeyedFile* lookup : {&ACC::FILE, &TYP::FILE}) {
    if (!open_file(*lookup, Access::kRead, false, nullptr, &error) &&
        runtime::errorcode() != runtime::kFileNotFound) {
      std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
      return 1;
    }
  }
  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  WRK::FROM_DATE.set_scaled(from);
  WRK::TO_DATE.set_scaled(to);
  {
    // The journal entry reads the transactions twice.
    const int64_t records = runtime::records(TRA::FILE);
    Progress progress("report", kind == ReportKind::kJournal ? 2 * records : records);
    OutputPrinter printer(&out, &progress);
    PrinterInstalled installed(&printer);
    // The program's own report procedures.
    switch (kind) {
      case ReportKind::kDetailed:
        EXP_RPT();
        break;
      case ReportKind::kByType:
        EXP_TYPE_RPT();
        break;
      case ReportKind::kJournal:
        JOURN_RPT();
        break;
    }
    if (g_print_failed) {
      std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
      return 1;
    }
  }
  if (!out.commit()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace tool
