// Recurring expenses: the layout of RECUR.DAT, the dates a schedule falls on, the count of what
// each entered (a setting of TRANSACT.DAT), and entering what is due in one transaction.
#include "data/recur.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "data/dates.h"
#include "data/history.h"
#include "data/layout.h"
#include "data/period_lock.h"
#include "data/records.h"
#include "data/rules.h"
#include "runtime/files/history.h"
#include "runtime/files/settings.h"
#include "runtime/record/packed.h"

namespace data {
namespace {

// The fields lie end to end: a packed decimal of n digits takes n / 2 + 1 bytes, so ID with its 5
// digits fills bytes 0 to 2 and EVERY starts at 3. AMOUNT has 7 digits in all and fills 13 to 16.
// Widening one field moves those after it and changes the record length below.
const FieldDef kId = decimal_field("ID", 0, 5, 0);
const FieldDef kEvery = decimal_field("EVERY", 3, 1, 0);
const FieldDef kDay = decimal_field("DAY", 4, 3, 0);
const FieldDef kMonth = decimal_field("MONTH", 6, 3, 0);
const FieldDef kType = decimal_field("TYPE", 8, 3, 0);
const FieldDef kAccount = decimal_field("ACCOUNT", 10, 5, 0);
const FieldDef kAmount = decimal_field("AMOUNT", 13, 5, 2);
const FieldDef kFrom = decimal_field("FROM", 17, 7, 0);
const FieldDef kUntil = decimal_field("UNTIL", 21, 7, 0);
const FieldDef kPayee = string_field("PAYEE", 25, 30);

// The length is the end of the last field: PAYEE starts at 25 and has 30 characters, which makes
// 55. ID_KEY stands first in the key list, and REC::ID_KEY refers to it by that position, 0.
const FileDef kRecur{"RECUR",
                     55,
                     {kId, kEvery, kDay, kMonth, kType, kAccount, kAmount, kFrom, kUntil, kPayee},
                     {KeyDef{"ID_KEY", {component(kId)}, true, false}}};

// Reading, writing and removing a count all build its name here. With another prefix the counts
// already stored would no longer be found, and the occurrences they cover would be due again.
std::string mark_name(int64_t id) { return "recur:" + std::to_string(id); }

// Reads the error state the last file service left, so it must be called before another service
// call replaces that state.
std::string file_failure(const runtime::KeyedFile& file) {
  std::string why =
      file.file_name() + ": error " + std::to_string(runtime::errorcode()) + " " + runtime::error();
  const std::string detail = runtime::last_error_detail();
  return detail.empty() ? why : why + " (" + detail + ")";
}

// Tries the days downward until day_number knows the date, since it answers 0 for one that does
// not exist: for April 31 gives 0 and 30 is the answer. Where no day is known, 28 is returned and
// the caller's own day_number has to find out.
int days_in_month(int year, int month) {
  for (int d = 31; d >= 28; --d) {
    if (day_number(year, month, d) != 0) return d;
  }
  return 28;
}

// The %c at the end catches trailing text: "2026-01-31" converts three values, "2026-01-31x" four,
// and anything but three gives 0. A date the calendar does not have gives 0 through day_number.
int64_t parse_iso(const std::string& text) {
  int y = 0, m = 0, d = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &end) != 3) return 0;
  return day_number(y, m, d);
}

// The word for 0 is part of the history text: parse_post_detail accepts "none" as a missing date
// before the post.
std::string day_or_none(int64_t day) { return day == 0 ? "none" : iso_day(day); }

// Numbers are taken scaled, so an amount of 1200.00 arrives as 120000 cents. EVERY is cast
// unchecked; a value outside the enumeration matches no case in occurrences and yields no dates.
Schedule schedule_in_buffer() {
  Schedule s;
  s.id = REC::ID.scaled();
  s.every = static_cast<Every>(REC::EVERY.scaled());
  s.day = static_cast<int>(REC::DAY.scaled());
  s.month = static_cast<int>(REC::MONTH.scaled());
  s.type = REC::TYPE.scaled();
  s.account = REC::ACCOUNT.scaled();
  s.cents = REC::AMOUNT.scaled();
  std::string payee = REC::PAYEE.str();
  // For a field of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
  // is erased.
  payee.erase(payee.find_last_not_of(' ') + 1);
  s.payee = payee;
  s.from = REC::FROM.scaled();
  s.until = REC::UNTIL.scaled();
  return s;
}

}  // namespace

