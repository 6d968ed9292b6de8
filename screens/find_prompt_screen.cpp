// The find question: "Find:" in yellow on blue, then the text to find in light cyan on blue
// (blue on cyan while it is typed), across the table's message line.
#include "screens/find_prompt_screen.h"

#include <algorithm>
#include <string>

namespace screens {
using model::colour_area;
using model::entry;
using model::ScreenDef;
using model::text;
using model::text_picture;
using model::Variable;
using model::with_topic;

namespace {

class FindText : public Variable {
 public:
  bool is_text() const override { return true; }
  std::string text() const override { return value_; }
  void set_text(std::string_view cp437) override {
    value_ = std::string(cp437.substr(0, kFindWidth));
    value_.resize(kFindWidth, ' ');
  }

 private:
  std::string value_ = std::string(kFindWidth, ' ');
};

FindText find_variable;

}  // namespace

ScreenDef find_prompt_screen(int top, int left, int width) {
  width = std::max(width, kFindWidth + 8);
  return with_topic({.rows = 1,
                     .cols = width,
                     .top = top,
                     .left = left,
                     .color = 0x1E,
                     .elements =
                         {
                             colour_area(1, 8, 1, kFindWidth, 0x1B), text(1, 2, "Find:"),
                             entry(1, 8, text_picture(kFindWidth), &find_variable,
                                   {.left_justify = true, .search = true}),  // field 1
                         }},
                    "FIND");
}

Variable& find_text() { return find_variable; }

}  // namespace screens
