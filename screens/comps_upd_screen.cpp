// The directory form: a window across the lower part of the screen, light cyan on blue in a
// double-line frame, the title "Directory" on a white-on-black band, the message line, the
// entry's code, name and directory, and the help line under a single line. With it, the
// question asked before a directory that does not exist is created.
#include <array>
#include <string>
#include <string_view>

#include "data/companies.h"
#include "data/records.h"
#include "model/cp437.h"
#include "runtime/pg/pg_uri.h"
#include "screens/company_screens.h"

namespace screens {
using model::colour_area;
using model::cp437;
using model::cp437_plain;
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
using model::to_utf8;
using model::Variable;
using model::with_note;
using model::with_topic;

namespace {

ScreenDef build_form() {
  return {.rows = 13,
          .cols = 80,
          .top = 12,
          .left = 1,
          .color = 0x1B,
          .elements = {
              colour_area(2, 35, 1, 11, 0x0F),                         // 1: the title band
              colour_area(6, 5, 1, 5, 0x13),                           // 2: under "Code:"
              colour_area(8, 5, 1, 5, 0x13),                           // 3: under "Name:"
              colour_area(10, 5, 1, 10, 0x13),                         // 4: under "Directory:"
              colour_area(12, 35, 1, 3, 0x0E),                         // 5: under "ESC"
              text(1, 1, "╔" + repeat(78, "═") + "╗"),                 // 6
              repeat_group(2, 1, 11),                                  // 7: rows 2-12
              text(2, 1, "║" + repeat(78, "·") + "║").repeated_by(7),  // 8
              text(3, 1, "╠" + repeat(78, "═") + "╣"),                 // 9
              text(11, 1, "╟" + repeat(78, "─") + "╢"),                // 10
              text(13, 1, "╚" + repeat(78, "═") + "╝"),                // 11
              text(2, 36, "Directory"),                                // 12
              message_area(4, 26, 30, &WRK::MESSAGE).bright(),         // 13
              place_holder(4, 57),                                     // 14: field 1
              text(6, 5, "Code:"),                                     // 15
              entry(6, 16, number_picture(3), &CMP::CODE,              // 16: field 2
                    {.num_lock = true, .insert = true}),
              text(8, 5, "Name:"),                        // 17
              entry(8, 16, text_picture(30), &CMP::NAME,  // 18: field 3
                    {.left_justify = true}),
              text(10, 5, "Directory:"),                           // 19
              entry(10, 16, text_picture(64), &shown_directory(),  // 20: field 4
                    {.left_justify = true}),
              place_holder(10, 79),     // 21: field 5, commit
              pause_field(10, 79),      // 22: field 6, confirm
              text(12, 35, "ESC"),      // 23
              text(12, 39, "to Quit"),  // 24
          }};
}

ScreenDef build_question() {
  return {.rows = 8,
          .cols = 72,
          .top = 9,
          .left = 5,
          .color = 0x1B,
          .elements = {
              colour_area(2, 28, 1, 18, 0x0F),                          // 1: the title band
              colour_area(7, 4, 1, 5, 0x0E),                            // 2: under "ENTER"
              colour_area(7, 52, 1, 3, 0x0E),                           // 3: under "ESC"
              text(1, 1, "╔" + repeat(70, "═") + "╗"),                  // 4
              repeat_group(2, 1, 6),                                    // 5: rows 2-7
              text(2, 1, "║" + repeat(70, "·") + "║").repeated_by(5),   // 6
              text(3, 1, "╠" + repeat(70, "═") + "╣"),                  // 7
              text(8, 1, "╚" + repeat(70, "═") + "╝"),                  // 8
              text(2, 29, "Create Directory"),                          // 9
              text(4, 4, "This directory does not exist:"),             // 10
              message_area(5, 4, 66, &comps_new_directory()).bright(),  // 11
              text(7, 4, "ENTER"),                                      // 12
              text(7, 10, "to Create it"),                              // 13
              text(7, 52, "ESC"),                                       // 14
              text(7, 56, "to Go Back"),                                // 15
              place_holder(7, 68),                                      // 16: field 1
              pause_field(7, 68),                                       // 17: field 2
          }};
}

// The entry's directory with a password inside a URI masked (leading blanks kept, the mask cut
// at the field's width); any other text as stored.
class ShownDirectory : public Variable {
 public:
  bool is_text() const override { return true; }
  std::string text() const override {
    const std::string stored = CMP::DIRECTORY.str();
    const std::string written = CMP::DIRECTORY.trimmed();
    const size_t start = written.find_first_not_of(' ');
    if (start == std::string::npos) return stored;
    const std::string uri = to_utf8(std::string_view(written).substr(start));
    if (!runtime::pg::is_uri(uri)) return stored;
    const std::string shown = runtime::pg::masked(uri);
    if (shown == uri) return stored;
    std::string out = written.substr(0, start) + cp437_plain(shown);
    out.resize(static_cast<size_t>(CMP::DIRECTORY.width()), ' ');
    return out;
  }
  void set_text(std::string_view cp437) override { CMP::DIRECTORY.set_text(cp437); }
};

}  // namespace

Variable& shown_directory() {
  static ShownDirectory variable;
  return variable;
}

const ScreenDef& comps_upd_screen() {
  static const ScreenDef def = with_note(with_topic(build_form(), "COMPS_UPD"), 4, 3, 76);
  return def;
}

const ScreenDef& comps_create_screen() {
  static const ScreenDef def = with_topic(build_question(), "COMPS_CREATE");
  return def;
}

runtime::StringField& comps_new_directory() {
  static std::array<uint8_t, 66> bytes = [] {
    std::array<uint8_t, 66> a{};
    a.fill(' ');
    return a;
  }();
  static runtime::StringField field(bytes.data(), 0, 66);
  return field;
}

}  // namespace screens