const runtime::FileDef& recur_layout() { return kRecur; }

// Day 4, 1 January 1801, was a Thursday.
int weekday(int64_t day) { return static_cast<int>((day - 4 + 3) % 7) + 1; }

// An open file stays where it is. The place comes from TRANSACT.DAT at the moment of the call, so
// that file has to be placed first.
void place_recur() {
  if (!REC::FILE.is_open()) REC::FILE.set_location(TRA::FILE.location());
}

std::vector<int64_t> occurrences(const Schedule& s, int64_t after, int64_t through) {
  std::vector<int64_t> dates;
  // The day `after` was entered already, so the search starts one day later, but not before the
  // schedule's own first day. With 0 for nothing entered yet, the first day decides.
  const int64_t first = std::max(s.from, after + 1);
  const int64_t last = s.until == 0 ? through : std::min(through, s.until);
  CivilDate start;
  if (first > last || !civil_date(first, &start)) return dates;
  switch (s.every) {
    case Every::kWeek: {
      // Moves on to the first matching weekday, staying put if `first` is one. From a Wednesday
      // (3) to Monday (1): (1 - 3 + 7) % 7 = 5 days. Adding 7 keeps the remainder from going
      // negative.
      int64_t d = first + (s.day - weekday(first) + 7) % 7;
      for (; d <= last; d += 7) dates.push_back(d);
      break;
    }
    case Every::kMonth:
      // Each date is worked out from s.day and not from the date before, so a short month does not
      // pull the later ones forward: day 31 gives 31 January, 28 February, 31 March. The loop has
      // no end condition of its own; it stops past `last` or when day_number gives 0 at the end of
      // the calendar.
      for (int y = start.year, m = start.month;; ++m) {
        if (m > 12) {
          m = 1;
          ++y;
        }
        const int64_t d = day_number(y, m, std::min(s.day, days_in_month(y, m)));
        if (d == 0 || d > last) break;
        // The walk begins with the month of `first`, whose date may lie before it: from 15 April a
        // schedule on day 10 starts on 10 May.
        if (d >= first) dates.push_back(d);
      }
      break;
    case Every::kYear:
      // The month length is asked for each year anew, so 29 February gives 28 February 2027 and 29
      // February 2028.
      for (int y = start.year;; ++y) {
        const int64_t d = day_number(y, s.month, std::min(s.day, days_in_month(y, s.month)));
        if (d == 0 || d > last) break;
        if (d >= first) dates.push_back(d);
      }
      break;
  }
  return dates;
}

std::string schedule_words(const Schedule& s) {
  static const char* const kWeekdays[] = {"",         "Monday", "Tuesday",  "Wednesday",
                                          "Thursday", "Friday", "Saturday", "Sunday"};
  static const char* const kMonths[] = {"",        "January",  "February", "March",  "April",
                                        "May",     "June",     "July",     "August", "September",
                                        "October", "November", "December"};
  std::string when;
  switch (s.every) {
    case Every::kWeek:
      // The clamp keeps a day outside 1 ... 7 inside the table; entry 0 is a filler so that 1 is
      // Monday.
      when = std::string("every week on ") + kWeekdays[std::clamp(s.day, 1, 7)];
      break;
    case Every::kMonth:
      when = "every month on day " + std::to_string(s.day);
      break;
    case Every::kYear:
      when = "every year on " + std::to_string(s.day) + " " + kMonths[std::clamp(s.month, 1, 12)];
      break;
  }
  char amount[32];
  // The sign is printed on its own because the whole part of a small negative amount is 0 and
  // would lose it: -50 cents becomes "-0.50".
  std::snprintf(amount, sizeof amount, "%s%lld.%02lld", s.cents < 0 ? "-" : "",
                static_cast<long long>(std::llabs(s.cents) / 100),
                static_cast<long long>(std::llabs(s.cents) % 100));
  // The payee goes in as its CP437 bytes, so the caller must convert the text before showing it as
  // UTF-8.
  std::string words = when + ", account " + std::to_string(s.account) + ", type " +
                      std::to_string(s.type) + ", " + amount + ", " + s.payee + ", from " +
                      iso_day(s.from);
  if (s.until != 0) words += " until " + iso_day(s.until);
  return words;
}

