// The start-up box of recurring expenses due: RECUR.DAT read beside the books, the box (the dates
// as the screens show them; past ten lines, one that counts and totals them all), the post on
// Enter and the box that says what it entered.
#include "app/due_box.h"

#include <cstdint>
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

// The lines the box lists one by one; beyond them one line counts the rest and totals them all.
constexpr size_t kListed = 10;
// The payee is cut where the box's line ends (48 columns).
constexpr size_t kPayeeWidth = 28;

// " 3/01/26   1,200.00  RENT": the date and the amount as the screens show them, the payee.
std::string due_line(const data::Due& d) {
  const std::string payee = d.schedule.payee.substr(0, kPayeeWidth);
  return model::format_number(model::date_picture(), d.date) + " " +
         model::format_number(model::amount_picture(), d.schedule.cents) + "  " + payee;
}

// An amount of any size with its thousands commas: "-1,234,567.89".
std::string total_text(int64_t cents) {
  const uint64_t m = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string whole = std::to_string(m / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) {
    whole.insert(static_cast<size_t>(at), ",");
  }
  char decimals[4];
  std::snprintf(decimals, sizeof decimals, "%02u", static_cast<unsigned>(m % 100));
  return (cents < 0 ? "-" : "") + whole + "." + decimals;
}

int64_t total_of(const std::vector<data::Due>& due) {
  int64_t cents = 0;
  for (const data::Due& d : due) cents += d.schedule.cents;
  return cents;
}

std::string count_text(size_t n) { return std::to_string(n) + (n == 1 ? " expense" : " expenses"); }

// The box's lines: each occurrence, or the first ones and a line that counts and totals all.
std::vector<std::string> due_lines(const std::vector<data::Due>& due) {
  std::vector<std::string> lines;
  const size_t listed = due.size() <= kListed + 1 ? due.size() : kListed;
  for (size_t i = 0; i < listed; ++i) lines.push_back(due_line(due[i]));
  if (listed < due.size()) {
    lines.push_back("... and " + std::to_string(due.size() - listed) + " more: " +
                    count_text(due.size()) + ", " + total_text(total_of(due)) + " in all");
  }
  return lines;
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
  if (!runtime::question_box("Recurring Expenses Due", due_lines(due),
                             "Enter: enter them   Esc: later")) {
    return;
  }
  std::vector<std::string> entered;
  if (const std::string why = data::post_occurrences(due, &entered); !why.empty()) {
    runtime::question_box("Not Entered", {model::cp437_plain(why), "Nothing was entered."},
                          "Enter or Esc: go on");
    return;
  }
  // What the post did, so that the title screen does not follow as if nothing had happened.
  runtime::question_box(
      "Recurring Expenses Entered",
      {count_text(entered.size()) + " entered, " + total_text(total_of(due)) + " in all.",
       "They are in the list of transactions."},
      "Enter or Esc: go on");
}

}  // namespace app
