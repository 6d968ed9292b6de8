// The purge form: a box over the utility menu's box with the title "PURGE OLD TRANSACTIONS" on
// a yellow-on-blue band and a "▀" edge below it, the date before which transactions go, the
// number of transactions dated before it, the centred message line (the confirmation prompt
// and the result), and the legend of the keys at the foot.
#include "screens/purge_screen.h"

#include <cstdint>
#include <string>

#include "data/records.h"

namespace screens {
using model::colour_area;
using model::date_picture;
using model::display;
using model::entry;
using model::message_area;
using model::NumberVariable;
using model::pause_field;
using model::place_holder;
using model::repeat;
using model::ScreenDef;
using model::text;
using model::text_picture;
using model::Variable;
using model::with_note;
using model::with_topic;

namespace {

// The count shows as five digits with leading zeros, as a number picture of 5 shows it, and in
// as many digits as it has beyond 99,999, where that picture would show only stars.
class CountVariable : public Variable {
 public:
  bool is_text() const override { return true; }
  std::string text() const override {
    std::string digits = std::to_string(count_);
    if (digits.size() < kShortest) digits.insert(0, kShortest - digits.size(), '0');
    return digits;
  }
  int64_t number() const override { return count_; }
  bool set_number(int64_t scaled) override {
    if (scaled < 0) return false;
    count_ = scaled;
    return true;
  }

 private:
  static constexpr size_t kShortest = 5;
  int64_t count_ = 0;
};

int64_t date_value = 0;
NumberVariable date_variable(&date_value);
CountVariable count_variable;

ScreenDef build() {
  return {.rows = 15,
          .cols = 34,
          .top = 8,
          .left = 24,
          .color = 0x31,
          .elements = {
              colour_area(1, 1, 1, 34, 0x1E),                     // 1: the title band
              colour_area(2, 1, 1, 34, 0x39),                     // 2
              colour_area(13, 2, 1, 32, 0x1E),                    // 3: the legend band
              text(2, 1, repeat(34, "▀")),                        // 4
              text(1, 7, "PURGE OLD TRANSACTIONS"),               // 5
              text(4, 4, "Purge transactions dated"),             // 6
              text(6, 7, "Before Date:"),                         // 7
              text(8, 4, "Transactions found:"),                  // 8
              display(8, 24, text_picture(10), &count_variable),  // 9
              message_area(10, 3, 30, &WRK::MESSAGE),             // 10
              text(13, 4, "Enter: Accept    Esc: Leave"),         // 11
              place_holder(6, 19),                                // 12: field 1
              entry(6, 20, date_picture(), &date_variable,
                    {.num_lock = true, .complete_when_full = true}),  // 13: field 2
              pause_field(10, 33),                                    // 14: field 3
          }};
}

}  // namespace

const ScreenDef& purge_screen() {
  static const ScreenDef def = with_note(with_topic(build(), "PURGE"), 11, 2, 32);
  return def;
}

Variable& purge_date() { return date_variable; }
Variable& purge_count() { return count_variable; }

}  // namespace screens
