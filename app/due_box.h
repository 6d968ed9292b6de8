// The present style's box of recurring expenses due, shown once as the program starts (and only
// when something is due): it lists what the schedules of the books (data/recur.h) have due up to
// today and not yet entered; Enter enters it all, as expense-tool recur post does, Esc leaves it
// for later. An occurrence that cannot be entered (a date before the period lock, say) refuses
// the whole and a second box says why.
#pragma once

namespace app {

// Shows the box when the present style is in force and something is due; the books are open.
void offer_due_recurring();

}  // namespace app
