// The list of recent payees: a framed window in the colours of the browse tables, the title
// "Recent Payees" on its white-on-black band, a line of column names, ten rows of payee, type,
// account, amount and the number of recent transactions that name the payee, and a legend.
#include "screens/payee_list_screen.h"

#include <string>

namespace screens {
using model::amount_picture;
using model::colour_area;
using model::display;
using model::list_field;
using model::number_picture;
using model::NumberVariable;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::text_picture;
using model::Variable;
using model::with_topic;

namespace {

// A text the procedure fills, blank padded to its width.
class TextValue : public Variable {
 public:
  // Starts as all blanks, so the value has its full width even before the first set_text.
  explicit TextValue(size_t width) : width_(width), value_(width, ' ') {}
  bool is_text() const override { return true; }
  std::string text() const override { return value_; }
  // Cuts first and pads after, so the value is exactly width_ bytes whatever comes in. At width 30
  // a payee of 4 characters gets 26 blanks, one of 35 loses its last 5, and an empty one is all
  // blanks, leaving nothing of the row before. CP437 has one byte to a character, so bytes count
  // as columns.
  void set_text(std::string_view cp437) override {
    value_ = std::string(cp437.substr(0, width_));
    value_.resize(width_, ' ');
  }

 private:
  // Set once by the constructor; it should equal the width of the text picture that shows the
  // value.
  size_t width_;
  std::string value_;
};

// The count, shown right-aligned without leading zeros ("   7").
class CountValue : public Variable {
 public:
  // Counts as text although it holds a number, because its column is shown through a text picture;
  // the number goes in by set_number and comes out formatted by text().
  bool is_text() const override { return true; }
  std::string text() const override {
    std::string digits = std::to_string(count_);
    // The test for 4 digits or more must come first: the sizes are unsigned, so 4 - 5 would wrap
    // to a huge count of blanks. A 7 gives three blanks and the digit, while 12345 is returned
    // whole, one wider than the picture.
    return digits.size() >= 4 ? digits : std::string(4 - digits.size(), ' ') + digits;
  }
  int64_t number() const override { return count_; }
  // Takes any value without a range check and so always reports success.
  bool set_number(int64_t value) override {
    count_ = value;
    return true;
  }

 private:
  int64_t count_ = 0;
};

// One set of values for the whole list: the display fields of every row are bound to these same
// variables, so they hold one row at a time and must be filled for each. The 30 matches the
// payee's picture in build().
TextValue payee_value(30);
// The storage behind the number variables, which take its address; it is static, so it lasts as
// long as they do.
int64_t type_value = 0, account_value = 0, amount_value = 0;
NumberVariable type_variable(&type_value);
NumberVariable account_variable(&account_value);
NumberVariable amount_variable(&amount_value, 2);
CountValue uses_value;

// bar_row goes to the list field as a pointer, so the caller's variable has to outlive the
// definition that comes back.
ScreenDef build(Variable* bar_row) {
  // The order of the elements carries meaning. repeated_by(11), repeated_by(29) and the list field
  // name a repeat group by its place in this list, so an element put in or taken out ahead of a
  // group shifts these numbers. The place-holder has to stay before the list to keep them fields 1
  // and 2. The coloured area covers screen rows 5 to 14 of the window and the rule stands on row
  // 15, so kPayeeRows above 10 would run into the frame.
  return {.rows = 17,
          .cols = 64,
          .top = 8,
          .left = 8,
          .color = 0x10,
          .elements = {
              colour_area(2, 24, 1, 15, 0x0F),                                // 1: the title band
              colour_area(4, 4, 1, 59, 0x17),                                 // 2: the column names
              colour_area(5, 4, 10, 59, 0x1B),                                // 3: the rows
              colour_area(16, 3, 1, 5, 0x0E),                                 // 4
              colour_area(16, 9, 1, 11, 0x1B),                                // 5
              colour_area(16, 23, 1, 9, 0x0E),                                // 6
              colour_area(16, 33, 1, 7, 0x1B),                                // 7
              colour_area(16, 45, 1, 3, 0x0E),                                // 8
              colour_area(16, 49, 1, 7, 0x1B),                                // 9
              text(1, 1, "╔" + repeat(62, "═") + "╗"),                        // 10
              repeat_group(2, 1, 15),                                         // 11: rows 2 to 16
              text(2, 1, "║" + repeat(62, "·") + "║").repeated_by(11),        // 12
              text(17, 1, "╚" + repeat(62, "═") + "╝"),                       // 13
              text(3, 1, "╠" + repeat(62, "═") + "╣"),                        // 14
              text(15, 1, "╟" + repeat(62, "─") + "╢"),                       // 15
              text(2, 25, "Recent Payees"),                                   // 16
              text(4, 4, "Description/Payee"),                                // 17
              text(4, 35, "Type"),                                            // 18
              text(4, 40, "Acct"),                                            // 19
              text(4, 51, "Amount"),                                          // 20
              text(4, 58, "Used"),                                            // 21
              text(16, 3, "ENTER"),                                           // 22
              text(16, 9, "to Fill Out"),                                     // 23
              text(16, 23, "PGUP PGDN"),                                      // 24
              text(16, 33, "to Page"),                                        // 25
              text(16, 45, "ESC"),                                            // 26
              text(16, 49, "to Quit"),                                        // 27
              place_holder(16, 62),                                           // 28: field 1
              repeat_group(5, 3, kPayeeRows),                                 // 29: the rows
              display(5, 4, text_picture(30), &payee_value).repeated_by(29),  // 30
              display(5, 36, number_picture(2), &type_variable).repeated_by(29),     // 31
              display(5, 40, number_picture(5), &account_variable).repeated_by(29),  // 32
              display(5, 48, amount_picture(), &amount_variable).repeated_by(29),    // 33
              display(5, 58, text_picture(4), &uses_value).repeated_by(29),          // 34
              list_field(5, 3, 29, 60, bar_row),                                     // 35: field 2
          }};
}

}  // namespace

// Built afresh on each call and returned by value, not kept in a static as the menus are, because
// the definition depends on the caller's bar_row.
ScreenDef payee_list_screen(Variable* bar_row) { return with_topic(build(bar_row), "PAYEES"); }

// Gives the caller the variables the display fields are bound to, for filling a row. The order
// counts: type, account and amount are of one class, so the compiler would not notice two of them
// exchanged.
PayeeRow payee_row() {
  return {payee_value, type_variable, account_variable, amount_variable, uses_value};
}

}  // namespace screens
