// What the moves between files (record_move.cpp) tell the guards of writes (move_guard.cpp).
// Internal to the keyed file services.
#pragma once

namespace runtime::internal {

// True while this program moves records itself (move_records, finish_move): its own writes of
// the files of the move go ahead without asking the journal.
bool moving_here();

}  // namespace runtime::internal
