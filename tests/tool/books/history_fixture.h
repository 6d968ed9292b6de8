// Fixture of the tests of the books' history through the tool: a clock of the entries that
// starts at 2026-03-16 12:00:00 UTC and goes on a second an entry, the local time UTC, the
// tool's program name, and changes made as a form makes them (the program's own writes through
// the keyed files of the books).
#pragma once

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "data/books.h"
#include "data/dates.h"
#include "runtime/core/program.h"
#include "runtime/files/history.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {

// The transaction in TRA's buffer.
inline void transaction(int year, int month, int day, int64_t type, int64_t account,
                        int64_t reference, int64_t cents, const char* desc) {
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(data::day_number(year, month, day));
  TRA::TYPE.set_scaled(type);
  TRA::ACCOUNT.set_scaled(account);
  TRA::REFERENCE.set_scaled(reference);
  TRA::AMOUNT.set_scaled(cents);
  TRA::DESC = desc;
}
// Reads the transaction of that key into the buffer; the test fails when there is none.
inline void read_transaction(int year, int month, int day, int64_t type, int64_t account,
                             int64_t reference) {
  transaction(year, month, day, type, account, reference, 0, "");
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
}

inline int64_t g_history_now = 0;
inline int64_t history_test_clock() {
  g_history_now += 1000000;
  return g_history_now;
}

class HistoryToolTest : public ToolTest {
 protected:
  static constexpr int64_t kStart = 1773662400LL * 1000000;  // 2026-03-16 12:00:00 UTC

  void SetUp() override {
    ToolTest::SetUp();
    const char* tz = std::getenv("TZ");
    old_tz_ = tz == nullptr ? "" : tz;
    had_tz_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    g_history_now = kStart - 1000000;
    runtime::set_history_clock(history_test_clock);
    runtime::set_program_name("expense-tool");
  }
  void TearDown() override {
    runtime::set_history_clock(nullptr);
    runtime::set_program_name("");
    if (had_tz_) {
      ::setenv("TZ", old_tz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    ToolTest::TearDown();
  }

  // The time of the n-th entry from the start (0 the first): "2026-03-16 12:00:05".
  static std::string at(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-03-16 12:%02d:%02d", n / 60, n % 60);
    return text;
  }

  // Runs the writes as the program's forms make them: the books opened by the program, each
  // write an add, put or erase of the record in the buffer.
  void as_form(const std::function<void()>& writes, const runtime::BooksLocation& where = {}) {
    runtime::set_program_name("expense");
    ASSERT_EQ(data::open_books(where), "");
    writes();
    data::close_books();
    runtime::set_program_name("expense-tool");
  }

 private:
  std::string old_tz_;
  bool had_tz_ = false;
};

}  // namespace tool_test
