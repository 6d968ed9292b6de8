// The period lock: its one reading from the books, the lock in force and its checks.
#include "data/period_lock.h"

#include <cstdio>
#include <optional>

#include "data/dates.h"
#include "data/history.h"
#include "data/records.h"
#include "model/picture.h"
#include "runtime/files/keyed_file.h"
#include "runtime/files/settings.h"

namespace data {
namespace {

// Holds the first day still open to changes, 0 for no lock. Being static inside the function, it
// is built at the first call, so the order in which files build their globals does not matter to
// it.
int64_t& in_force() {
  static int64_t day = 0;
  return day;
}

// Reads the error the last file call left, so it must run before another call, a close included,
// can replace that error.
std::string file_failure(const char* what) {
  std::string why = std::string("cannot ") + what + " the period lock of " + TRA::FILE.file_name() +
                    ": error " + std::to_string(runtime::errorcode()) + " " + runtime::error();
  const std::string detail = runtime::last_error_detail();
  return detail.empty() ? why : why + " (" + detail + ")";
}

// A day kept as yyyy-mm-dd; 0 for any other text.
int64_t parse_kept(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char end = 0;
  // The length and the count of 3 together demand the full form: "2026-1-05" has only 9
  // characters, and in "2026-01-1x" the final %c takes the x and makes the count 4.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &end) != 3) {
    return 0;
  }
  return day_number(y, m, d);
}

}  // namespace

int64_t period_lock() { return in_force(); }

void use_period_lock(int64_t first_open_day) { in_force() = first_open_day; }

std::string read_period_lock(int64_t* day) {
  *day = 0;
  const std::optional<std::string> kept = runtime::read_setting(TRA::FILE, kLockSetting);
  // Tested before the missing setting, so that a failed read is not taken for books without a
  // lock.
  if (runtime::errorcode() != 0) return file_failure("read");
  if (!kept) return "";
  *day = parse_kept(*kept);
  if (*day == 0) {
    return TRA::FILE.file_name() + " keeps the period lock \"" + *kept +
           "\", which is no date (expense-tool config lock-before sets it again)";
  }
  return "";
}

std::string load_period_lock() {
  // Cleared first, so that each early return below leaves no lock in force rather than that of the
  // books opened before.
  use_period_lock(0);
  const bool opened_here = !TRA::FILE.is_open();
  if (opened_here) {
    runtime::open_read_only(TRA::FILE);
    if (runtime::errorcode() != 0) return "";
  }
  int64_t day = 0;
  const std::string why = read_period_lock(&day);
  // Closed only after `why` is composed, since its words come from the file's error code.
  if (opened_here) runtime::close(TRA::FILE);
  if (!why.empty()) return why;
  use_period_lock(day);
  return "";
}

// Changes only what the file keeps; the lock in force stays as it was until use_period_lock or
// load_period_lock is called.
std::string keep_period_lock(int64_t first_open_day) {
  if (first_open_day == 0) {
    runtime::remove_setting(TRA::FILE, kLockSetting);
  } else {
    runtime::write_setting(TRA::FILE, kLockSetting, iso_day(first_open_day));
  }
  return runtime::errorcode() == 0 ? "" : file_failure("keep");
}

std::string check_period_lock(int64_t day) {
  // The lock's own day is open: with a lock of 2026-01-01, 2025-12-31 is refused and 2026-01-01
  // passes.
  if (in_force() == 0 || day >= in_force()) return "";
  return "dated before the period lock " + iso_day(in_force()) + " (" +
         "expense-tool config lock-before moves it)";
}

std::string period_lock_message() {
  std::string date = model::format_number(model::date_picture(), in_force());
  // Cuts the blanks the picture may put before the date, so that one space parts it from the
  // words.
  date = date.substr(date.find_first_not_of(' '));
  return "PERIOD LOCKED BEFORE " + date;
}

}  // namespace data
