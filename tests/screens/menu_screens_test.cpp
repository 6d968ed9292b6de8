// The shell's screen definitions: each one sound, with the place-holder as field 1 and the menu
// field as field 2 holding the right number of items, and the title's notice inside its block.
#include "screens/menu_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screens {
using model::cp437;
using model::Element;
using model::ElementKind;
using model::field_elements;
using model::kTransparent;
using model::ScreenDef;
using model::validate;

namespace {

TEST(MenuScreens, DefinitionsAreSoundWithPlaceHolderThenMenu) {
  struct {
    const char* name;
    const ScreenDef& def;
    size_t elements;
    int items;
  } const kCases[] = {
      {"TITLE", title_screen(), 16u + title_notice_lines() + 7u, 1},
      {"MENU_EXP", main_menu_screen(), 60, 5},
      {"FILE_MENU", file_menu_screen(), 15, 3},
      {"UTIL_MENU", util_menu_screen(), 8, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validate(c.def), "");
    EXPECT_EQ(c.def.elements.size(), c.elements);
    const std::vector<int> fields = field_elements(c.def);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(c.def.elements[fields[0]].kind, ElementKind::kPlaceHolder);
    const Element& menu = c.def.elements[fields[1]];
    EXPECT_EQ(menu.kind, ElementKind::kMenuField);
    EXPECT_TRUE(menu.options.wrap);
    EXPECT_FALSE(menu.options.choose_on_letter);
    EXPECT_EQ(menu.items, c.items);
    // The items follow the menu field directly and end the definition.
    EXPECT_EQ(static_cast<size_t>(fields[1]) + 1 + c.items, c.def.elements.size());
  }
}

TEST(MenuScreens, TitleNoticeStaysInItsBlock) {
  const ScreenDef& def = title_screen();
  ASSERT_GE(title_notice_lines(), 1);
  ASSERT_LE(title_notice_lines(), 16);
  int previous_row = 5;
  for (int i = 0; i < title_notice_lines(); ++i) {
    const Element& line = def.elements[16 + i];
    SCOPED_TRACE(line.text);
    EXPECT_EQ(line.kind, ElementKind::kText);
    EXPECT_EQ(line.col, 5);
    EXPECT_GT(line.row, previous_row);  // one line a row, top to bottom
    EXPECT_LE(line.row, 21);
    EXPECT_LE(line.text.size(), 71u);
    EXPECT_EQ(line.text.find(kTransparent), std::string::npos);
    previous_row = line.row;
  }
  // The elements after the notice are the prompt line, as the title's table numbers them.
  EXPECT_EQ(def.elements[16 + title_notice_lines()].text, cp437("Please press"));
}

}  // namespace
}  // namespace screens
