// Test doubles of the report tests: a printer that keeps its jobs and fails on script, and a
// scripted device-error box installed through the print service's handler. Local to these
// tests (the shared doubles live in tests/support).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/platform.h"
#include "runtime/print/print_job.h"

namespace reports_test {

// A printer that keeps every job's bytes; fail() makes calls of one operation fail.
class ScriptedPrinter : public runtime::Printer {
 public:
  enum Op { kBegin, kWrite, kEnd };

  // After `after` more calls of op that succeed, the next `times` calls fail with the cause.
  void fail(Op op, int times, std::string cause, int after = 0) {
    passes_[op] = after;
    failures_[op] = times;
    cause_ = std::move(cause);
  }
  // The failures are waits that ran out: the printer took nothing for its patience.
  void failures_wait(bool wait) { failures_wait_ = wait; }
  bool waited_in_vain() const override { return waited_in_vain_; }

  bool begin_job(std::string* cause) override {
    calls[kBegin]++;
    if (refuse(kBegin, cause)) return false;
    EXPECT_FALSE(in_job_) << "a job begun inside a job";
    in_job_ = true;
    jobs.emplace_back();
    return true;
  }
  bool write(std::string_view bytes, std::string* cause) override {
    calls[kWrite]++;
    if (refuse(kWrite, cause)) return false;
    if (!in_job_) writes_outside_job++;
    if (jobs.empty()) jobs.emplace_back();
    jobs.back().append(bytes);
    return true;
  }
  bool end_job(std::string* cause) override {
    calls[kEnd]++;
    if (refuse(kEnd, cause)) return false;
    in_job_ = false;
    return true;
  }
  void cancel_job() override {
    cancels++;
    in_job_ = false;
  }
  std::string device_name() const override { return "TEST PRINTER"; }

  bool in_job() const { return in_job_; }
  // Every byte written, all jobs together.
  std::string all() const {
    std::string out;
    for (const std::string& job : jobs) out += job;
    return out;
  }

  std::vector<std::string> jobs;
  int calls[3] = {0, 0, 0};
  int cancels = 0;
  int writes_outside_job = 0;

 private:
  bool refuse(Op op, std::string* cause) {
    waited_in_vain_ = false;
    if (passes_[op] > 0) {
      passes_[op]--;
      return false;
    }
    if (failures_[op] == 0) return false;
    failures_[op]--;
    *cause = cause_;
    waited_in_vain_ = failures_wait_;
    return true;
  }

  int passes_[3] = {0, 0, 0};
  int failures_[3] = {0, 0, 0};
  std::string cause_;
  bool failures_wait_ = false;
  bool waited_in_vain_ = false;
  bool in_job_ = false;
};

// What the scripted box answers; kAbort throws Aborted, as the real box never returns then.
enum class BoxAnswer { kRetry, kIgnore, kAbort };

struct Aborted {};

struct BoxCall {
  std::string device;
  std::string cause;
  bool can_ignore;
};

// The scripted device-error box: answers from a queue and records how it was called; and the
// notice of a given-up job, which records the device it was shown for.
class ScriptedBox {
 public:
  static std::deque<BoxAnswer>& answers() {
    static std::deque<BoxAnswer> a;
    return a;
  }
  static std::vector<BoxCall>& calls() {
    static std::vector<BoxCall> c;
    return c;
  }
  static std::vector<std::string>& given_up() {
    static std::vector<std::string> g;
    return g;
  }
  static void tell_given_up(std::string_view device) { given_up().emplace_back(device); }
  static runtime::DeviceAction show(std::string_view device, std::string_view cause,
                                    bool can_ignore) {
    calls().push_back({std::string(device), std::string(cause), can_ignore});
    if (answers().empty()) {
      ADD_FAILURE() << "device-error box shown without a scripted answer";
      return runtime::DeviceAction::kIgnore;
    }
    BoxAnswer answer = answers().front();
    answers().pop_front();
    if (answer == BoxAnswer::kAbort) throw Aborted{};
    return answer == BoxAnswer::kRetry ? runtime::DeviceAction::kRetry
                                       : runtime::DeviceAction::kIgnore;
  }
};

// Installs the scripted printer and box for one test and removes them afterwards.
class PrintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::Platform p;
    p.printer = &printer_;
    runtime::install(p);
    runtime::print_reset();
    ScriptedBox::answers().clear();
    ScriptedBox::calls().clear();
    ScriptedBox::given_up().clear();
    runtime::set_device_error_handler(&ScriptedBox::show);
    runtime::set_given_up_handler(&ScriptedBox::tell_given_up);
  }
  void TearDown() override {
    EXPECT_TRUE(ScriptedBox::answers().empty()) << "scripted box answers left unused";
    runtime::set_device_error_handler(nullptr);
    runtime::set_given_up_handler(&runtime::not_printed_whole);
    runtime::print_reset();
    runtime::install(runtime::Platform{});
  }

  ScriptedPrinter printer_;
};

}  // namespace reports_test
