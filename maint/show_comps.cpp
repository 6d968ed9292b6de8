// SHOW_COMPS, the list of directories: the one browse-table procedure over COMPANY.DAT in code
// order, seven rows of code, name and directory, with COMPS_UPD as its form. The list is opened
// (or made, with the start directory on it) in the directory the program was started in; a list
// that cannot be opened is reported in the program-stop box and left as it is.
#include <string>

#include "data/companies.h"
#include "maint/browse_table.h"
#include "maint/companies.h"
#include "runtime/screen/boxes.h"
#include "screens/company_screens.h"

namespace maint {

const BrowseTable& show_comps_table() {
  static const BrowseTable table{&CMP::FILE,
                                 &CMP::CODE_KEY,
                                 "COMPS_UPD",
                                 7,
                                 74,
                                 {&CMP::CODE, &CMP::NAME, &screens::shown_directory()},
                                 screens::show_comps_screen};
  return table;
}

}  // namespace maint

void SHOW_COMPS() {
  if (const std::string why = maint::open_company_list(); !why.empty()) {
    runtime::program_stop(why);
    return;
  }
  maint::browse(maint::show_comps_table());
}
