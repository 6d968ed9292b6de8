// PURGE's screen and the variables its fields show: the date before which transactions are
// purged and the number of transactions dated before it. The message line is WRK::MESSAGE,
// shown centred, as on the update forms.
#pragma once

#include "model/screen_def.h"
#include "model/variable.h"

namespace screens {

// PURGE: 15 x 34 at row 8, column 24, over the utility menu. Field 1 the place-holder, field 2
// the date (date picture, number lock, complete when full), field 3 the pause field where the
// purge is confirmed.
const model::ScreenDef& purge_screen();
// The date field's variable, a day number (0 while blank).
model::Variable& purge_date();
// The count display's variable: the transactions dated before the date.
model::Variable& purge_count();

}  // namespace screens
