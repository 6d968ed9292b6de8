// The three browse tables of the books as data: file, key, update form, page rows, bar width,
// the columns and the screen of each (the transactions' in the present style its wide one); the
// procedures that run them; and the list of every table, the list of directories (show_comps.cpp)
// included.
#include <memory>
#include <string_view>

#include "data/find.h"
#include "data/records.h"
#include "data/style.h"
#include "maint/browse_procedures.h"
#include "maint/browse_table.h"
#include "maint/form_procedures.h"
#include "maint/receipts_box.h"
#include "screens/browse_screens.h"
#include "screens/transaction_marks.h"

namespace maint {
namespace {

// What F3 finds in each table (data/find.h).
RecordTest find_transaction(std::string_view text) {
  auto finder = std::make_shared<const data::TransactionFinder>(text);
  return [finder](const uint8_t* record) { return finder->holds(record); };
}

RecordTest find_type(std::string_view text) {
  return [needle = data::Needle(text)](const uint8_t* record) {
    return data::type_holds(needle, record);
  };
}

RecordTest find_account(std::string_view text) {
  return [needle = data::Needle(text)](const uint8_t* record) {
    return data::account_holds(needle, record);
  };
}

}  // namespace

const BrowseTable& show_trans_table() {
  // The present style shows what each transaction holds, over the whole width of the screen.
  static const BrowseTable wide{
      &TRA::FILE,
      &TRA::TRANS_KEY,
      "TRANS_UPD",
      10,
      76,
      {&TRA::DATE, &TRA::TYPE, &TRA::ACCOUNT, &TRA::REFERENCE, &TRA::AMOUNT, &TRA::DESC,
       &screens::receipt_mark(), &screens::uncleared_mark()},
      screens::show_trans_wide_screen,
      fill_new_transaction,
      fill_copied_transaction,
      find_transaction,
      show_receipts,
      true};
  if (data::present_style()) return wide;
  static const BrowseTable table{&TRA::FILE,
                                 &TRA::TRANS_KEY,
                                 "TRANS_UPD",
                                 10,
                                 35,
                                 {&TRA::DATE, &TRA::TYPE, &TRA::REFERENCE, &TRA::AMOUNT},
                                 screens::show_trans_screen};
  return table;
}

const BrowseTable& show_types_table() {
  static const BrowseTable table{&TYP::FILE,
                                 &TYP::TYPE_KEY,
                                 "TYPES_UPD",
                                 7,
                                 25,
                                 {&TYP::KEY, &TYP::DESCRIPTION},
                                 screens::show_types_screen,
                                 nullptr,
                                 nullptr,
                                 find_type,
                                 nullptr,
                                 true};
  return table;
}

const BrowseTable& show_accts_table() {
  static const BrowseTable table{&ACC::FILE,
                                 &ACC::ACCT_KEY,
                                 "ACCTS_UPD",
                                 10,
                                 30,
                                 {&ACC::ACCT_NUMBER, &ACC::ACCT_DESC},
                                 screens::show_accts_screen,
                                 nullptr,
                                 nullptr,
                                 find_account,
                                 nullptr,
                                 true};
  return table;
}

std::vector<const BrowseTable*> browse_tables() {
  return {&show_trans_table(), &show_types_table(), &show_accts_table(), &show_comps_table()};
}

}  // namespace maint

void SHOW_TRANS() { maint::browse(maint::show_trans_table()); }
void SHOW_TYPES() { maint::browse(maint::show_types_table()); }
void SHOW_ACCTS() { maint::browse(maint::show_accts_table()); }
