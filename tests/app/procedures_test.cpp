// The procedure table holds every procedure the program calls by name. The names are read
// from the tables the procedures call through (the menus' choice tables, the browse tables'
// forms, the pick lists), so a new menu item, table or pick list whose procedure has not been
// entered fails here instead of doing nothing when the user chooses it.
#include "app/procedures.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/menus.h"
#include "maint/browse_procedures.h"
#include "maint/browse_table.h"
#include "runtime/core/program.h"

namespace {

std::vector<std::string_view> names_called() {
  std::vector<std::string_view> names;
  for (std::span<const app::MenuChoice> table : app::menu_choice_tables()) {
    for (const app::MenuChoice& choice : table) {
      if (!choice.procedure.empty()) names.push_back(choice.procedure);  // empty: "Quit"
    }
  }
  for (const maint::BrowseTable* table : maint::browse_tables()) names.push_back(table->form);
  for (std::string_view pick_list : maint::kPickLists) names.push_back(pick_list);
  return names;
}

TEST(ProcedureTable, HoldsEveryNameTheProgramCalls) {
  runtime::clear_procedures();
  app::register_procedures();
  const std::vector<std::string_view> names = names_called();
  EXPECT_GE(names.size(), 20u) << "the menus, the forms and the pick lists";
  for (std::string_view name : names) {
    EXPECT_TRUE(runtime::has_procedure(name)) << std::string(name) << " is called but not entered";
  }
  runtime::clear_procedures();
}

}  // namespace
