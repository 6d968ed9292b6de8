// The update forms find their commit and delete-confirmation fields in their screen
// definitions: the numbers each form is known by come out, and a field added to a screen moves
// them with it.
#include <gtest/gtest.h>

#include "maint/update_form.h"
#include "model/screen_def.h"
#include "screens/company_screens.h"
#include "screens/form_screens.h"

namespace {

using model::ScreenDef;

TEST(FormFields, ComeFromTheScreenDefinitions) {
  struct {
    const char* what;
    const ScreenDef& def;
    int commit;
    int confirm;
  } const kCases[] = {
      {"accounts", screens::accts_upd_screen(), 4, 5},
      {"types", screens::types_upd_screen(), 4, 5},
      {"transactions", screens::trans_upd_screen(), 8, 9},
      {"directories", screens::comps_upd_screen(), 5, 6},
  };
  for (const auto& c : kCases) {
    const maint::FormFields fields = maint::form_fields(c.def);
    EXPECT_EQ(fields.commit, c.commit) << c.what;
    EXPECT_EQ(fields.confirm, c.confirm) << c.what;
  }

  // One more data field before the commit field: both numbers follow it.
  ScreenDef grown = screens::accts_upd_screen();
  const int commit_element = model::field_elements(grown)[3];
  int64_t value = 0;
  model::NumberVariable variable(&value);
  grown.elements.insert(grown.elements.begin() + commit_element,
                        model::entry(9, 19, model::number_picture(2), &variable));
  const maint::FormFields fields = maint::form_fields(grown);
  EXPECT_EQ(fields.commit, 5);
  EXPECT_EQ(fields.confirm, 6);

  // A screen without them has neither (the form then never writes).
  const maint::FormFields none = maint::form_fields(ScreenDef{.elements = {
                                                                  model::place_holder(1, 1),
                                                              }});
  EXPECT_EQ(none.commit, 0);
  EXPECT_EQ(none.confirm, 0);
}

}  // namespace
