// The screens of the sets of books: each definition sound, with its fields in the order their
// procedures count on (the form's data fields editing the list's record buffer).
#include "screens/company_screens.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/companies.h"

namespace screens {
using model::ElementKind;
using model::field_elements;
using model::NumberVariable;
using model::ScreenDef;
using model::validate;
using model::Variable;

namespace {

TEST(CompanyScreens, DefinitionsAreSoundWithTheirFieldsInOrder) {
  int64_t bar_row = 1;
  NumberVariable bar(&bar_row);
  const ScreenDef show_comps = show_comps_screen(&bar);
  using K = ElementKind;
  struct {
    const char* name;
    const ScreenDef& def;
    std::vector<ElementKind> fields;
    std::vector<const Variable*> variables;  // of the fields, nullptr where there is none
  } const kCases[] = {
      {"SET_COMP", set_comp_screen(), {K::kPlaceHolder, K::kPauseField}, {nullptr, nullptr}},
      {"SHOW_COMPS", show_comps, {K::kPlaceHolder, K::kListField}, {nullptr, &bar}},
      {"COMPS_UPD",
       comps_upd_screen(),
       {K::kPlaceHolder, K::kEntryField, K::kEntryField, K::kEntryField, K::kPlaceHolder,
        K::kPauseField},
       {nullptr, &CMP::CODE, &CMP::NAME, &shown_directory(), nullptr, nullptr}},
      {"create directory",
       comps_create_screen(),
       {K::kPlaceHolder, K::kPauseField},
       {nullptr, nullptr}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validate(c.def), "");
    std::vector<ElementKind> kinds;
    std::vector<const Variable*> variables;
    for (int e : field_elements(c.def)) {
      kinds.push_back(c.def.elements[static_cast<size_t>(e)].kind);
      variables.push_back(c.def.elements[static_cast<size_t>(e)].variable);
    }
    EXPECT_EQ(kinds, c.fields);
    EXPECT_EQ(variables, c.variables);
  }
}

}  // namespace
}  // namespace screens
