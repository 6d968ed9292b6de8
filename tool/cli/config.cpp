// expense-tool config: the settings kept with the books, the date window (data/date_window.h)
// and the period lock (data/period_lock.h). `config` lists the settings with their values,
// `config NAME` prints the value alone (for scripts), `config NAME VALUE` keeps a new value in one
// transaction and prints the setting as `config` lists it. Setting the default (legacy, none)
// removes the setting from the file, so that the books are as books that never had one.
//
// Where the window is kept, TRANSACT.DAT, is not there yet: listing and printing answer the
// default and make nothing; keeping a window makes the books' missing files first, empty, as
// the program does when it starts in a new directory, and says so. A file that is there but
// cannot be opened is named with its error and left as it is (status 1); so is a kept value
// that is no window, which `config date-window VALUE` replaces. A window that would leave out
// transactions the books or the archive hold (dated outside it, so that no form, import or
// report takes them and check warns of each) is refused, naming how many and their dates,
// unless --force keeps it all the same.
#include "tool/cli/internal/config.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "data/archive.h"
#include "data/books.h"
#include "data/date_window.h"
#include "data/history.h"
#include "data/period_lock.h"
#include "data/records.h"
#include "tool/common/common.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

using data::DateWindow;

// The line `config` shows for the window.
std::string window_line(const DateWindow& w) {
  std::string line =
      std::string(data::kDateWindowSetting) + " " + w.text() + " (dates " + w.range_text();
  if (w.legacy()) line += ", yy is 19yy; the default";
  return line + ")";
}

// The line `config` shows for the lock.
std::string lock_line(int64_t day) {
  const std::string name = data::kLockSetting;
  if (day == 0) return name + " none (no transaction is held by it; the default)";
  return name + " " + data::iso_day(day) + " (no transaction dated before it is added, changed" +
         " or deleted)";
}

std::string lock_text(int64_t day) { return day == 0 ? "none" : data::iso_day(day); }

// The day of a lock as given: none (0), or a date in either form.
std::optional<int64_t> lock_day(const std::string& text) {
  if (text == "none") return 0;
  return parse_date(text, data::date_window().two_digit_years());
}

bool data_file_there(const runtime::KeyedFile& file) { return runtime::file_exists(file); }

