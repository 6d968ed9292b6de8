// The browse table of transaction types: a framed window in the lower right part of the screen
// with the title "Transaction Types", seven table rows of type code and description in type
// code order, and the legend "INS to Add", "ENTER to Change", "ESC to Quit", "DEL to Delete".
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
  return {.rows = 16,
          .cols = 50,
          .top = 10,
          .left = 31,
          .color = 0x10,
          .elements = {
              colour_area(2, 17, 1, 19, 0x0F),                          // 1: the title band
              colour_area(5, 15, 7, 24, 0x1B),                          // 2: the values of the rows
              colour_area(13, 3, 1, 3, 0x0E),                           // 3
              colour_area(13, 7, 1, 6, 0x1B),                           // 4
              colour_area(13, 34, 1, 5, 0x0E),                          // 5
              colour_area(13, 40, 1, 9, 0x1B),                          // 6
              colour_area(15, 3, 1, 3, 0x0E),                           // 7
              colour_area(15, 7, 1, 7, 0x1B),                           // 8
              colour_area(15, 34, 1, 3, 0x0E),                          // 9
              colour_area(15, 38, 1, 9, 0x1B),                          // 10
              text(1, 1, "╔" + repeat(48, "═") + "╗"),                  // 11
              repeat_group(2, 1, 14),                                   // 12: rows 2 to 15
              text(2, 1, "║" + repeat(48, "·") + "║").repeated_by(12),  // 13
              text(16, 1, "╚" + repeat(48, "═") + "╝"),                 // 14
              text(3, 1, "╠" + repeat(48, "═") + "╣"),                  // 15
              text(12, 1, "╟" + repeat(48, "─") + "╢"),                 // 16
              text(2, 18, "Transaction Types"),                         // 17
              text(13, 3, "INS"),                                       // 18
              text(13, 7, "to Add"),                                    // 19
              text(13, 34, "ENTER"),                                    // 20
              text(13, 40, "to Change"),                                // 21
              text(15, 3, "ESC"),                                       // 22
              text(15, 7, "to Quit"),                                   // 23
              text(15, 34, "DEL"),                                      // 24
              text(15, 38, "to Delete"),                                // 25
              place_holder(15, 47),                                     // 26: field 1
              repeat_group(5, 14, 7),                                   // 27: the table rows
              display(5, 15, number_picture(2), &TYP::KEY).repeated_by(27),         // 28
              display(5, 18, text_picture(20), &TYP::DESCRIPTION).repeated_by(27),  // 29
              list_field(5, 14, 27, 25, bar_row),                                   // 30: field 2
          }};
}

}  // namespace

ScreenDef show_types_screen(Variable* bar_row) {
  return with_note(with_topic(build(bar_row), "SHOW_TYPES"), 14, 2, 48);
}

}  // namespace screens
