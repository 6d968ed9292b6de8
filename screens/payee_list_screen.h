// The list of recent payees that F4 on the transaction form's date opens in the present style
// (maint/payee_list.h), and the variables its rows show: the payee, the type, the account and
// the amount of the payee's latest transaction, and how many of the recent transactions name it.
#pragma once

#include <cstdint>

#include "model/screen_def.h"
#include "model/variable.h"

namespace screens {

// The rows the list shows at once.
inline constexpr int kPayeeRows = 10;

// RECENT PAYEES: 17 x 64 at row 8, column 8, over the transaction form. Field 1 the
// place-holder, field 2 the list field over the ten rows, whose bar row is `bar_row`.
model::ScreenDef payee_list_screen(model::Variable* bar_row);

// The variables of the row being shown: the payee (30 characters), the type, the account, the
// amount (cents) and the count of transactions.
struct PayeeRow {
  model::Variable& payee;
  model::Variable& type;
  model::Variable& account;
  model::Variable& amount;
  model::Variable& uses;
};
PayeeRow payee_row();

}  // namespace screens
