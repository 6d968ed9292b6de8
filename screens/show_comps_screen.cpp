// The browse table of directories: a framed window across the top of the screen with the title
// "Directories", seven table rows of code, name and directory in code order, and the legend
// "INS to Add", "ENTER to Change", "ESC to Quit", "DEL to Delete". A directory longer than its
// column shows its first 35 characters; a password inside a URI shows as the mask.
#include "data/companies.h"
#include "screens/company_screens.h"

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
          .cols = 80,
          .top = 1,
          .left = 1,
          .color = 0x10,
          .elements = {
              colour_area(2, 34, 1, 13, 0x0F),                          // 1: the title band
              colour_area(5, 5, 7, 72, 0x1B),                           // 2: the values of the rows
              colour_area(13, 3, 1, 3, 0x0E),                           // 3
              colour_area(13, 7, 1, 6, 0x1B),                           // 4
              colour_area(13, 63, 1, 5, 0x0E),                          // 5
              colour_area(13, 69, 1, 9, 0x1B),                          // 6
              colour_area(15, 3, 1, 3, 0x0E),                           // 7
              colour_area(15, 7, 1, 7, 0x1B),                           // 8
              colour_area(15, 63, 1, 3, 0x0E),                          // 9
              colour_area(15, 67, 1, 9, 0x1B),                          // 10
              text(1, 1, "╔" + repeat(78, "═") + "╗"),                  // 11
              repeat_group(2, 1, 14),                                   // 12: rows 2 to 15
              text(2, 1, "║" + repeat(78, "·") + "║").repeated_by(12),  // 13
              text(16, 1, "╚" + repeat(78, "═") + "╝"),                 // 14
              text(3, 1, "╠" + repeat(78, "═") + "╣"),                  // 15
              text(12, 1, "╟" + repeat(78, "─") + "╢"),                 // 16
              text(2, 35, "Directories"),                               // 17
              text(13, 3, "INS"),                                       // 18
              text(13, 7, "to Add"),                                    // 19
              text(13, 63, "ENTER"),                                    // 20
              text(13, 69, "to Change"),                                // 21
              text(15, 3, "ESC"),                                       // 22
              text(15, 7, "to Quit"),                                   // 23
              text(15, 63, "DEL"),                                      // 24
              text(15, 67, "to Delete"),                                // 25
              place_holder(15, 77),                                     // 26: field 1
              repeat_group(5, 4, 7),                                    // 27: the table rows
              display(5, 5, number_picture(3), &CMP::CODE).repeated_by(27),          // 28
              display(5, 10, text_picture(30), &CMP::NAME).repeated_by(27),          // 29
              display(5, 42, text_picture(35), &shown_directory()).repeated_by(27),  // 30
              list_field(5, 4, 27, 74, bar_row),                                     // 31: field 2
          }};
}

}  // namespace

ScreenDef show_comps_screen(Variable* bar_row) {
  return with_note(with_topic(build(bar_row), "SHOW_COMPS"), 14, 2, 78);
}

}  // namespace screens
