// The form screens are sound definitions whose fields come in the order the update-form
// procedure relies on: the leading place-holder, the data fields, the commit place-holder and
// the delete-confirmation pause field last.
#include "screens/form_screens.h"

#include <gtest/gtest.h>

#include <string>

namespace screens {
using model::ElementKind;
using model::field_elements;
using model::ScreenDef;
using model::validate;

namespace {

TEST(FormScreensTest, SoundAndNumberedAsTheFormsExpect) {
  struct {
    const char* what;
    const ScreenDef& def;
    int data_fields;
  } const kCases[] = {
      {"accounts", accts_upd_screen(), 2},
      {"types", types_upd_screen(), 2},
      {"transactions", trans_upd_screen(), 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(validate(c.def), "");
    std::string kinds;
    for (int e : field_elements(c.def)) {
      switch (c.def.elements[static_cast<size_t>(e)].kind) {
        case ElementKind::kPlaceHolder:
          kinds += 'P';
          break;
        case ElementKind::kEntryField:
          kinds += 'E';
          break;
        case ElementKind::kPauseField:
          kinds += 'W';
          break;
        default:
          kinds += '?';
      }
    }
    EXPECT_EQ(kinds, "P" + std::string(static_cast<size_t>(c.data_fields), 'E') + "PW");
  }
}

}  // namespace
}  // namespace screens
