// Recurring expenses: schedules of a transaction that comes again every week, month or year
// (rent, utilities, subscriptions), and entering what is due of them.
//
// The schedules are RECUR.DAT, a keyed file beside the books (on a server, a set of tables).
// What each schedule has entered is kept with the transactions themselves: a setting of
// TRANSACT.DAT, "recur:ID", holds the date of the last occurrence entered, written in the same
// transaction as the transactions it counts. So a post that fails or is killed enters nothing
// and counts nothing, and one that is made enters each occurrence once: posting twice enters
// nothing twice, whatever happens between. Its entry in the books' history ("recur post") names
// every schedule with the dates it counted before and after, so that an undo puts both back.
//
// The dates a schedule falls on, from its first day (--from) to its last (--until, or none):
//  - every week on a day of the week, 1 Monday ... 7 Sunday;
//  - every month on a day of the month, 1 ... 31; in a month without that day, on its last day
//    (the 31st is the 30th of April and the 28th or 29th of February);
//  - every year on a day of the month of its first day; the 29th of February on the 28th in a
//    year that has none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

// RECUR.DAT: one record a schedule, 55 bytes.
namespace REC {
extern runtime::KeyedFile FILE;
extern runtime::DecimalField ID;       // 5 digits at 0: the schedule's number, from 1
extern runtime::DecimalField EVERY;    // 1 digit at 3: 1 week, 2 month, 3 year
extern runtime::DecimalField DAY;      // 3 digits at 4: the day of the week or of the month
extern runtime::DecimalField MONTH;    // 3 digits at 6: the month of a yearly one (else 0)
extern runtime::DecimalField TYPE;     // 3 digits at 8
extern runtime::DecimalField ACCOUNT;  // 5 digits at 10
extern runtime::DecimalField AMOUNT;   // 5 digits and 2 decimals at 13
extern runtime::DecimalField FROM;     // 7 digits at 17: the first day it may fall on
extern runtime::DecimalField UNTIL;    // 7 digits at 21: the last day (0: none)
extern runtime::StringField PAYEE;     // 30 characters at 25: the transactions' description
extern runtime::Key ID_KEY;            // key ID, no duplicates
}  // namespace REC

namespace data {

enum class Every { kWeek = 1, kMonth = 2, kYear = 3 };

struct Schedule {
  int64_t id = 0;
  Every every = Every::kMonth;
  int day = 1;    // of the week (1 Monday ... 7) or of the month (1 ... 31)
  int month = 0;  // a yearly schedule's month
  int64_t type = 0;
  int64_t account = 0;
  int64_t cents = 0;
  std::string payee;  // CP437, as the field holds it (blanks at the right dropped)
  int64_t from = 0;   // day numbers
  int64_t until = 0;  // 0: none
};

// An occurrence of a schedule that is due: its date.
struct Due {
  Schedule schedule;
  int64_t date = 0;
};

const runtime::FileDef& recur_layout();
// Places RECUR.DAT beside the transactions (when it is closed).
void place_recur();

// The day of the week of a day number: 1 Monday ... 7 Sunday.
int weekday(int64_t day);

// The dates the schedule falls on after `after` (not included) up to `through`, in order.
std::vector<int64_t> occurrences(const Schedule& schedule, int64_t after, int64_t through);

// The schedule in words: "every month on day 1, account 100, type 2, 1200.00, RENT, from
// 2026-01-01 until 2026-12-31".
std::string schedule_words(const Schedule& schedule);

// ---- Reading and keeping the schedules (RECUR.DAT open, TRANSACT.DAT open for the marks) ----

// Every schedule, in the order of their numbers. "" or why not.
std::string read_schedules(std::vector<Schedule>* schedules);
// The date of the last occurrence the schedule entered (0: none yet). "" or why not.
std::string entered_through(int64_t id, int64_t* day);
// Keeps a new schedule under the next free number (into schedule->id), the count of what it
// entered started afresh. "" or why not.
std::string add_schedule(Schedule* schedule);
// Forgets the schedule and its count. "" or why not ("no schedule 7").
std::string remove_schedule(int64_t id);
// The names of the counts TRANSACT.DAT keeps for the schedules ("recur:3"), for a copy.
std::vector<std::string> recur_setting_names(const std::vector<Schedule>& schedules);

// ---- What is due, and entering it (the books open for writing, RECUR.DAT open) ----

// The occurrences of every schedule due up to `today` and not yet entered, by date.
std::string due_occurrences(int64_t today, std::vector<Due>* due);
// Why an occurrence cannot be entered ("" when it can): a date outside the books' date window
// or before the period lock, a type or account that does not exist.
std::string due_refusal(const Due& due);
// Enters the occurrences (as due_occurrences gives them), each a transaction of the schedule's
// date, type, account, amount and payee under the next free reference of its day, type and
// account, and counts each schedule's last one entered, all in one transaction of TRANSACT.DAT.
// The transactions entered, in order, go to *entered (their bytes); "" or why not, nothing
// entered (each refusal of due_refusal named).
std::string post_occurrences(const std::vector<Due>& due, std::vector<std::string>* entered);

// The counts a post moved, as its entry of the history tells them: each schedule's number and
// its last date before and after. false for a detail that is no such text.
struct CountMoved {
  int64_t id = 0;
  int64_t before = 0;  // 0: none
  int64_t after = 0;
};
bool parse_post_detail(const std::string& detail, std::vector<CountMoved>* moved);
// Puts the counts back as they were before the post, as steps of the bulk work of TRANSACT.DAT
// under way (its undo). "" or why not.
std::string restore_counts(const std::vector<CountMoved>& moved);

}  // namespace data
