// The utility menu: a box over the main menu's menu box with the title "UTILITY MENU" on a
// yellow-on-blue band, a "▀" edge below it, and the two utilities: choosing the directory the
// books are kept in and purging old transactions.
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
          .color = 0x31,
          .elements = {
              colour_area(1, 1, 1, 34, 0x1E),             // 1: the title band
              colour_area(2, 1, 1, 34, 0x39),             // 2
              text(2, 1, repeat(34, "▀")),                // 3
              text(1, 12, "UTILITY MENU"),                // 4
              place_holder(1, 24),                        // 5: field 1
              menu_field(1, 24, 2, {.wrap = true}),       // 6: field 2
              menu_item(5, 10, "Select Directory"),       // 7
              menu_item(9, 7, "Purge Old Transactions"),  // 8
          }};
}

}  // namespace

const ScreenDef& util_menu_screen() {
  static const ScreenDef def = with_topic(build(), "UTIL_MENU");
  return def;
}

}  // namespace screens
