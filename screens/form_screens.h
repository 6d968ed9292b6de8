// The screens of the update forms: the expense account form, the transaction type form and the
// transaction form. Each is constant data built once on first use, element by element in
// definition order, so that the field numbers come out as the update-form procedure expects
// them: field 1 the leading place-holder, then the data fields, the commit place-holder and the
// delete-confirmation pause field. The entry fields edit the record buffers in place.
#pragma once

#include "model/screen_def.h"

namespace screens {

// ACCTS_UPD: 12 x 42 at row 14, column 1; fields 2 ACC::ACCT_NUMBER and 3 ACC::ACCT_DESC,
// commit field 4, confirmation field 5.
const model::ScreenDef& accts_upd_screen();

// TYPES_UPD: 12 x 42 at row 14, column 39; fields 2 TYP::KEY and 3 TYP::DESCRIPTION, commit
// field 4, confirmation field 5.
const model::ScreenDef& types_upd_screen();

// TRANS_UPD: 20 x 58 at row 6, column 1; fields 2 TRA::DATE, 3 TRA::TYPE, 4 TRA::ACCOUNT,
// 5 TRA::REFERENCE, 6 TRA::AMOUNT and 7 TRA::DESC, commit field 8, confirmation field 9; the
// descriptions of the type and the account (TYP::DESCRIPTION, ACC::ACCT_DESC) beside their codes.
const model::ScreenDef& trans_upd_screen();

}  // namespace screens