// ---- The schedules ----

std::string read_schedules(std::vector<Schedule>* schedules) {
  schedules->clear();
  // Puts the position before the lowest number, so the first next() reads the first schedule
  // wherever the file stood.
  runtime::set(REC::ID_KEY);
  for (;;) {
    runtime::next(REC::FILE);
    // Running out of records is the normal end, and an empty file gives an empty list. On another
    // error the schedules read so far stay in the list.
    if (runtime::errorcode() == runtime::kRecordNotAvailable) return "";
    if (runtime::errorcode() != 0) return file_failure(REC::FILE);
    schedules->push_back(schedule_in_buffer());
  }
}

std::string entered_through(int64_t id, int64_t* day) {
  *day = 0;
  const std::optional<std::string> kept = runtime::read_setting(TRA::FILE, mark_name(id));
  // Checked before the value is used: a failed read taken for "nothing entered" would make the
  // occurrences since the first day due again.
  if (runtime::errorcode() != 0) return file_failure(TRA::FILE);
  if (kept) *day = parse_iso(*kept);
  return "";
}

std::string add_schedule(Schedule* s) {
  // Going backward from the end of the key reads the highest number: after 7 the new schedule gets
  // 8, and in an empty file 1. Gaps lower down are not filled, but the number of a removed last
  // schedule comes back.
  runtime::set(REC::ID_KEY);
  runtime::previous(REC::FILE);
  int64_t id = 1;
  if (runtime::errorcode() == 0) {
    id = REC::ID.scaled() + 1;
  } else if (runtime::errorcode() != runtime::kRecordNotAvailable) {
    return file_failure(REC::FILE);
  }
  // A count left by a schedule of that number removed before is no count of this one.
  runtime::remove_setting(TRA::FILE, mark_name(id));
  // The old count must be gone before the schedule is stored, as an old date would hide the new
  // schedule's occurrences up to that day.
  if (runtime::errorcode() != 0) return file_failure(TRA::FILE);
  runtime::clear(REC::FILE);
  REC::ID.set_scaled(id);
  REC::EVERY.set_scaled(static_cast<int64_t>(s->every));
  REC::DAY.set_scaled(s->day);
  REC::MONTH.set_scaled(s->month);
  REC::TYPE.set_scaled(s->type);
  REC::ACCOUNT.set_scaled(s->account);
  REC::AMOUNT.set_scaled(s->cents);
  REC::FROM.set_scaled(s->from);
  REC::UNTIL.set_scaled(s->until);
  REC::PAYEE = s->payee;
  runtime::add(REC::FILE);
  if (runtime::errorcode() != 0) return file_failure(REC::FILE);
  // The caller's schedule gets its number once the record is written; after a failure its id is
  // unchanged.
  s->id = id;
  return "";
}

std::string remove_schedule(int64_t id) {
  runtime::clear(REC::FILE);
  REC::ID.set_scaled(id);
  // erase() works on the current record, so the schedule is read by its key first, which also
  // tells an unknown number from a file error.
  runtime::get(REC::FILE, REC::ID_KEY);
  if (runtime::errorcode() == runtime::kRecordNotFound) return "no schedule " + std::to_string(id);
  if (runtime::errorcode() != 0) return file_failure(REC::FILE);
  runtime::erase(REC::FILE);
  if (runtime::errorcode() != 0) return file_failure(REC::FILE);
  // A count left behind if this step fails is cleared by add_schedule before the number is used
  // again.
  runtime::remove_setting(TRA::FILE, mark_name(id));
  return runtime::errorcode() == 0 ? "" : file_failure(TRA::FILE);
}

std::vector<std::string> recur_setting_names(const std::vector<Schedule>& schedules) {
  std::vector<std::string> names;
  for (const Schedule& s : schedules) names.push_back(mark_name(s.id));
  return names;
}

// ---- What is due ----

