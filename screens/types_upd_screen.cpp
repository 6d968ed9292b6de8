// The transaction type form: a small window in the lower right part of the screen, light cyan on
// blue in a double-line frame, the title "Transaction Type" on a white-on-black band, the message
// line, the type code and its description, and the help line under a single line.
#include "data/records.h"
#include "screens/form_screens.h"

namespace screens {
using model::colour_area;
using model::entry;
using model::message_area;
using model::number_picture;
using model::pause_field;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::text_picture;
using model::with_topic;

namespace {

ScreenDef build() {
  return {.rows = 12,
          .cols = 42,
          .top = 14,
          .left = 39,
          .color = 0x1B,
          .elements = {
              colour_area(2, 13, 1, 18, 0x0F),                         // 1: the title band
              colour_area(6, 5, 1, 10, 0x13),                          // 2: under "Type Code:"
              colour_area(8, 5, 1, 12, 0x13),                          // 3: under "Description:"
              colour_area(11, 17, 1, 3, 0x0E),                         // 4: under "ESC"
              text(1, 1, "╔" + repeat(40, "═") + "╗"),                 // 5
              repeat_group(2, 1, 10),                                  // 6: rows 2-11
              text(2, 1, "║" + repeat(40, "·") + "║").repeated_by(6),  // 7
              text(3, 1, "╠" + repeat(40, "═") + "╣"),                 // 8
              text(10, 1, "╟" + repeat(40, "─") + "╢"),                // 9
              text(12, 1, "╚" + repeat(40, "═") + "╝"),                // 10
              text(2, 14, "Transaction Type"),                         // 11
              message_area(4, 7, 30, &WRK::MESSAGE).bright(),          // 12
              place_holder(4, 37),                                     // 13: field 1
              text(6, 5, "Type Code:"),                                // 14
              entry(6, 19, number_picture(2), &TYP::KEY,               // 15: field 2
                    {.num_lock = true, .insert = true}),
              text(8, 5, "Description:"),                        // 16
              entry(8, 19, text_picture(20), &TYP::DESCRIPTION,  // 17: field 3
                    {.left_justify = true}),
              place_holder(8, 39),      // 18: field 4, commit
              pause_field(8, 39),       // 19: field 5, confirm
              text(11, 17, "ESC"),      // 20
              text(11, 21, "to Quit"),  // 21
          }};
}

}  // namespace

const ScreenDef& types_upd_screen() {
  static const ScreenDef def = with_topic(build(), "TYPES_UPD");
  return def;
}

}  // namespace screens
