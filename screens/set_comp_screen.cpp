// The screen of SET_COMP: a full-width box at the foot of the screen in the colours of the update
// forms, the title "Select Directory" on a white-on-black band, the name and directory of the
// books that are open, a bright message line with three lines of detail under it (room for the
// whole reason a choice of books was refused), and a legend whose key names are yellow on black.
#include <array>

#include "screens/company_screens.h"

namespace screens {
using model::colour_area;
using model::message_area;
using model::pause_field;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::with_topic;

namespace {

// A blank string variable of N characters; each Id is one variable.
template <int Id, size_t N>
runtime::StringField& text_variable() {
  static std::array<uint8_t, N> bytes = [] {
    std::array<uint8_t, N> a{};
    a.fill(' ');
    return a;
  }();
  static runtime::StringField field(bytes.data(), 0, static_cast<int>(N));
  return field;
}

ScreenDef build() {
  return {.rows = 11,
          .cols = 80,
          .top = 15,
          .left = 1,
          .color = 0x1B,
          .elements = {
              colour_area(2, 32, 1, 18, 0x0F),                         // 1: the title band
              colour_area(4, 4, 2, 12, 0x13),                          // 2: the labels
              colour_area(10, 4, 1, 5, 0x0E),                          // 3: "ENTER"
              colour_area(10, 66, 1, 3, 0x0E),                         // 4: "ESC"
              text(1, 1, "╔" + repeat(78, "═") + "╗"),                 // 5
              repeat_group(2, 1, 9),                                   // 6: rows 2-10
              text(2, 1, "║" + repeat(78, "·") + "║").repeated_by(6),  // 7
              text(3, 1, "╠" + repeat(78, "═") + "╣"),                 // 8
              text(11, 1, "╚" + repeat(78, "═") + "╝"),                // 9
              text(2, 33, "Select Directory"),                         // 10
              text(4, 4, "Books open:"),                               // 11
              text(5, 4, "Directory:"),                                // 12
              message_area(4, 17, 30, &set_comp_name()),               // 13
              message_area(5, 17, 62, &set_comp_directory()),          // 14
              message_area(6, 3, 76, &set_comp_message()).bright(),    // 15
              message_area(7, 3, 76, &set_comp_detail(0)),             // 16: the detail
              message_area(8, 3, 76, &set_comp_detail(1)),             // 17
              message_area(9, 3, 76, &set_comp_detail(2)),             // 18
              text(10, 4, "ENTER"),                                    // 19
              text(10, 10, "to Select Books"),                         // 20
              text(10, 66, "ESC"),                                     // 21
              text(10, 70, "to Quit"),                                 // 22
              place_holder(10, 78),                                    // 23: field 1
              pause_field(10, 78),                                     // 24: field 2
          }};
}

}  // namespace

runtime::StringField& set_comp_name() { return text_variable<1, 30>(); }
runtime::StringField& set_comp_directory() { return text_variable<2, 62>(); }
runtime::StringField& set_comp_message() { return text_variable<3, 76>(); }
runtime::StringField& set_comp_detail(int line) {
  switch (line) {
    case 0:
      return text_variable<4, 76>();
    case 1:
      return text_variable<5, 76>();
    default:
      return text_variable<6, 76>();
  }
}

const ScreenDef& set_comp_screen() {
  static const ScreenDef def = with_topic(build(), "SET_COMP");
  return def;
}

}  // namespace screens
