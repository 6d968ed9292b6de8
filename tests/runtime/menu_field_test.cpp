// The menu field: its keys, the neighbour rules worked out from the item positions, wrap, the
// choice, the highlight, and alerted keys that choose nothing. The big menu has the main menu's
// item positions; the small one is a title prompt with one item.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/keys.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/window.h"
#include "tests/support/program_test.h"

namespace runtime {
namespace {

using namespace model;

class MenuTest : public testing_support::ProgramTest {
 protected:
  static ScreenDef menu(FieldOptions options) {
    return {25,
            80,
            1,
            1,
            0x1B,
            {
                colour_area(10, 24, 13, 34, 0x31),
                place_holder(2, 79),
                menu_field(2, 79, 5, options),
                menu_item(11, 35, "Enter Expenses"),
                menu_item(13, 34, "File Maintenance"),
                menu_item(15, 36, "Reports Menu"),
                menu_item(17, 36, "Utility Menu"),
                menu_item(21, 40, "Quit"),
            }};
  }
  const ScreenDef wrapped_ = menu({.wrap = true});

  // Opens the menu, passes the place-holder, plays the keys; the chosen item (0: none).
  int choose(const ScreenDef& def, const std::vector<testing_support::Step>& keys) {
    window_.reset();
    window_.emplace(def);
    accept();
    terminal_.script(keys);
    accept();
    EXPECT_EQ(terminal_.pending(), 0u);
    return menu_choice();
  }
  std::optional<Window> window_;
};

TEST_F(MenuTest, KeysAndNeighbours) {
  ASSERT_EQ(validate(wrapped_), "");
  struct {
    std::vector<std::string> keys;
    int chosen;
  } const kCases[] = {
      {{"Enter"}, 1},
      {{"Right", "Enter"}, 3},        // right of "Enter Expenses": "Reports Menu"
      {{"Left", "Enter"}, 2},         // left of it: "File Maintenance"
      {{"Up", "Enter"}, 5},           // up from the first item wraps to "Quit"
      {{"End", "Down", "Enter"}, 1},  // down from "Quit" wraps to the first
      {{"Down", "Down", "Down", "Enter"}, 4},
      {{"End", "Up", "Up", "Enter"}, 3},
      {{"End", "Right", "Enter"}, 4},  // nothing right of "Quit": the nearest item of all
      {{"Tab", "Tab", "Shift-Tab", "Enter"}, 2},
      {{"Shift-Tab", "Enter"}, 5},
      {{"End", "Tab", "Enter"}, 1},
      {{"End", "Home", "Enter"}, 1},
      {{"r", "Enter"}, 3},  // a letter moves, Enter chooses
      {{"R", "Enter"}, 3},
      {{"u", "q", "Enter"}, 5},
      {{"x", "Enter"}, 1},  // no item begins with x: a beep
  };
  for (const auto& c : kCases) {
    std::string keys;
    for (const auto& k : c.keys) keys += k + " ";
    EXPECT_EQ(choose(wrapped_, {c.keys.begin(), c.keys.end()}), c.chosen) << keys;
    EXPECT_EQ(field_left(), 2) << keys;
    EXPECT_EQ(last_key(), keys::kEnter) << keys;
  }
  EXPECT_EQ(terminal_.beeps().size(), 1u);
}

TEST_F(MenuTest, LettersSearchFromTheItemAfterTheCurrentOne) {
  const ScreenDef def{10,
                      40,
                      1,
                      1,
                      0x1B,
                      {
                          place_holder(1, 1),
                          menu_field(1, 1, 3, {.wrap = true}),
                          menu_item(2, 2, "Alpha"),
                          menu_item(3, 2, "apple"),
                          menu_item(4, 2, "Beta"),
                      }};
  EXPECT_EQ(choose(def, {"a", "Enter"}), 2);
  EXPECT_EQ(choose(def, {"a", "a", "Enter"}), 1);
  const ScreenDef quick{10,
                        40,
                        1,
                        1,
                        0x1B,
                        {
                            place_holder(1, 1),
                            menu_field(1, 1, 2, {.wrap = true, .choose_on_letter = true}),
                            menu_item(2, 2, "One"),
                            menu_item(3, 2, "Two"),
                        }};
  EXPECT_EQ(choose(quick, {"t"}), 2);
  EXPECT_EQ(last_key(), 't');
}

TEST_F(MenuTest, WithoutWrapTheEndsLeaveTheField) {
  const ScreenDef def = menu({});
  EXPECT_EQ(choose(def, {"End", "Down"}), 0);  // leaves forward without a choice
  EXPECT_EQ(field_left(), 2);
  EXPECT_EQ(choose(def, {"End", "Tab"}), 0);
  EXPECT_EQ(field_left(), 2);
  EXPECT_EQ(choose(def, {"Shift-Tab"}), 0);  // backward, onto the place-holder
  EXPECT_EQ(field_left(), 1);
  EXPECT_EQ(last_key(), keys::kShiftTab);
}

TEST_F(MenuTest, EachWaitStartsOnTheFirstItemInItsHighlight) {
  choose(wrapped_, {"Down", "Down",
                    [&] {
                      EXPECT_EQ(attr_at(15, 36), 0x13);  // reverse of blue on cyan
                      EXPECT_EQ(attr_at(11, 35), 0x31);
                    },
                    "Enter"});
  EXPECT_EQ(menu_choice(), 3);
  EXPECT_EQ(attr_at(15, 36), 0x31);  // drawn normal again once the key is read
  terminal_.script({[&] { EXPECT_EQ(attr_at(11, 35), 0x13); }, "Enter"});
  accept();  // starts on the menu field again: F + 1 is past the last field
  EXPECT_EQ(menu_choice(), 1);
}

TEST_F(MenuTest, AlertedKeysChooseNothing) {
  alert(keys::kCtrlEsc);
  alert(keys::kCtrlEnter);
  EXPECT_EQ(choose(wrapped_, {"Down", "Ctrl-Enter"}), 0);
  EXPECT_EQ(field_left(), 2);
  EXPECT_EQ(last_key(), keys::kCtrlEnter);
}

class TitlePromptTest : public MenuTest {
 protected:
  const ScreenDef title_{24,
                         78,
                         2,
                         2,
                         0x1B,
                         {
                             colour_area(23, 27, 1, 2, 0x0E),
                             text(23, 14, "Please press"),
                             place_holder(23, 66),
                             menu_field(23, 66, 1, {.wrap = true}),
                             menu_item(23, 27, "ENTER").highlighted(0x1E),
                         }};
};

TEST_F(TitlePromptTest, OneItemMenu) {
  struct {
    std::vector<std::string> keys;
    int field, key, chosen;
    size_t beeps;
  } const kCases[] = {
      {{"Enter"}, 2, keys::kEnter, 1, 0},
      {{"Down"}, 2, keys::kDown, 1, 0},  // nothing below, and the menu wraps: chosen
      {{"Esc"}, 1, keys::kEsc, 0, 0},
      {{"Up"}, 1, keys::kUp, 0, 0},  // nothing above: as Esc
      {{"Home", "End", "Left", "Right", "Tab", "Shift-Tab", "e", "E", "Enter"},
       2,
       keys::kEnter,
       1,
       0},
      {{"x", "F2", "Enter"}, 2, keys::kEnter, 1, 2},
  };
  for (const auto& c : kCases) {
    terminal_.clear_beeps();
    EXPECT_EQ(choose(title_, {c.keys.begin(), c.keys.end()}), c.chosen) << c.keys[0];
    EXPECT_EQ(field_left(), c.field) << c.keys[0];
    EXPECT_EQ(last_key(), c.key) << c.keys[0];
    EXPECT_EQ(terminal_.beeps().size(), c.beeps) << c.keys[0];
  }
  // The item is yellow on black, the whole text, though its colour area is two cells wide;
  // its highlight is the given one.
  choose(title_, {[&] { EXPECT_EQ(attr_at(24, 32), 0x1E); }, "Esc"});
  for (int c = 28; c <= 32; ++c) EXPECT_EQ(attr_at(24, c), 0x0E) << c;
  // After Up the place-holder hands straight back to the menu.
  choose(title_, {"Up"});
  terminal_.script({"Enter"});
  accept();
  EXPECT_EQ(field_left(), 2);
}

}  // namespace
}  // namespace runtime
