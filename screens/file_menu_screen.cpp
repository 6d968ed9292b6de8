// The file maintenance menu: a box over the main menu's menu box with the title "FILE
// MAINTENANCE MENU" on a yellow-on-blue band, a "▀" edge below it, and the three lists that can
// be kept: expense accounts, transaction types and directories.
#include "screens/menu_screens.h"

namespace screens {
using model::colour_area;
using model::menu_field;
using model::menu_item;
using model::place_holder;
using model::repeat;
using model::ScreenDef;
using model::text;
using model::with_topic;

namespace {

ScreenDef build() {
  return {.rows = 15,
          .cols = 34,
          .top = 8,
          .left = 24,
          .color = 0x1B,
          .elements = {
              colour_area(1, 1, 1, 29, 0x1E),         // 1: the title band
              colour_area(3, 2, 12, 30, 0x31),        // 2
              colour_area(3, 32, 12, 1, 0x38),        // 3
              colour_area(2, 1, 1, 34, 0x39),         // 4
              colour_area(3, 33, 12, 1, 0x31),        // 5
              colour_area(3, 34, 12, 1, 0x38),        // 6
              colour_area(15, 2, 1, 33, 0x38),        // 7
              colour_area(3, 1, 13, 1, 0x31),         // 8
              text(2, 1, repeat(34, "▀")),            // 9
              text(1, 8, "FILE MAINTENANCE MENU"),    // 10
              place_holder(1, 29),                    // 11: field 1
              menu_field(1, 29, 3, {.wrap = true}),   // 12: field 2
              menu_item(4, 10, "Expense  Accounts"),  // 13
              menu_item(6, 10, "Transaction Types"),  // 14
              menu_item(8, 13, "Directories"),        // 15
          }};
}

}  // namespace

const ScreenDef& file_menu_screen() {
  static const ScreenDef def = with_topic(build(), "FILE_MENU");
  return def;
}

}  // namespace screens
