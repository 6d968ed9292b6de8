// The failing test printer.
#include "tests/support/fakes.h"

namespace testing_support {

// Replaces any failures still due; a count of 0 cancels them.
void FakePrinter::fail_next(int n, std::string cause) {
  fail_count_ = n;
  fail_cause_ = std::move(cause);
}

// Each failing call uses up one failure. The callers ask before changing anything, so a failed
// write adds no bytes and a failed end_job leaves the job open.
bool FakePrinter::failing(std::string* cause) {
  if (fail_count_ <= 0) return false;
  --fail_count_;
  ++failures_;
  if (cause != nullptr) *cause = fail_cause_;
  return true;
}

bool FakePrinter::begin_job(std::string* cause) {
  if (failing(cause)) return false;
  in_job_ = true;
  job_.clear();
  return true;
}

bool FakePrinter::write(std::string_view bytes, std::string* cause) {
  if (failing(cause)) return false;
  bytes_ += bytes;
  job_ += bytes;
  return true;
}

bool FakePrinter::end_job(std::string* cause) {
  if (failing(cause)) return false;
  in_job_ = false;
  jobs_.push_back(job_);
  job_.clear();
  return true;
}

// Does not ask failing(), so giving up a job works even while failures are due and uses none of
// them up.
void FakePrinter::cancel_job() {
  ++cancels_;
  in_job_ = false;
  jobs_.push_back(job_);
  job_.clear();
}

}  // namespace testing_support
