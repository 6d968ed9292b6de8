// Test doubles of the clock, the printer and the program's exit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/platform.h"

namespace testing_support {

// A clock that shows what the test sets.
class FakeClock : public runtime::Clock {
 public:
  int64_t today() override { return today_; }
  int64_t time_of_day() override { return time_; }
  void set(int64_t day_number, int64_t seconds_since_midnight) {
    today_ = day_number;
    time_ = seconds_since_midnight;
  }

 private:
  int64_t today_ = 0;
  int64_t time_ = 0;
};

// A printer that collects the bytes of each job and can be told to fail its next calls.
class FakePrinter : public runtime::Printer {
 public:
  // The next n calls (begin_job, write or end_job) fail with this cause.
  void fail_next(int n, std::string cause);

  bool begin_job(std::string* cause) override;
  bool write(std::string_view bytes, std::string* cause) override;
  bool end_job(std::string* cause) override;
  // A given-up job counts among the jobs, with what it had received.
  void cancel_job() override;
  std::string device_name() const override { return "PRINTER"; }
  // Where its jobs go, as a message names it; "" (none) until set.
  std::string destination() const override { return destination_; }
  void set_destination(std::string where) { destination_ = std::move(where); }

  // Everything written, and the bytes of each job that was ended.
  const std::string& bytes() const { return bytes_; }
  const std::vector<std::string>& jobs() const { return jobs_; }
  int failures() const { return failures_; }
  int cancels() const { return cancels_; }
  bool in_job() const { return in_job_; }

 private:
  bool failing(std::string* cause);
  int fail_count_ = 0;
  int failures_ = 0;
  int cancels_ = 0;
  std::string fail_cause_;
  std::string destination_;
  std::string bytes_;
  std::string job_;
  bool in_job_ = false;
  std::vector<std::string> jobs_;
};

// Thrown by TestExit: how the program ended.
struct ProgramEnded {
  int status = 0;
  std::string message;
};

class TestExit : public runtime::Exit {
 public:
  [[noreturn]] void exit(int status, const std::string& message) override {
    throw ProgramEnded{status, message};
  }
};

}  // namespace testing_support