std::string due_occurrences(int64_t today, std::vector<Due>* due) {
  due->clear();
  std::vector<Schedule> schedules;
  if (std::string why = read_schedules(&schedules); !why.empty()) return why;
  for (const Schedule& s : schedules) {
    int64_t through = 0;
    if (std::string why = entered_through(s.id, &through); !why.empty()) return why;
    for (int64_t d : occurrences(s, through, today)) due->push_back(Due{s, d});
  }
  // Stable, so occurrences of one day stay in the order of schedule numbers and take their
  // references in that order. Each schedule's dates also stay rising, which post_occurrences
  // needs.
  std::stable_sort(due->begin(), due->end(),
                   [](const Due& a, const Due& b) { return a.date < b.date; });
  return "";
}

std::string due_refusal(const Due& due) {
  if (std::string why = check_transaction_date(due.date); !why.empty()) return why;
  if (std::string why = check_period_lock(due.date); !why.empty()) return why;
  // The look-ups read into the TYPES.DAT and ACCOUNTS.DAT buffers, so what a caller held there is
  // replaced.
  if (!type_exists(due.schedule.type)) {
    return "no type " + std::to_string(due.schedule.type) + " in TYPES.DAT";
  }
  if (!account_exists(due.schedule.account)) {
    return "no account " + std::to_string(due.schedule.account) + " in ACCOUNTS.DAT";
  }
  return "";
}

std::string post_occurrences(const std::vector<Due>& due, std::vector<std::string>* entered) {
  entered->clear();
  std::string refused;
  // All occurrences are checked before the bulk work begins, so the answer lists each refusal,
  // joined by "; ", and the file has not been touched.
  for (const Due& d : due) {
    if (std::string why = due_refusal(d); !why.empty()) {
      refused += (refused.empty() ? "" : "; ") + iso_day(d.date) + " of schedule " +
                 std::to_string(d.schedule.id) + ": " + why;
    }
  }
  if (!refused.empty()) return refused;
  // The bulk work holds TRANSACT.DAT: the counts read now stay true until the commit.
  runtime::begin_bulk(TRA::FILE);
  if (runtime::errorcode() != 0) return file_failure(TRA::FILE);
  // Runs at each return from here on and undoes the bulk work unless it was committed. A returned
  // text is built before this destructor, so file_failure still sees the error of the step that
  // failed and not that of the rollback.
  struct Ending {
    ~Ending() {
      if (runtime::in_bulk(TRA::FILE)) runtime::rollback_bulk(TRA::FILE);
      runtime::forget_bulk_name(TRA::FILE);
    }
  } const ending;
  std::map<int64_t, CountMoved> moved;
  for (const Due& d : due) {
    auto it = moved.find(d.schedule.id);
    if (it == moved.end()) {
      CountMoved m{d.schedule.id, 0, 0};
      if (std::string why = entered_through(d.schedule.id, &m.before); !why.empty()) return why;
      // Starting equal marks a schedule that has entered nothing, which the loop over `moved` then
      // skips.
      m.after = m.before;
      it = moved.emplace(d.schedule.id, m).first;
    }
    // This test needs each schedule's dates in rising order: once 1 March is entered, a 1 February
    // that came later in the list would be passed over.
    if (d.date <= it->second.after) continue;  // entered meanwhile by another program
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(d.date);
    TRA::TYPE.set_scaled(d.schedule.type);
    TRA::ACCOUNT.set_scaled(d.schedule.account);
    TRA::AMOUNT.set_scaled(d.schedule.cents);
    TRA::DESC = d.schedule.payee;
    // The next free reference of its day, type and account, from 0.
    for (int64_t reference = 0;; ++reference) {
      // The loop ends here when the number no longer fits the field: with 5 digits 99999 is the
      // last one tried.
      if (!TRA::REFERENCE.set_scaled(reference)) {
        return iso_day(d.date) + " of schedule " + std::to_string(d.schedule.id) +
               ": no free reference is left for this date, type and account";
      }
      runtime::add(TRA::FILE);
      // TRANS_KEY holds date, type, account and reference, so a duplicate means this reference is
      // taken: with 0 and 1 in use the record goes in under 2. Success and other errors both leave
      // the loop and are told apart below.
      if (runtime::errorcode() != runtime::kDuplicateKey) break;
    }
    if (runtime::errorcode() != 0) return file_failure(TRA::FILE);
    // Copied after the add, so the bytes contain the reference that was found.
    entered->emplace_back(reinterpret_cast<const char*>(TRA::FILE.buffer()),
                          static_cast<size_t>(TRA::FILE.record_length()));
    it->second.after = d.date;
  }
  std::string detail;
  for (const auto& [id, m] : moved) {
    if (m.after == m.before) continue;
    runtime::write_setting_in_bulk(TRA::FILE, mark_name(id), iso_day(m.after));
    if (runtime::errorcode() != 0) return file_failure(TRA::FILE);
    // parse_post_detail reads this text back for an undo, so both must change together. An example
    // is "schedule 3: none -> 2026-01-31; schedule 5: 2026-01-05 -> 2026-02-05".
    detail += (detail.empty() ? "" : "; ") + std::string("schedule ") + std::to_string(id) + ": " +
              day_or_none(m.before) + " -> " + iso_day(m.after);
  }
  runtime::name_bulk_work(TRA::FILE, runtime::WorkName{kRecurWork, detail});
  runtime::commit_bulk(TRA::FILE);
  if (runtime::errorcode() != 0) {
    // Nothing was stored, so the list must not name transactions.
    entered->clear();
    return file_failure(TRA::FILE);
  }
  return "";
}

