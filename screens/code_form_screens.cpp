// The two small forms of a code and its description: the expense account form in the lower left
// part of the screen and the transaction type form in the lower right part. Both are light cyan
// on blue in a double-line frame, the title centred on a white-on-black band, the message line,
// the code and its description, and the help line under a single line. They differ only in
// where they stand, their title, and the code field (its label, its digits and the record
// field it edits) and the description it edits; everything else is written here once.
#include <string>

#include "data/records.h"
#include "screens/form_screens.h"

namespace screens {
using model::colour_area;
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
using model::Variable;
using model::with_note;
using model::with_topic;

namespace {

constexpr int kRows = 12;
constexpr int kCols = 42;

// What sets one form apart from the other.
struct CodeForm {
  int left;                // the screen column of the window
  std::string_view title;  // centred on the band of row 2
  std::string_view label;  // of the code, ten characters ("Account #:")
  int digits;              // of the code field
  Variable* code;          // the record field the code edits
  Variable* description;   // the record field the description edits
};

ScreenDef build_screen(const CodeForm& form) {
  const int width = static_cast<int>(form.title.size());
  const int title_col = (kCols - width + 3) / 2;  // 15 for 15 characters, 14 for 16
  return {.rows = kRows,
          .cols = kCols,
          .top = 14,
          .left = form.left,
          .color = 0x1B,
          .elements = {
              colour_area(2, title_col - 1, 1, width + 2, 0x0F),       // 1: the title band
              colour_area(6, 5, 1, 10, 0x13),                          // 2: under the code's label
              colour_area(8, 5, 1, 12, 0x13),                          // 3: under "Description:"
              colour_area(11, 17, 1, 3, 0x0E),                         // 4: under "ESC"
              text(1, 1, "╔" + repeat(40, "═") + "╗"),                 // 5
              repeat_group(2, 1, 10),                                  // 6: rows 2-11
              text(2, 1, "║" + repeat(40, "·") + "║").repeated_by(6),  // 7
              text(3, 1, "╠" + repeat(40, "═") + "╣"),                 // 8
              text(10, 1, "╟" + repeat(40, "─") + "╢"),                // 9
              text(12, 1, "╚" + repeat(40, "═") + "╝"),                // 10
              text(2, title_col, form.title),                          // 11
              message_area(4, 7, 30, &WRK::MESSAGE).bright(),          // 12
              place_holder(4, 37),                                     // 13: field 1
              text(6, 5, form.label),                                  // 14
              entry(6, 19, number_picture(form.digits), form.code,     // 15: field 2
                    {.num_lock = true, .insert = true}),
              text(8, 5, "Description:"),                       // 16
              entry(8, 19, text_picture(20), form.description,  // 17: field 3
                    {.left_justify = true}),
              place_holder(8, 39),      // 18: field 4, commit
              pause_field(8, 39),       // 19: field 5, confirm
              text(11, 17, "ESC"),      // 20
              text(11, 21, "to Quit"),  // 21
          }};
}

// The form's message line takes a note over the width of the window (row 4, columns 3 to 40).
ScreenDef build(const CodeForm& form) { return with_note(build_screen(form), 4, 3, 38); }

}  // namespace

const ScreenDef& accts_upd_screen() {
  static const ScreenDef def = with_topic(build({.left = 1,
                                                 .title = "Expense Account",
                                                 .label = "Account #:",
                                                 .digits = 5,
                                                 .code = &ACC::ACCT_NUMBER,
                                                 .description = &ACC::ACCT_DESC}),
                                          "ACCTS_UPD");
  return def;
}

const ScreenDef& types_upd_screen() {
  static const ScreenDef def = with_topic(build({.left = 39,
                                                 .title = "Transaction Type",
                                                 .label = "Type Code:",
                                                 .digits = 2,
                                                 .code = &TYP::KEY,
                                                 .description = &TYP::DESCRIPTION}),
                                          "TYPES_UPD");
  return def;
}

}  // namespace screens
