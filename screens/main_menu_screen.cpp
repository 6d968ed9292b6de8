// The main menu: the whole screen in a double-line frame, a title panel shaded in black on red
// at the top centre, today's date and the time in the top corners, "M A I N    M E N U" over a
// blue-on-cyan box with a dark grey shadow holding the five items, and the line "Please make a
// choice and press ENTER" in a small box cut into the bottom frame line.
#include <cstdint>

#include "screens/menu_screens.h"

namespace screens {
using model::colour_area;
using model::date_picture;
using model::day_number;
using model::display;
using model::menu_field;
using model::menu_item;
using model::NumberVariable;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::time_picture;
using model::Variable;
using model::with_topic;

namespace {

ScreenDef build() {
  const std::string open_side = "║" + repeat(78, "·") + "║";
  return {.rows = 25,
          .cols = 80,
          .top = 1,
          .left = 1,
          .color = 0x1B,
          .elements = {
              colour_area(10, 24, 13, 34, 0x31),  // 1: the menu box
              colour_area(2, 30, 3, 23, 0x0F),    // 2: inside the title panel
              colour_area(5, 54, 1, 1, 0x1F),     // 3
              colour_area(2, 53, 4, 1, 0x40),     // 4
              colour_area(5, 29, 1, 24, 0x40),    // 5
              colour_area(2, 29, 3, 1, 0x40),     // 6
              colour_area(1, 29, 1, 25, 0x40),    // 7
              colour_area(25, 23, 1, 31, 0x0B),   // 8
              colour_area(25, 54, 1, 5, 0x0E),    // 9
              colour_area(23, 25, 1, 33, 0x18),   // 10
              colour_area(24, 23, 1, 37, 0x19),   // 11
              colour_area(24, 21, 2, 2, 0x19),    // 12
              colour_area(25, 22, 1, 1, 0x0B),    // 13
              colour_area(25, 59, 1, 1, 0x0B),    // 14
              colour_area(24, 60, 2, 1, 0x19),    // 15
              colour_area(2, 3, 1, 2, 0x1E),      // 16: under the date
              colour_area(2, 72, 1, 1, 0x1E),     // 17: under the time
              colour_area(9, 24, 1, 34, 0x39),    // 18
              colour_area(9, 58, 15, 1, 0x18),    // 19
              colour_area(8, 33, 1, 18, 0x1E),    // 20
              text(1, 1, "╔" + repeat(27, "═") + repeat(25, "·") + repeat(26, "═") + "╗"),  // 21
              repeat_group(2, 80, 2, 1, 5),            // 22: rows 2, 7
              text(2, 80, "║").repeated_by(22),        // 23
              repeat_group(3, 1, 4),                   // 24: rows 3-6
              text(3, 1, open_side).repeated_by(24),   // 25
              repeat_group(10, 1, 12),                 // 26: rows 10-21
              text(10, 1, open_side).repeated_by(26),  // 27
              text(24, 1, open_side),                  // 28
              text(25, 1, "╚" + repeat(19, "═") + repeat(40, "·") + repeat(19, "═") + "╝"),  // 29
              repeat_group(1, 29, 2, 1, 4),                              // 30: rows 1 and 5
              text(1, 29, repeat(25, "░")).repeated_by(30),              // 31
              text(2, 53, "░"),                                          // 32
              repeat_group(3, 29, 2),                                    // 33: rows 3-4
              text(3, 29, "░" + repeat(23, "·") + "░").repeated_by(33),  // 34
              repeat_group(2, 1, 2, 1, 5),                               // 35: rows 2 and 7
              text(2, 1, "║").repeated_by(35),                           // 36
              repeat_group(8, 1, 2),                                     // 37: rows 8-9
              text(8, 1, open_side).repeated_by(37),                     // 38
              repeat_group(22, 1, 2),                                    // 39: rows 22-23
              text(22, 1, open_side).repeated_by(39),                    // 40
              text(9, 24, repeat(34, "▀")),                              // 41: the box's top edge
              repeat_group(10, 58, 13),                                  // 42: rows 10-22
              text(10, 58, "▓").repeated_by(42),                         // 43: the right shadow
              text(23, 25, repeat(34, "▓")),                             // 44: the bottom shadow
              text(24, 21, repeat(40, "▄")),                             // 45
              text(25, 21, "█" + repeat(38, "·") + "█"),                 // 46
              text(2, 31, "VNX Expense Reporting"),                      // 47
              text(3, 38, "v. 1.01"),                                    // 48
              text(8, 33, "M A I N    M E N U"),                         // 49
              text(25, 23, "Please make a choice and press"),            // 50
              text(25, 54, "ENTER"),                                     // 51
              display(2, 3, date_picture(), &main_menu_date()),          // 52
              display(2, 72, time_picture(), &main_menu_time()),         // 53
              place_holder(2, 79),                                       // 54: field 1
              menu_field(2, 79, 5, {.wrap = true}),                      // 55: field 2
              menu_item(11, 35, "Enter Expenses"),                       // 56
              menu_item(13, 34, "File Maintenance"),                     // 57
              menu_item(15, 36, "Reports Menu"),                         // 58
              menu_item(17, 36, "Utility Menu"),                         // 59
              menu_item(21, 40, "Quit"),                                 // 60
          }};
}

}  // namespace

const ScreenDef& main_menu_screen() {
  static const ScreenDef def = with_topic(build(), "MENU_EXP");
  return def;
}

Variable& main_menu_date() {
  static int64_t day_number = 0;
  static NumberVariable date(&day_number);
  return date;
}

Variable& main_menu_time() {
  static int64_t seconds = 0;
  static NumberVariable time(&seconds);
  return time;
}

}  // namespace screens
