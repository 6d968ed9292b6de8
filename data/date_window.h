// The date window of a set of books: the dates its transactions may carry and the year a
// two-digit year means. Its default, legacy, is the system's own rule: the forms and the import
// take 1 January 1989 ... 31 December 1999 and yy means 19yy. Any other window is a first year F
// from 1801 to 2000: dates from 1 January F to 31 December F+99 are taken, and yy means the one
// year of those hundred that ends in yy (with 1950, 26 is 2026 and 89 is 1989).
//
// The books keep their window in TRANSACT.DAT, the file of the dates it rules, as a setting of
// the file (runtime/files/settings.h): a copy of the books, or of that file alone, takes its window
// along, and every program that opens the books agrees on it. A file that keeps no window is
// legacy. The window is read here and only here, each time the books are opened; the rules
// (rules.h) and the date fields of every screen (runtime/screen/date_entry.h) follow the window in
// force. Changing the window changes no record: the day numbers of the file hold every date of
// 1801 ... 2099 already.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace data {

inline constexpr int kFirstWindowYear = 1801;
inline constexpr int kLastWindowYear = 2000;
inline constexpr int64_t kLegacyFirstDay = 68670;  // 1 January 1989
inline constexpr int64_t kLegacyLastDay = 72686;   // 31 December 1999
// The setting's name, as expense-tool config shows it.
inline constexpr const char* kDateWindowSetting = "date-window";

class DateWindow {
 public:
  // The legacy window.
  DateWindow() = default;
  // The window of the hundred years from first_year on; first_year within 1801 ... 2000.
  static DateWindow from_year(int first_year);
  // "legacy", or a year from 1801 to 2000 in digits ("1950"): its window; nullopt for any other
  // text (blanks around it are not allowed either).
  static std::optional<DateWindow> parse(std::string_view text);

  bool legacy() const { return first_year_ == 0; }
  // The first and last day numbers a transaction may carry, both included.
  int64_t first_day() const;
  int64_t last_day() const;
  bool contains(int64_t day) const { return day >= first_day() && day <= last_day(); }
  // The first of the hundred years a two-digit year names (1900 for legacy).
  int two_digit_years() const;
  // "legacy" or the first year ("1950"): what the setting keeps and config shows.
  std::string text() const;
  // The first and last day as the user reads them: "01/01/89" and "12/31/99" for legacy (the
  // system's own words), "01/01/1950" and "12/31/2049" for any other window, and both as
  // "01/01/89 ... 12/31/99".
  std::string first_text() const;
  std::string last_text() const;
  std::string range_text() const;

  bool operator==(const DateWindow&) const = default;

 private:
  int first_year_ = 0;  // 0: legacy
};

// The window in force: the one read when the books were last opened, legacy before that.
const DateWindow& date_window();
// Puts a window in force for the rules and the date fields (the books' own is put in force by
// load_date_window; tests and the config command use this directly).
void use_date_window(const DateWindow& window);

// Reads the window TRANSACT.DAT keeps and puts it in force. The file is read where it is open,
// else opened for reading only for the look and closed again. Legacy is in force first, and
// stays when the file is not there or cannot be opened for good (damaged, of another layout, not
// readable: whoever opens it next reports why). Answers "" or why the window could not be read:
// the storage failed, in the open too (a connection to the server lost, a lock held: the window
// is never taken for legacy then), or the file keeps a text that is no window ("TRANSACT.DAT
// keeps the date window \"abc\", ...").
std::string load_date_window();

// The window the open TRANSACT.DAT keeps (legacy when it keeps none) into *window; "" or why
// not, as load_date_window answers it. *window is legacy on failure.
std::string read_date_window(DateWindow* window);

// Keeps the window in the open TRANSACT.DAT, in one transaction: a year is written as the
// setting, legacy removes the setting, so that the file is as one that never had it. No record
// changes. "" or why not (the file's error, e.g. opened for reading only).
std::string keep_date_window(const DateWindow& window);

}  // namespace data
