// The books' history read together from the three files and told in words.
#include "data/history.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "data/dates.h"
#include "data/records.h"
#include "runtime/record/packed.h"

namespace data {
namespace {

// A packed decimal of n digits takes n / 2 + 1 bytes: 2 for three digits, 3 for five, 4 for seven.
// Bytes too short to hold the field give 0 instead of a read past their end.
int64_t decimal_at(const std::string& bytes, int offset, int digits) {
  if (bytes.size() < static_cast<size_t>(offset + digits / 2 + 1)) return 0;
  return runtime::unpack_decimal(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, digits);
}

std::string counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Transactions leave the switch and share the final return, which also gives the function an
// answer on every path.
const char* records_word(BookFile file, int64_t n) {
  switch (file) {
    case BookFile::kAccounts:
      return n == 1 ? "account" : "accounts";
    case BookFile::kTypes:
      return n == 1 ? "type" : "types";
    case BookFile::kTransactions:
      break;
  }
  return n == 1 ? "transaction" : "transactions";
}

// Text that does not parse as runs counts as 0, so entry_words then tells of no records rather
// than failing.
int64_t count_of(const std::string& runs) {
  std::vector<std::pair<int64_t, int64_t>> parsed;
  return runtime::parse_runs(runs, &parsed) ? runtime::runs_count(parsed) : 0;
}

}  // namespace

runtime::KeyedFile& book_file(BookFile file) {
  switch (file) {
    case BookFile::kAccounts:
      return ACC::FILE;
    case BookFile::kTypes:
      return TYP::FILE;
    case BookFile::kTransactions:
      break;
  }
  return TRA::FILE;
}

const char* book_file_word(BookFile file) {
  switch (file) {
    case BookFile::kAccounts:
      return "accounts";
    case BookFile::kTypes:
      return "types";
    case BookFile::kTransactions:
      break;
  }
  return "transactions";
}

// Files that are not open are passed over without an error. When a read fails, the entries
// gathered so far stay in the list, unsorted, so a caller must look at the answer before using
// them.
std::string read_books_history(int64_t from, int64_t to, std::vector<BooksEntry>* entries) {
  entries->clear();
  for (BookFile f : kBookFiles) {
    runtime::KeyedFile& file = book_file(f);
    if (!file.is_open()) continue;
    const bool read = runtime::read_history(file, 0, from, to, [&](const auto& e) {
      entries->push_back(BooksEntry{f, e});
      return true;
    });
    if (!read) {
      return "cannot read the history of " + file.file_name() + ": error " +
             std::to_string(runtime::errorcode()) + " " + runtime::error() + " (" +
             runtime::last_error_detail() + ")";
    }
  }
  // Comparing with > puts the newest entry first. At the same time the file later in BookFile
  // comes first, and the sequence number decides only between entries of one file.
  std::stable_sort(entries->begin(), entries->end(), [](const BooksEntry& a, const BooksEntry& b) {
    return std::tuple(a.entry.at, static_cast<int>(a.file), a.entry.seq) >
           std::tuple(b.entry.at, static_cast<int>(b.file), b.entry.seq);
  });
  return "";
}

// An empty answer means no date: day 0, or a number civil_date refuses. record_words relies on
// this to fall back to the bare day number.
std::string iso_day(int64_t day) {
  CivilDate d;
  if (day == 0 || !civil_date(day, &d)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// The offsets are written out here and not taken from the layout, so they must change with it. A
// transaction holds its date at 0 (4 bytes), type at 4 (2), reference at 6 (3) and account at 9
// (3); the words name the account before the reference although the record has them the other way
// round.
std::string record_words(BookFile file, const std::string& bytes) {
  switch (file) {
    case BookFile::kAccounts:
      return "account " + std::to_string(decimal_at(bytes, 0, 5));
    case BookFile::kTypes:
      return "type " + std::to_string(decimal_at(bytes, 0, 3));
    case BookFile::kTransactions:
      break;
  }
  const int64_t day = decimal_at(bytes, 0, 7);
  const std::string date = iso_day(day);
  return "the transaction of " + (date.empty() ? "day " + std::to_string(day) : date) + ", type " +
         std::to_string(decimal_at(bytes, 4, 3)) + ", account " +
         std::to_string(decimal_at(bytes, 9, 5)) + ", reference " +
         std::to_string(decimal_at(bytes, 6, 5));
}

// An entry with a before or after image tells of one record; one with neither is bulk work, told
// by the counts of its runs.
std::string entry_words(const BooksEntry& be) {
  const runtime::store::HistoryEntry& e = be.entry;
  const bool single = !e.before.empty() || !e.after.empty();
  if (single) {
    // The after image is preferred, so a record whose key changed is named by its new key. Only a
    // delete is named by the before image.
    const std::string& record = e.after.empty() ? e.before : e.after;
    std::string verb = e.before.empty() ? "added " : e.after.empty() ? "deleted " : "changed ";
    // The verb after the colon tells what the undo itself did to the record: an undo that removed
    // one reads "took back entry 12: deleted account 100".
    if (e.action == kUndoWork) verb = "took back entry " + std::to_string(e.undoes) + ": " + verb;
    return verb + record_words(be.file, record);
  }
  const int64_t added = count_of(e.added), removed = count_of(e.removed);
  // Passing 1 and 2 to records_word fetches the singular and the plural; counted then picks by the
  // real number.
  const std::string what_added = counted(added, records_word(be.file, 1), records_word(be.file, 2));
  const std::string what_removed =
      counted(removed, records_word(be.file, 1), records_word(be.file, 2));
  if (e.action == kImportWork || e.action == kStatementWork) {
    return "imported " + what_added + " from " + e.detail;
  }
  if (e.action == kPurgeWork) return "moved " + what_removed + " " + e.detail + " to the archive";
  if (e.action == kRestoreWork)
    return "restored " + what_added + " " + e.detail + " from the archive";
  if (e.action == kCopyWork) return "copied " + what_added + " " + e.detail;
  if (e.action == kRecurWork) {
    return "entered " + counted(added, "recurring transaction", "recurring transactions") + " (" +
           e.detail + ")";
  }
  // Bulk undos and actions without a phrase of their own end here, with the counts added when not
  // zero: "took back entry 7 (...): 3 transactions added, 1 transaction removed".
  std::string words = e.action == kUndoWork
                          ? "took back entry " + std::to_string(e.undoes) + " (" + e.detail + ")"
                          : e.action + (e.detail.empty() ? "" : " (" + e.detail + ")");
  if (added > 0) words += ": " + what_added + " added";
  if (removed > 0) words += std::string(added > 0 ? ", " : ": ") + what_removed + " removed";
  return words;
}

// Times are microseconds since 1970, hence the division down to the seconds that localtime_r
// takes. The words follow the time zone of the machine that shows them.
std::string local_time(int64_t at) {
  const std::time_t seconds = static_cast<std::time_t>(at / 1000000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Gives local midnight in the microseconds of the history's entries, so the two can be compared
// directly. A day that is no date gives 0.
int64_t day_start(int64_t day) {
  CivilDate d;
  if (!civil_date(day, &d)) return 0;
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  // Leaves it to mktime to find out whether summer time holds on that day; a fixed value could
  // shift midnight by an hour.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000000;
}

// Taken from the start of the next day, not by adding 24 hours, so days of 23 or 25 hours at a
// clock change end correctly.
int64_t day_end(int64_t day) { return day_start(day + 1) - 1; }

std::string period_detail(int64_t from, int64_t to) {
  return "dated " + iso_day(from) + " ... " + iso_day(to);
}

// Reads back the text period_detail writes, so the two formats must change together.
bool parse_period_detail(const std::string& detail, int64_t* from, int64_t* to) {
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  // The last %c catches anything after the second date: trailing text makes the count 7 instead of
  // 6, and the detail is refused.
  char end = 0;
  if (std::sscanf(detail.c_str(), "dated %4d-%2d-%2d ... %4d-%2d-%2d%c", &y1, &m1, &d1, &y2, &m2,
                  &d2, &end) != 6) {
    return false;
  }
  *from = day_number(y1, m1, d1);
  *to = day_number(y2, m2, d2);
  // A day number of 0 is taken as no date, and a period that ends before it starts is refused. The
  // outputs are already written by then, so they mean something only when the answer is true.
  return *from != 0 && *to != 0 && *from <= *to;
}

}  // namespace data
