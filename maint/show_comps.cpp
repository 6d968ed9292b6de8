// SHOW_COMPS, the list of directories: the one browse-table procedure over COMPANY.DAT in code
// order, seven rows of code, name and directory, with COMPS_UPD as its form. The list is opened
// (or made, with the start directory on it) in the directory the program was started in; a list
// that cannot be opened is reported in the program-stop box and left as it is.
#include <string>
#include <string_view>

#include "data/companies.h"
#include "data/find.h"
#include "maint/browse_table.h"
#include "maint/companies.h"
#include "runtime/record/packed.h"
#include "runtime/screen/boxes.h"
#include "screens/company_screens.h"

namespace maint {

namespace {

// F3 in the list of directories: the code, the name or the directory (as stored).
RecordTest find_company(std::string_view text) {
  return [needle = data::Needle(text)](const uint8_t* record) {
    const auto bytes = reinterpret_cast<const char*>(record);
    const runtime::FileDef& layout = data::companies_layout();
    for (const runtime::FieldDef& f : layout.fields) {
      if (f.kind == runtime::FieldKind::kString &&
          needle.in_text(std::string_view(bytes + f.offset, static_cast<size_t>(f.width)))) {
        return true;
      }
      if (f.kind == runtime::FieldKind::kDecimal &&
          needle.in_number(runtime::unpack_decimal(record + f.offset, f.digits()), 3)) {
        return true;
      }
    }
    return false;
  };
}

}  // namespace

const BrowseTable& show_comps_table() {
  static const BrowseTable table{&CMP::FILE,
                                 &CMP::CODE_KEY,
                                 "COMPS_UPD",
                                 7,
                                 74,
                                 {&CMP::CODE, &CMP::NAME, &screens::shown_directory()},
                                 screens::show_comps_screen,
                                 nullptr,
                                 nullptr,
                                 find_company};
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
