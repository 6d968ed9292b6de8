// expense-tool recur: the schedules of recurring expenses (data/recur.h) kept in RECUR.DAT beside
// the books, what is due of them and entering it.
//   recur add     keeps a new schedule, checked as the forms check a transaction: the type and
//                 account exist, the amount and payee fit;
//   recur list    every schedule, with the last date it entered;
//   recur remove  forgets one;
//   recur due     the occurrences due up to today and not yet entered, by date;
//   recur post    enters them, each named as the export writes it, in one transaction; posting
//                 again enters nothing twice.
#include "data/recur.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/history.h"
#include "data/records.h"
#include "data/rules.h"
#include "tool/books/books.h"
#include "tool/common/data_files.h"
#include "tool/common/record_check.h"
#include "tool/common/record_csv.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// RECUR.DAT, the books and the look-up files, open for one command and closed after it.
class RecurFiles {
 public:
  ~RecurFiles() {
    runtime::close(REC::FILE);
    close_books();
  }
  // Opens the books for writing as the program does (made when missing) and RECUR.DAT (made
  // when `make`; else a missing one holds no schedules: *present false). "" or why not.
  std::string open_for_writing(bool make, bool* present) {
    if (std::string why = data::open_books(data::books_location()); !why.empty()) return why;
    return open_recur(Access::kWrite, make, present);
  }
  // Opens TRANSACT.DAT and RECUR.DAT for reading only (a missing one holds nothing).
  std::string open_for_reading(bool* present) {
    *present = false;
    if (!runtime::file_exists(TRA::FILE)) return "";
    std::string error;
    if (!open_file(TRA::FILE, Access::kRead, false, nullptr, &error)) return error;
    return open_recur(Access::kRead, false, present);
  }

 private:
  static std::string open_recur(Access access, bool make, bool* present) {
    data::place_recur();
    *present = runtime::file_exists(REC::FILE);
    if (!*present && !make) return "";
    std::string error;
    if (!open_file(REC::FILE, access, make, nullptr, &error)) return error;
    *present = true;
    return "";
  }
};

int failed(Io io, const std::string& why) {
  std::fprintf(io.err, "expense-tool: recur: %s\n", why.c_str());
  return 1;
}

// The schedule of the request, checked as the forms check a transaction. "" or why not.
std::string checked(const RecurRequest& r, data::Schedule* s) {
  *s = r.schedule;
  if (!data::type_exists(s->type)) return "no type " + std::to_string(s->type) + " in TYPES.DAT";
  if (!data::account_exists(s->account)) {
    return "no account " + std::to_string(s->account) + " in ACCOUNTS.DAT";
  }
  if (std::string why = data::check_fits(TRA::AMOUNT, s->cents, "amount"); !why.empty()) {
    return why;
  }
  const std::optional<std::string> payee = data::exact_cp437(r.payee);
  if (!payee) return "the payee holds a character outside the PC character set";
  if (std::string why = data::check_text(TRA::DESC, *payee, "payee"); !why.empty()) return why;
  if (std::string why = data::check_typed_text(*payee, "payee"); !why.empty()) return why;
  s->payee = *payee;
  return "";
}

int add(const RecurRequest& r, Io io) {
  RecurFiles files;
  bool present = false;
  if (std::string why = files.open_for_writing(true, &present); !why.empty()) {
    return failed(io, why);
  }
  data::Schedule s;
  if (std::string why = checked(r, &s); !why.empty()) return failed(io, why + "; nothing was kept");
  if (std::string why = data::add_schedule(&s); !why.empty()) return failed(io, why);
  std::fprintf(io.out, "schedule %lld: %s\n", static_cast<long long>(s.id),
               field_text(data::schedule_words(s)).c_str());
  return 0;
}

int list(Io io) {
  RecurFiles files;
  bool present = false;
  if (std::string why = files.open_for_reading(&present); !why.empty()) return failed(io, why);
  std::vector<data::Schedule> schedules;
  if (present) {
    if (std::string why = data::read_schedules(&schedules); !why.empty()) return failed(io, why);
  }
  for (const data::Schedule& s : schedules) {
    int64_t through = 0;
    if (std::string why = data::entered_through(s.id, &through); !why.empty()) {
      return failed(io, why);
    }
    std::fprintf(io.out, "schedule %lld: %s; %s\n", static_cast<long long>(s.id),
                 field_text(data::schedule_words(s)).c_str(),
                 through == 0 ? "nothing entered yet"
                              : ("entered through " + data::iso_day(through)).c_str());
  }
  if (schedules.empty()) std::fprintf(io.out, "no schedules\n");
  return 0;
}

int remove(const RecurRequest& r, Io io) {
  RecurFiles files;
  bool present = false;
  if (std::string why = files.open_for_writing(false, &present); !why.empty()) {
    return failed(io, why);
  }
  if (!present) return failed(io, "no schedule " + std::to_string(r.id));
  if (std::string why = data::remove_schedule(r.id); !why.empty()) return failed(io, why);
  std::fprintf(io.out, "schedule %lld removed\n", static_cast<long long>(r.id));
  return 0;
}

// One occurrence as a line: "2026-03-01  schedule 3  account 100  type 2  1200.00  RENT".
std::string due_line(const data::Due& d) {
  return data::iso_day(d.date) + "  schedule " + std::to_string(d.schedule.id) + "  account " +
         std::to_string(d.schedule.account) + "  type " + std::to_string(d.schedule.type) + "  " +
         format_cents(d.schedule.cents) + "  " + field_text(d.schedule.payee);
}

int due_or_post(bool post, Io io) {
  RecurFiles files;
  bool present = false;
  const std::string why =
      post ? files.open_for_writing(false, &present) : files.open_for_reading(&present);
  if (!why.empty()) return failed(io, why);
  std::vector<data::Due> due;
  if (present) {
    if (std::string w = data::due_occurrences(today(), &due); !w.empty()) return failed(io, w);
  }
  if (due.empty()) {
    std::fprintf(io.out, "nothing is due\n");
    return 0;
  }
  if (!post) {
    bool types = false, accounts = false;
    std::string error;
    if (!open_lookup(TYP::FILE, &types, &error) || !open_lookup(ACC::FILE, &accounts, &error)) {
      return failed(io, error);
    }
    for (const data::Due& d : due) {
      const std::string refusal = data::due_refusal(d);
      std::fprintf(io.out, "%s%s\n", due_line(d).c_str(),
                   refusal.empty() ? "" : ("  (cannot be entered: " + refusal + ")").c_str());
    }
    std::fprintf(io.out, "%zu due\n", due.size());
    return 0;
  }
  std::vector<std::string> entered;
  if (std::string w = data::post_occurrences(due, &entered); !w.empty()) {
    return failed(io, w + "; nothing was entered");
  }
  for (const std::string& bytes : entered) {
    std::fprintf(io.out, "entered %s\n", record_csv(Table::kTransactions, bytes).c_str());
  }
  std::fprintf(io.out, "%zu %s entered into TRANSACT.DAT\n", entered.size(),
               entered.size() == 1 ? "transaction" : "transactions");
  return 0;
}

}  // namespace

int recur_command(const RecurRequest& request, Io io) {
  switch (request.action) {
    case RecurAction::kAdd:
      return add(request, io);
    case RecurAction::kList:
      return list(io);
    case RecurAction::kRemove:
      return remove(request, io);
    case RecurAction::kDue:
      return due_or_post(false, io);
    case RecurAction::kPost:
      break;
  }
  return due_or_post(true, io);
}

}  // namespace tool
