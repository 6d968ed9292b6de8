// The report menu: the title "REPORT MENU" on a yellow-on-blue band with a "▀" edge below it,
// the two dates of the period under the caption "Print Reports for:", and the three reports.
// The dates are the working variables themselves, so a second visit shows the period given
// last time.
#include "screens/report_menu_screen.h"

#include "data/records.h"

namespace screens {
using model::colour_area;
using model::date_picture;
using model::entry;
using model::FieldOptions;
using model::menu_field;
using model::menu_item;
using model::place_holder;
using model::repeat;
using model::ScreenDef;
using model::text;
using model::with_note;
using model::with_topic;

namespace {

ScreenDef build() {
  const FieldOptions date_options{.num_lock = true, .complete_when_full = true};
  return {.rows = 15,
          .cols = 34,
          .top = 8,
          .left = 24,
          .color = 0x31,
          .elements = {
              colour_area(1, 1, 1, 34, 0x1E),                               // 1: title band
              colour_area(2, 1, 1, 34, 0x39),                               // 2
              text(2, 1, repeat(34, "▀")),                                  // 3
              text(1, 13, "REPORT MENU"),                                   // 4
              text(4, 4, "Print Reports for:"),                             // 5
              text(5, 6, "Beginning Date:"),                                // 6
              text(6, 6, "Ending Date:"),                                   // 7
              place_holder(6, 18),                                          // 8: field 1
              entry(5, 22, date_picture(), &WRK::FROM_DATE, date_options),  // 9: field 2
              entry(6, 22, date_picture(), &WRK::TO_DATE, date_options),    // 10: field 3
              menu_field(6, 30, 3, {.wrap = true}),                         // 11: field 4
              menu_item(9, 7, "Detailed Expense Report"),                   // 12
              menu_item(11, 7, "Expense Summary By Type"),                  // 13
              menu_item(13, 8, "Expense Journal Entry"),                    // 14
          }};
}

}  // namespace

const ScreenDef& report_menu_screen() {
  static const ScreenDef def = with_note(with_topic(build(), "REPORT_MENU"), 7, 2, 32);
  return def;
}

}  // namespace screens
