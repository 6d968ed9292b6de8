// The transaction form: a window over the left part of the screen, cyan on blue in a light cyan
// double-line frame, the title "Expense Transaction" in white on black, the message line, the
// six data fields in light cyan with the descriptions of the type and the account beside their
// codes, and the help line under a single line. The amount field follows a "$" sign.
#include "data/records.h"
#include "screens/form_screens.h"

namespace screens {
using model::amount_picture;
using model::colour_area;
using model::date_picture;
using model::display;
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
using model::with_note;
using model::with_topic;

namespace {

ScreenDef build() {
  return {.rows = 20,
          .cols = 58,
          .top = 6,
          .left = 1,
          .color = 0x13,
          .elements = {
              colour_area(1, 1, 20, 58, 0x1B),                          // 1: the frame's colour
              colour_area(2, 2, 18, 56, 0x13),                          // 2: inside the frame
              colour_area(3, 2, 1, 56, 0x1B),                           // 3: the double line
              colour_area(18, 2, 1, 56, 0x1B),                          // 4: the single line
              colour_area(2, 21, 1, 19, 0x0F),                          // 5: under the title
              colour_area(6, 25, 1, 8, 0x1B),                           // 6: under the date
              colour_area(8, 25, 1, 2, 0x1B),                           // 7: the type
              colour_area(10, 25, 1, 5, 0x1B),                          // 8: the account
              colour_area(12, 25, 1, 5, 0x1B),                          // 9: the reference
              colour_area(14, 25, 1, 9, 0x1B),                          // 10: the amount
              colour_area(16, 25, 1, 30, 0x1B),                         // 11: the description
              colour_area(19, 25, 1, 3, 0x0E),                          // 12: under "ESC"
              text(1, 1, "╔" + repeat(56, "═") + "╗"),                  // 13
              repeat_group(2, 1, 18),                                   // 14: rows 2-19
              text(2, 1, "║" + repeat(56, "·") + "║").repeated_by(14),  // 15
              text(3, 1, "╠" + repeat(56, "═") + "╣"),                  // 16
              text(18, 1, "╟" + repeat(56, "─") + "╢"),                 // 17
              text(20, 1, "╚" + repeat(56, "═") + "╝"),                 // 18
              text(2, 21, "Expense Transaction"),                       // 19
              message_area(4, 15, 30, &WRK::MESSAGE).bright(),          // 20
              text(6, 5, "Date:"),                                      // 21
              text(8, 5, "Transaction Type:"),                          // 22
              display(8, 32, text_picture(20), &TYP::DESCRIPTION),      // 23
              text(10, 5, "Expense Account:"),                          // 24
              display(10, 32, text_picture(20), &ACC::ACCT_DESC),       // 25
              text(12, 5, "Reference:"),                                // 26
              text(14, 5, "Amount:           $"),                       // 27
              text(16, 5, "Description/Payee:"),                        // 28
              text(19, 25, "ESC"),                                      // 29
              text(19, 29, "to Quit"),                                  // 30
              place_holder(10, 52),                                     // 31: field 1
              entry(6, 25, date_picture(), &TRA::DATE,                  // 32: field 2
                    {.num_lock = true, .complete_when_full = true}),
              entry(8, 25, number_picture(2), &TRA::TYPE,  // 33: field 3
                    {.num_lock = true, .complete_when_full = true, .insert = true}),
              entry(10, 25, number_picture(5), &TRA::ACCOUNT,  // 34: field 4
                    {.num_lock = true, .complete_when_full = true, .insert = true}),
              entry(12, 25, number_picture(5), &TRA::REFERENCE,  // 35: field 5
                    {.num_lock = true, .complete_when_full = true, .insert = true}),
              entry(14, 25, amount_picture(), &TRA::AMOUNT,  // 36: field 6
                    {.num_lock = true, .insert = true}),
              entry(16, 25, text_picture(30), &TRA::DESC,  // 37: field 7
                    {.left_justify = true, .overwrite = true}),
              place_holder(16, 55),  // 38: field 8, commit
              pause_field(16, 55),   // 39: field 9, confirm
          }};
}

}  // namespace

const ScreenDef& trans_upd_screen() {
  static const ScreenDef def = with_note(with_topic(build(), "TRANS_UPD"), 4, 3, 54);
  return def;
}

}  // namespace screens
