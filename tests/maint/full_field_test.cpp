// Typing past the end of a text field in the three update forms: every key that has no cell
// left beeps and changes nothing, whether typing inserts or overwrites, so the record keeps what
// the user typed first; the user can still take back the last character and type another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/form_fixture.h"

namespace form_test {
namespace {

class FullFieldTest : public FormTest {
 protected:
  void reset_program_state() override {
    FormTest::reset_program_state();
    enter_fake_pick_lists();
    add_type(2, "Check");
    add_account(30, "Meals");
    runtime::clear(TYP::FILE);
    runtime::clear(ACC::FILE);
    runtime::clear(TRA::FILE);  // as a browse table clears it for an add
  }
  std::string file_of(const std::string& form) {
    if (form == "ACCTS_UPD") return accounts();
    return form == "TYPES_UPD" ? types() : transactions();
  }
};

// The keys that bring an add to the form's text field.
const std::vector<std::string> kToAccountDesc = {"40", "Enter"};
const std::vector<std::string> kToTypeDesc = {"4", "Enter"};
const std::vector<std::string> kToTransDesc = {"01/15/95", "2",     "Enter", "30",   "Enter",
                                               "300",      "Enter", "12.50", "Enter"};

TEST_F(FullFieldTest, KeysPastTheEndBeepAndChangeNothing) {
  const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  struct {
    const char* form;
    const std::vector<std::string>* to_field;
    int width;
    const char* added;  // the file's record as the form adds it, the description left out
  } const kFields[] = {
      {"ACCTS_UPD", &kToAccountDesc, 20, "30 Meals, 40 "},
      {"TYPES_UPD", &kToTypeDesc, 20, "2 Check, 4 "},
      {"TRANS_UPD", &kToTransDesc, 30, "1/15/95 t2 a30 r300 12.50 "},
  };
  struct {
    const char* what;
    bool insert;  // Ins pressed on the field first: typing inserts where the field lets it
    int extra;    // characters typed past the end
    std::vector<std::string> then;  // keys after those, before Enter
    int last_kept;  // -1: the first width characters are kept; else the last is this one
  } const kModes[] = {
      {"overwrite, five keys too many", false, 5, {}, -1},
      {"insert, five keys too many", true, 5, {}, -1},
      {"overwrite, a key too many, then the last one taken back and another typed",
       false,
       1,
       {"Backspace", "*"},
       '*'},
      {"insert, a key too many, then the last one taken back and another typed",
       true,
       1,
       {"Backspace", "*"},
       '*'},
  };
  for (const auto& f : kFields) {
    for (const auto& m : kModes) {
      SCOPED_TRACE(std::string(f.form) + ": " + m.what);
      reset_program_state();
      terminal_.clear_script();
      terminal_.clear_beeps();
      std::vector<std::string> keys = *f.to_field;
      if (m.insert) keys.push_back("Ins");
      const std::string typed = abc.substr(0, static_cast<size_t>(f.width + m.extra));
      keys.push_back(typed);
      keys.insert(keys.end(), m.then.begin(), m.then.end());
      keys.push_back("Enter");
      std::string stored = typed.substr(0, static_cast<size_t>(f.width));
      if (m.last_kept >= 0) stored.back() = static_cast<char>(m.last_kept);

      EXPECT_TRUE(play(f.form, 1, keys)) << "the form still waits";
      EXPECT_EQ(terminal_.pending(), 0u);
      EXPECT_EQ(WRK::REQUEST, 0) << "not written";
      EXPECT_EQ(file_of(f.form), f.added + stored);
      EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(m.extra));
    }
  }
}

}  // namespace
}  // namespace form_test
