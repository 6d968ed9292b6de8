// The browse table of expense transactions: a framed window over the main menu with the title
// "Expense Transactions", ten table rows of date, type, reference and amount in transaction key
// order, and the legend "INS to Add", "ENTER to Change", "ESC to Quit", "DEL to Delete". The
// account and the description of a transaction are not shown.
#include "data/records.h"
#include "screens/browse_screens.h"

namespace screens {
using model::amount_picture;
using model::colour_area;
using model::date_picture;
using model::display;
using model::list_field;
using model::number_picture;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::Variable;
using model::with_note;
using model::with_topic;

namespace {

ScreenDef build(Variable* bar_row) {
  return {.rows = 19,
          .cols = 49,
          .top = 7,
          .left = 16,
          .color = 0x10,
          .elements = {
              colour_area(2, 15, 1, 22, 0x0F),                          // 1: the title band
              colour_area(5, 9, 10, 34, 0x1B),                          // 2: the values of the rows
              colour_area(16, 3, 1, 3, 0x0E),                           // 3
              colour_area(16, 7, 1, 6, 0x1B),                           // 4
              colour_area(16, 33, 1, 5, 0x0E),                          // 5
              colour_area(16, 39, 1, 9, 0x1B),                          // 6
              colour_area(18, 3, 1, 3, 0x0E),                           // 7
              colour_area(18, 7, 1, 7, 0x1B),                           // 8
              colour_area(18, 33, 1, 3, 0x0E),                          // 9
              colour_area(18, 37, 1, 9, 0x1B),                          // 10
              text(1, 1, "╔" + repeat(47, "═") + "╗"),                  // 11
              repeat_group(2, 1, 17),                                   // 12: rows 2 to 18
              text(2, 1, "║" + repeat(47, "·") + "║").repeated_by(12),  // 13
              text(19, 1, "╚" + repeat(47, "═") + "╝"),                 // 14
              text(3, 1, "╠" + repeat(47, "═") + "╣"),                  // 15
              text(15, 1, "╟" + repeat(47, "─") + "╢"),                 // 16
              text(2, 16, "Expense Transactions"),                      // 17
              text(16, 3, "INS"),                                       // 18
              text(16, 7, "to Add"),                                    // 19
              text(16, 33, "ENTER"),                                    // 20
              text(16, 39, "to Change"),                                // 21
              text(18, 3, "ESC"),                                       // 22
              text(18, 7, "to Quit"),                                   // 23
              text(18, 33, "DEL"),                                      // 24
              text(18, 37, "to Delete"),                                // 25
              place_holder(18, 46),                                     // 26: field 1
              repeat_group(5, 8, 10),                                   // 27: the table rows
              display(5, 9, date_picture(), &TRA::DATE).repeated_by(27),           // 28
              display(5, 20, number_picture(2), &TRA::TYPE).repeated_by(27),       // 29
              display(5, 25, number_picture(5), &TRA::REFERENCE).repeated_by(27),  // 30
              display(5, 33, amount_picture(), &TRA::AMOUNT).repeated_by(27),      // 31
              list_field(5, 8, 27, 35, bar_row),                                   // 32: field 2
          }};
}

}  // namespace

ScreenDef show_trans_screen(Variable* bar_row) {
  return with_note(with_topic(build(bar_row), "SHOW_TRANS"), 17, 2, 47);
}

}  // namespace screens
