// The box of a transaction's receipts: a framed window in the colours of the browse tables, the
// title "Receipts" on its white-on-black band, a line of column names, ten rows of a receipt's
// name and size, two status lines (what became of the receipt opened, and the file it is in)
// and a legend.
#include "screens/receipts_box_screen.h"

#include <string>

namespace screens {
using model::colour_area;
using model::display;
using model::list_field;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::text_picture;
using model::Variable;
using model::with_topic;

namespace {

// A text the procedure fills, blank padded to its width (right-aligned when asked).
class TextValue : public Variable {
 public:
  TextValue(size_t width, bool right) : width_(width), right_(right), value_(width, ' ') {}
  bool is_text() const override { return true; }
  std::string text() const override { return value_; }
  void set_text(std::string_view cp437) override {
    std::string v(cp437.substr(0, width_));
    if (right_) v.insert(0, width_ - v.size(), ' ');
    v.resize(width_, ' ');
    value_ = v;
  }

 private:
  size_t width_;
  bool right_;
  std::string value_;
};

TextValue name_value(46, false);
TextValue size_value(12, true);
TextValue status_value(kReceiptStatusWidth, false);
TextValue path_value(kReceiptStatusWidth, false);

ScreenDef build(Variable* bar_row) {
  return {.rows = 19,
          .cols = 66,
          .top = 6,
          .left = 8,
          .color = 0x10,
          .elements = {
              colour_area(2, 27, 1, 12, 0x0F),                          // 1: the title band
              colour_area(4, 4, 1, 61, 0x17),                           // 2: the column names
              colour_area(5, 4, 10, 61, 0x1B),                          // 3: the rows
              colour_area(16, 4, 2, 61, 0x1E),                          // 4: the status lines
              colour_area(18, 3, 1, 5, 0x0E),                           // 5
              colour_area(18, 9, 1, 7, 0x1B),                           // 6
              colour_area(18, 19, 1, 9, 0x0E),                          // 7
              colour_area(18, 29, 1, 7, 0x1B),                          // 8
              colour_area(18, 39, 1, 3, 0x0E),                          // 9
              colour_area(18, 43, 1, 7, 0x1B),                          // 10
              text(1, 1, "╔" + repeat(64, "═") + "╗"),                  // 11
              repeat_group(2, 1, 17),                                   // 12: rows 2 to 18
              text(2, 1, "║" + repeat(64, "·") + "║").repeated_by(12),  // 13
              text(19, 1, "╚" + repeat(64, "═") + "╝"),                 // 14
              text(3, 1, "╠" + repeat(64, "═") + "╣"),                  // 15
              text(15, 1, "╟" + repeat(64, "─") + "╢"),                 // 16
              text(2, 29, "Receipts"),                                  // 17
              text(4, 4, "Receipt"),                                    // 18
              text(4, 58, "Bytes"),                                     // 19
              text(18, 3, "ENTER"),                                     // 20
              text(18, 9, "to Open"),                                   // 21
              text(18, 19, "PGUP PGDN"),                                // 22
              text(18, 29, "to Page"),                                  // 23
              text(18, 39, "ESC"),                                      // 24
              text(18, 43, "to Quit"),                                  // 25
              display(16, 4, text_picture(kReceiptStatusWidth), &status_value),  // 26
              display(17, 4, text_picture(kReceiptStatusWidth), &path_value),    // 27
              place_holder(18, 64),                                              // 28: field 1
              repeat_group(5, 3, kReceiptRows),                                  // 29: the rows
              display(5, 4, text_picture(46), &name_value).repeated_by(29),      // 30
              display(5, 51, text_picture(12), &size_value).repeated_by(29),     // 31
              list_field(5, 3, 29, 62, bar_row),                                 // 32: field 2
          }};
}

}  // namespace

ScreenDef receipts_box_screen(Variable* bar_row) { return with_topic(build(bar_row), "RECEIPTS"); }

ReceiptRow receipt_row() { return {name_value, size_value}; }

Variable& receipt_status() { return status_value; }

Variable& receipt_path() { return path_value; }

}  // namespace screens