// Splits at the semicolons and reads each part by the pattern post_occurrences writes. An empty
// detail is valid and gives no counts. On false, parts read earlier may remain in the list, so it
// counts only when the answer is true.
bool parse_post_detail(const std::string& detail, std::vector<CountMoved>* moved) {
  moved->clear();
  std::istringstream parts(detail);
  for (std::string part; std::getline(parts, part, ';');) {
    if (!part.empty() && part[0] == ' ') part.erase(0, 1);
    long long id = 0;
    char before[16] = {}, after[16] = {};
    // The width 15 leaves room for the closing zero in the 16-byte arrays.
    if (std::sscanf(part.c_str(), "schedule %lld: %15s -> %15s", &id, before, after) != 3) {
      return false;
    }
    CountMoved m{id, std::string(before) == "none" ? 0 : parse_iso(before), parse_iso(after)};
    // A date that fails to parse is also 0, and restore_counts would take that for "none" and
    // remove the count, so 0 is accepted before the post only with the word itself.
    if (m.after == 0 || (m.before == 0 && std::string(before) != "none")) return false;
    moved->push_back(m);
  }
  return true;
}

std::string restore_counts(const std::vector<CountMoved>& moved) {
  for (const CountMoved& m : moved) {
    // A missing setting is how entered_through knows that nothing was entered, so the count is
    // removed here and not written with an empty date.
    if (m.before == 0) {
      runtime::remove_setting_in_bulk(TRA::FILE, mark_name(m.id));
    } else {
      runtime::write_setting_in_bulk(TRA::FILE, mark_name(m.id), iso_day(m.before));
    }
    // Stops at the first failure with earlier steps still in the bulk work; rolling it back is up
    // to the caller who began it.
    if (runtime::errorcode() != 0) return file_failure(TRA::FILE);
  }
  return "";
}

}  // namespace data

namespace REC {
// The order of definition matters: the layout constants above are built first, then FILE, then the
// fields, which are bound to its buffer.
runtime::KeyedFile FILE(data::kRecur);
runtime::DecimalField ID(FILE.buffer(), data::kId);
runtime::DecimalField EVERY(FILE.buffer(), data::kEvery);
runtime::DecimalField DAY(FILE.buffer(), data::kDay);
runtime::DecimalField MONTH(FILE.buffer(), data::kMonth);
runtime::DecimalField TYPE(FILE.buffer(), data::kType);
runtime::DecimalField ACCOUNT(FILE.buffer(), data::kAccount);
runtime::DecimalField AMOUNT(FILE.buffer(), data::kAmount);
runtime::DecimalField FROM(FILE.buffer(), data::kFrom);
runtime::DecimalField UNTIL(FILE.buffer(), data::kUntil);
runtime::StringField PAYEE(FILE.buffer(), data::kPayee);
runtime::Key ID_KEY(FILE, 0);
}  // namespace REC
