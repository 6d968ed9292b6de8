// The start-up box of recurring expenses due: RECUR.DAT read beside the books, the box, and the
// post on Enter.
#include "app/due_box.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/recur.h"
#include "data/style.h"
#include "model/cp437.h"
#include "model/picture.h"
#include "runtime/files/keyed_file.h"
#include "runtime/screen/boxes.h"
#include "runtime/screen/screen.h"

namespace app {
namespace {

// "3/01/26    1,200.00  RENT": the date as the screens show it, the amount, the payee.
std::string due_line(const data::Due& d) {
  std::string date = model::format_number(model::date_picture(), d.date);
  date = date.substr(date.find_first_not_of(' '));  // a box's line starts at its first letter
  char line[96];
  std::snprintf(line, sizeof line, "%-8s %10s  %s", date.c_str(),
                model::format_number(model::amount_picture(), d.schedule.cents).c_str(),
                d.schedule.payee.c_str());
  return line;
}

}  // namespace

void offer_due_recurring() {
  if (!data::present_style()) return;
  data::place_recur();
  if (!runtime::file_exists(REC::FILE)) return;
  runtime::open(REC::FILE);
  if (runtime::errorcode() != 0) return;  // expense-tool check names what is wrong with it
  struct Closer {
    ~Closer() { runtime::close(REC::FILE); }
  } const closer;
  std::vector<data::Due> due;
  if (!data::due_occurrences(runtime::today(), &due).empty() || due.empty()) return;
  std::vector<std::string> lines;
  for (const data::Due& d : due) lines.push_back(due_line(d));
  if (!runtime::question_box("Recurring Expenses Due", lines, "Enter: enter them   Esc: later")) {
    return;
  }
  std::vector<std::string> entered;
  if (const std::string why = data::post_occurrences(due, &entered); !why.empty()) {
    runtime::question_box("Not Entered", {model::cp437_plain(why), "Nothing was entered."},
                          "Enter or Esc: go on");
  }
}

}  // namespace app
