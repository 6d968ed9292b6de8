// Notes on a window's message line: drawn at the next wait for a key over what the procedure
// painted, gone with the key (the cells beneath back as they were), dropped when another window
// is on top by then or the window has no note line; and the field editor's own note for a value
// its picture cannot take, given by the refusal source in the present style only, with the
// field never completing when full there.
#include "runtime/screen/note.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/keys.h"
#include "runtime/core/style.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "tests/support/program_test.h"
#include "tests/support/test_variables.h"

namespace runtime {
namespace {

using namespace model;
using testing_support::Number;
using testing_support::TextVariable;

class NoteTest : public testing_support::ProgramTest {
 protected:
  Number amount_{0, 2};
  TextVariable desc_{10, "Desc"};
  // A form with a note line on its row 2, over a text the note covers.
  const ScreenDef def_ = with_note({8,
                                    40,
                                    5,
                                    5,
                                    0x1B,
                                    {
                                        text(2, 3, "the message line"), place_holder(1, 30),  // 1
                                        entry(4, 10, amount_picture(), &amount_),             // 2
                                        entry(6, 10, date_picture(), &amount_,                // 3
                                              {.complete_when_full = true}),
                                        entry(7, 10, text_picture(10), &desc_),  // 4
                                    }},
                                   2, 2, 30);
  // The note line as the screen shows it (row 6 of the screen, columns 6 to 35).
  std::string line() const { return row_text(6, 6, 30); }
};

TEST_F(NoteTest, ANoteLastsUntilTheNextKey) {
  Window window(def_);
  const std::string before = line();
  std::string during;
  uint8_t colour = 0;
  note("why it was refused");
  terminal_.script({[&] {
                      during = line();
                      colour = attr_at(6, 14);
                    },
                    "Esc", "Esc"});
  select(4);
  accept();
  EXPECT_EQ(during, "      why it was refused      ");
  EXPECT_EQ(colour, 0x1E);  // yellow on the line's blue
  EXPECT_EQ(line(), before);
  EXPECT_EQ(note_text(), "");
}

TEST_F(NoteTest, ANoteForAWindowNoLongerOnTopIsDropped) {
  Window window(def_);
  note("for the form");
  const ScreenDef box{3, 20, 20, 1, 0x70, {pause_field(2, 2)}};
  {
    Window above(box);
    std::string seen = "?";
    terminal_.script({[&] { seen = note_text(); }, "Enter"});
    accept();
    EXPECT_EQ(seen, "");
  }
  // A window without a note line takes none.
  Window plain(box);
  note("nowhere");
  EXPECT_EQ(note_text(), "");
}

TEST_F(NoteTest, TheEditorSaysWhyInThePresentStyleOnly) {
  set_refusal_source([](const ScreenDef&, int field, const Refused& refused) {
    return "field " + std::to_string(field) + " refused \"" + std::string(refused.typed) + "\"";
  });
  for (const Style style : {Style::kLegacy, Style::kPresent}) {
    SCOPED_TRACE(style == Style::kPresent ? "present" : "legacy");
    set_style(style);
    Window window(def_);
    std::vector<std::string> notes;
    terminal_.clear_beeps();
    terminal_.script({"1234-5.67", "Enter", [&] { notes.push_back(note_text()); }, "Ctrl-Esc"});
    alert_clear();
    alert(keys::kCtrlEsc);
    select(2);
    accept();
    EXPECT_EQ(terminal_.beeps().size(), 1u);
    EXPECT_EQ(notes, std::vector<std::string>{
                         style == Style::kPresent ? "field 2 refused \"1234-5.67\"" : ""});
  }
}

TEST_F(NoteTest, NoFieldCompletesWhenFullInThePresentStyle) {
  for (const Style style : {Style::kLegacy, Style::kPresent}) {
    SCOPED_TRACE(style == Style::kPresent ? "present" : "legacy");
    set_style(style);
    Window window(def_);
    terminal_.script({"01/05/91"});
    if (style == Style::kPresent) terminal_.script({"Tab"});
    select(3);
    accept();
    EXPECT_EQ(field_left(), 3);
    EXPECT_EQ(last_key(), style == Style::kPresent ? keys::kTab : '1');
    EXPECT_EQ(terminal_.pending(), 0u);
  }
}

}  // namespace
}  // namespace runtime
