// Colour rules, field numbering and the consistency check of screen definitions.
#include "model/screen_def.h"

#include <gtest/gtest.h>

namespace model {
namespace {

// The low four bits are the foreground, the next three the background, the top one blinking.
// Reversing 0x1B moves 1 to the foreground and B, less its bright bit, to the background as 3,
// which gives 0x31.
TEST(ScreenDef, ReverseAndModifiers) {
  EXPECT_EQ(reverse_colour(0x1B), 0x31);
  EXPECT_EQ(reverse_colour(0x31), 0x13);
  EXPECT_EQ(reverse_colour(0x10), 0x01);
  EXPECT_EQ(reverse_colour(0x9E), 0xE1);  // blinking kept, the bright bit dropped
  EXPECT_EQ(apply_modifiers(0x13, {.bright = true}), 0x1B);
  EXPECT_EQ(apply_modifiers(0x13, {.blink = true}), 0x93);
  // The swap comes before the bright bit: 0x1B becomes 0x31, then 0x39. In the other order the
  // swap would drop the brightness again.
  EXPECT_EQ(apply_modifiers(0x1B, {.bright = true, .swapped = true}), 0x39);
}

TEST(ScreenDef, FieldsAreNumberedInElementOrder) {
  int64_t n = 0;
  NumberVariable v(&n);
  ScreenDef def{10,
                40,
                1,
                1,
                0x1B,
                {
                    text(1, 1, "x"), place_holder(1, 10),           // field 1
                    display(2, 1, number_picture(2), &v),           // not a field
                    entry(3, 1, number_picture(2), &v),             // field 2
                    menu_field(4, 1, 1),                            // field 3
                    menu_item(5, 1, "One"), pause_field(6, 1, ""),  // field 4
                }};
  // The answer holds element indexes counted from 0, and the place in it gives the field number:
  // index 3, the entry, stands second and so is field 2. Text, display and menu items are passed
  // over.
  EXPECT_EQ(field_elements(def), (std::vector<int>{1, 3, 4, 6}));
  EXPECT_EQ(validate(def), "");
  // Field numbers by kind count every field, whatever lies between them.
  EXPECT_EQ(fields_of_kind(def, ElementKind::kEntryField), (std::vector<int>{2}));
  EXPECT_EQ(fields_of_kind(def, ElementKind::kPauseField), (std::vector<int>{4}));
  // Appended last, so the numbers of the earlier fields stay as they were.
  def.elements.push_back(place_holder(7, 1));  // field 5
  EXPECT_EQ(fields_of_kind(def, ElementKind::kPlaceHolder), (std::vector<int>{1, 5}));
  EXPECT_EQ(fields_of_kind(def, ElementKind::kListField), (std::vector<int>{}));
}

// Problems name elements counted from 1, unlike the indexes of field_elements. A broken window is
// reported without an element number.
TEST(ScreenDef, ValidateFindsBrokenDefinitions) {
  int64_t n = 0;
  // A real variable for the last case, which must fail for its repetition and not for a missing
  // variable.
  NumberVariable v(&n);
  struct {
    ScreenDef def;
    const char* problem;
  } const kCases[] = {
      {{10, 81, 1, 1, 0x07, {}}, "window does not fit on the 25 x 80 screen"},
      {{5, 10, 1, 1, 0x07, {text(1, 8, "long text")}}, "element 1: lies outside the window"},
      {{5, 10, 1, 1, 0x07, {text(1, 1, "a"), text(2, 1, "b").repeated_by(1)}},
       "element 2: repeated by an element that is no repeat group"},
      {{5, 10, 1, 1, 0x07, {repeat_group(2, 1, 5), text(2, 1, "b").repeated_by(1)}},
       "element 2: lies outside the window"},
      {{5, 10, 1, 1, 0x07, {menu_field(1, 1, 2), menu_item(2, 1, "A")}},
       "element 1: menu field without its items"},
      {{5, 10, 1, 1, 0x07, {entry(1, 1, number_picture(2), nullptr)}},
       "element 1: shows no variable"},
      {{5,
        10,
        1,
        1,
        0x07,
        {repeat_group(1, 1, 2), entry(1, 1, number_picture(2), &v).repeated_by(1)}},
       "element 2: only the list field among the fields can be repeated"},
  };
  for (const auto& c : kCases) EXPECT_EQ(validate(c.def), c.problem);
}

}  // namespace
}  // namespace model
