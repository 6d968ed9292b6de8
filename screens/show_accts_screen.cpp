// The browse table of expense accounts: a framed window at the left of the screen with the
// title "Expense Accounts", ten table rows of account number and description in account number
// order, and the legend "INS to Add", "ENTER to Change", "Esc to Quit", "DEL to Delete".
#include "data/records.h"
#include "screens/browse_screens.h"

namespace screens {
using model::colour_area;
using model::display;
using model::list_field;
using model::number_picture;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::text_picture;
using model::Variable;
using model::with_note;
using model::with_topic;

namespace {

ScreenDef build(Variable* bar_row) {
  return {.rows = 19,
          .cols = 50,
          .top = 7,
          .left = 1,
          .color = 0x10,
          .elements = {
              colour_area(2, 17, 1, 18, 0x0F),                          // 1: the title band
              colour_area(5, 12, 10, 29, 0x1B),                         // 2: the values of the rows
              colour_area(16, 4, 1, 3, 0x0E),                           // 3
              colour_area(16, 8, 1, 6, 0x1B),                           // 4
              colour_area(16, 33, 1, 5, 0x0E),                          // 5
              colour_area(16, 39, 1, 9, 0x1B),                          // 6
              colour_area(18, 4, 1, 3, 0x0E),                           // 7
              colour_area(18, 8, 1, 7, 0x1B),                           // 8
              colour_area(18, 33, 1, 3, 0x0E),                          // 9
              colour_area(18, 37, 1, 9, 0x1B),                          // 10
              text(1, 1, "╔" + repeat(48, "═") + "╗"),                  // 11
              repeat_group(2, 1, 17),                                   // 12: rows 2 to 18
              text(2, 1, "║" + repeat(48, "·") + "║").repeated_by(12),  // 13
              text(19, 1, "╚" + repeat(48, "═") + "╝"),                 // 14
              text(3, 1, "╠" + repeat(48, "═") + "╣"),                  // 15
              text(15, 1, "╟" + repeat(48, "─") + "╢"),                 // 16
              text(2, 18, "Expense Accounts"),                          // 17
              text(16, 4, "INS"),                                       // 18
              text(16, 8, "to Add"),                                    // 19
              text(16, 33, "ENTER"),                                    // 20
              text(16, 39, "to Change"),                                // 21
              text(18, 4, "Esc"),                                       // 22
              text(18, 8, "to Quit"),                                   // 23
              text(18, 33, "DEL"),                                      // 24
              text(18, 37, "to Delete"),                                // 25
              place_holder(18, 46),                                     // 26: field 1
              repeat_group(5, 11, 10),                                  // 27: the table rows
              display(5, 12, number_picture(5), &ACC::ACCT_NUMBER).repeated_by(27),  // 28
              display(5, 20, text_picture(20), &ACC::ACCT_DESC).repeated_by(27),     // 29
              list_field(5, 11, 27, 30, bar_row),                                    // 30: field 2
          }};
}

}  // namespace

ScreenDef show_accts_screen(Variable* bar_row) {
  return with_note(with_topic(build(bar_row), "SHOW_ACCTS"), 17, 2, 48);
}

}  // namespace screens
