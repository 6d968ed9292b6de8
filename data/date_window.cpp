// The date window: its values, the one reading of it from the books, and the window in force.
#include "data/date_window.h"

#include <cstdio>

#include "data/dates.h"
#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "runtime/files/settings.h"
#include "runtime/screen/date_entry.h"

namespace data {
namespace {

// The one window of the process, legacy until use_date_window stores another; the function-local
// static is built on first use.
DateWindow& in_force() {
  static DateWindow window;
  return window;
}

// Reads the runtime's current error, so call it before another runtime call can replace that
// error.
std::string file_failure(const char* what) {
  std::string why = std::string("cannot ") + what + " the date window of " + TRA::FILE.file_name() +
                    ": error " + std::to_string(runtime::errorcode()) + " " + runtime::error();
  const std::string detail = runtime::last_error_detail();
  return detail.empty() ? why : why + " (" + detail + ")";
}

std::string mm_dd_yyyy(int64_t day) {
  CivilDate d;
  civil_date(day, &d);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.month, d.day, d.year);
  return text;
}

}  // namespace

DateWindow DateWindow::from_year(int first_year) {
  DateWindow w;
  w.first_year_ = first_year;
  return w;
}

// Takes "legacy" or exactly four digits, so "95", "+195" and "1950 " are all refused; the length
// check also keeps the sum below 10000.
std::optional<DateWindow> DateWindow::parse(std::string_view text) {
  if (text == "legacy") return DateWindow();
  if (text.size() != 4) return std::nullopt;
  int year = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  if (year < kFirstWindowYear || year > kLastWindowYear) return std::nullopt;
  return from_year(year);
}

int64_t DateWindow::first_day() const {
  return legacy() ? kLegacyFirstDay : day_number(first_year_, 1, 1);
}

// A window spans one hundred calendar years, so each two-digit ending occurs in it once: from 1950
// it runs to 12/31/2049, where 50 can only be 1950 and 49 only 2049.
int64_t DateWindow::last_day() const {
  return legacy() ? kLegacyLastDay : day_number(first_year_ + 99, 12, 31);
}

int DateWindow::two_digit_years() const {
  return legacy() ? model::kTwoDigitYearsFrom : first_year_;
}

std::string DateWindow::text() const { return legacy() ? "legacy" : std::to_string(first_year_); }

std::string DateWindow::first_text() const {
  return legacy() ? "01/01/89" : mm_dd_yyyy(first_day());
}

std::string DateWindow::last_text() const { return legacy() ? "12/31/99" : mm_dd_yyyy(last_day()); }

std::string DateWindow::range_text() const { return first_text() + " ... " + last_text(); }

const DateWindow& date_window() { return in_force(); }

// Both settings change together, so that the range of dates and the reading of two-digit years
// stay in step.
void use_date_window(const DateWindow& window) {
  in_force() = window;
  runtime::set_two_digit_years(window.two_digit_years());
}

// The window is legacy unless a kept value parses, also when an error is returned.
std::string read_date_window(DateWindow* window) {
  *window = DateWindow();
  const std::optional<std::string> kept = runtime::read_setting(TRA::FILE, kDateWindowSetting);
  // Tested before the empty result, or a failed read would pass for books that keep no window.
  if (runtime::errorcode() != 0) return file_failure("read");
  if (!kept) return "";
  const std::optional<DateWindow> parsed = DateWindow::parse(*kept);
  if (!parsed) {
    return TRA::FILE.file_name() + " keeps the date window \"" + *kept +
           "\", which is neither legacy nor a year from 1801 to 2000 (expense-tool config "
           "date-window sets it again)";
  }
  *window = *parsed;
  return "";
}

std::string load_date_window() {
  use_date_window(DateWindow());
  const bool opened_here = !TRA::FILE.is_open();
  if (opened_here) {
    runtime::open_read_only(TRA::FILE);
    // A file that is not there keeps no window, and one that is damaged, of another layout or
    // not readable is named by whoever opens it next, as it will be again; but a storage that
    // failed this once (a connection to the server lost, a lock held) may answer the next open,
    // which would then read dates by a window the books do not keep.
    const int code = runtime::errorcode();
    if (code == runtime::kDiskError || code == runtime::kFileInUse) return file_failure("read");
    if (code != 0) return "";
  }
  DateWindow window;
  const std::string why = read_date_window(&window);
  if (opened_here) runtime::close(TRA::FILE);
  if (!why.empty()) return why;
  use_date_window(window);
  return "";
}

// Legacy is stored as the absence of the setting, which read_date_window turns back into legacy.
// The window in force does not change here.
std::string keep_date_window(const DateWindow& window) {
  if (window.legacy()) {
    runtime::remove_setting(TRA::FILE, kDateWindowSetting);
  } else {
    runtime::write_setting(TRA::FILE, kDateWindowSetting, window.text());
  }
  return runtime::errorcode() == 0 ? "" : file_failure("keep");
}

}  // namespace data