// The window and the lock the books keep into *window and *lock; status 0, else 1 with the
// reason written.
int kept_settings(DateWindow* window, int64_t* lock, Io io) {
  *window = DateWindow();
  *lock = 0;
  if (!data_file_there(TRA::FILE)) return 0;  // no books here yet: the defaults
  std::string error;
  if (!open_file(TRA::FILE, Access::kRead, false, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  std::string why = data::read_date_window(window);
  if (why.empty()) why = data::read_period_lock(lock);
  runtime::close(TRA::FILE);
  if (!why.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

// Opens TRANSACT.DAT for writing; when it is not there, the books' missing files are made as
// the program makes them at its start (each one named on out). Status 0 or 1 with the reason.
int open_for_keeping(Io io) {
  if (data_file_there(TRA::FILE)) {
    std::string error;
    if (open_file(TRA::FILE, Access::kWrite, false, nullptr, &error)) return 0;
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  std::vector<const runtime::KeyedFile*> made;
  for (const runtime::KeyedFile* file : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
    if (!data_file_there(*file)) made.push_back(file);
  }
  if (const std::string why = data::open_books(data::books_location()); !why.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  for (const runtime::KeyedFile* file : made) {
    std::fprintf(io.out, "%s created (empty), as the program does at its first start\n",
                 file->file_name().c_str());
  }
  return 0;
}

int keep_lock(int64_t day, Io io) {
  if (day == 0 && !data_file_there(TRA::FILE)) {
    std::fprintf(io.out, "%s\n", lock_line(day).c_str());
    return 0;
  }
  if (const int status = open_for_keeping(io); status != 0) return status;
  const std::string why = data::keep_period_lock(day);
  runtime::close(TRA::FILE);
  if (!why.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  data::use_period_lock(day);
  std::fprintf(io.out, "%s\n", lock_line(day).c_str());
  return 0;
}

// The transactions of the open file dated outside the window, counted from both ends of the
// order of its key (the date leads it), with the first and last such date.
struct Outside {
  int64_t count = 0;
  int64_t first = 0;
  int64_t last = 0;
  void add(int64_t day) {
    first = count == 0 || day < first ? day : first;
    last = count == 0 || day > last ? day : last;
    ++count;
  }
};

void count_outside(runtime::KeyedFile& file, const DateWindow& window, Outside* outside) {
  runtime::Key key(file, TRA::TRANS_KEY.index());
  const runtime::DecimalField date(file.buffer(), TRA::DATE.offset(), TRA::DATE.integer_digits(),
                                   0);
  runtime::set(key);
  for (runtime::next(file); runtime::errorcode() == 0 && date.scaled() < window.first_day();
       runtime::next(file)) {
    outside->add(date.scaled());
  }
  runtime::set(key);
  for (runtime::previous(file); runtime::errorcode() == 0 && date.scaled() > window.last_day();
       runtime::previous(file)) {
    outside->add(date.scaled());
  }
  runtime::set_error(0, "");
}

// "" when the window holds every transaction of the books and of the archive, else why it is
// refused. TRANSACT.DAT is open.
std::string left_out(const DateWindow& window) {
  Outside books, archive;
  count_outside(TRA::FILE, window, &books);
  data::place_archive();
  runtime::KeyedFile& archived = data::archive_file();
  if (runtime::file_exists(archived)) {
    runtime::open_read_only(archived);
    if (runtime::errorcode() == 0) count_outside(archived, window, &archive);
    runtime::close(archived);
  }
  if (books.count + archive.count == 0) return "";
  auto words = [](const Outside& o, const char* where) {
    return std::to_string(o.count) + (o.count == 1 ? " transaction " : " transactions ") + where +
           " (dated " + iso_date(o.first) + (o.count == 1 ? "" : " ... " + iso_date(o.last)) + ")";
  };
  std::string held;
  if (books.count > 0) held = words(books, "of the books");
  if (archive.count > 0) held += (held.empty() ? "" : " and ") + words(archive, "of the archive");
  return "the date window " + window.text() + " (" + window.range_text() + ") leaves out " + held +
         ": no form, import or report would take them; --force keeps it all the same";
}

int keep(const DateWindow& window, bool force, Io io) {
  if (window.legacy() && !data_file_there(TRA::FILE)) {
    // Nothing is kept yet, so the books are at the default already.
    std::fprintf(io.out, "%s\n", window_line(window).c_str());
    return 0;
  }
  if (const int status = open_for_keeping(io); status != 0) return status;
  if (!force) {
    if (const std::string why = left_out(window); !why.empty()) {
      runtime::close(TRA::FILE);
      std::fprintf(io.err, "expense-tool: config: %s\n", why.c_str());
      return 1;
    }
  }
  const std::string why = data::keep_date_window(window);
  runtime::close(TRA::FILE);
  if (!why.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  data::use_date_window(window);
  std::fprintf(io.out, "%s\n", window_line(window).c_str());
  return 0;
}

}  // namespace

std::string read_config_words(const std::vector<std::string>& words) {
  if (!words.empty() && words[0] == "account") return read_account_config_words(words);
  if (words.size() > 2) return "config takes a setting and at most one value";
  if (words.empty()) return "";
  if (words[0] == data::kLockSetting) {
    if (words.size() == 2 && !lock_day(words[1])) {
      return std::string(data::kLockSetting) +
             " is a date (mm/dd/yy or yyyy-mm-dd) or none, not \"" + words[1] + "\"";
    }
    return "";
  }
  if (words[0] != data::kDateWindowSetting) {
    return "no setting \"" + words[0] + "\" (the settings are " + data::kDateWindowSetting + ", " +
           data::kLockSetting + " and account N tax-line|vat)";
  }
  if (words.size() == 2 && !DateWindow::parse(words[1])) {
    return std::string(data::kDateWindowSetting) +
           " is legacy or a year from 1801 to 2000, not \"" + words[1] + "\"";
  }
  return "";
}

int configure(const std::vector<std::string>& words, bool force, Io io) {
  if (!words.empty() && words[0] == "account") return configure_account(words, io);
  const bool lock_named = !words.empty() && words[0] == data::kLockSetting;
  if (words.size() == 2) {
    return lock_named ? keep_lock(*lock_day(words[1]), io)
                      : keep(*DateWindow::parse(words[1]), force, io);
  }
  DateWindow window;
  int64_t lock = 0;
  if (const int status = kept_settings(&window, &lock, io); status != 0) return status;
  if (words.empty()) {
    std::fprintf(io.out, "%s\n%s\n", window_line(window).c_str(), lock_line(lock).c_str());
  } else {
    std::fprintf(io.out, "%s\n", lock_named ? lock_text(lock).c_str() : window.text().c_str());
  }
  return 0;
}

}  // namespace tool
