// Ctrl-Z of the present style's browse tables: the newest change this person made in this run
// of the program (data/undo.h, own_entry_to_undo) is named in a box; Enter takes it back, Esc
// leaves it. A change that cannot be taken back (someone changed the record since) is named in a
// box of its own, and nothing changes.
#pragma once

#include "runtime/files/keyed_file.h"

namespace maint {

enum class OwnUndo {
  kNothing,        // nothing was taken back
  kRecordPutBack,  // a record of the table's file is back: it is in the buffer and current
  kTakenBack,      // taken back, with no record of the table's file to show
};

// Asks and takes back the newest change this person made in this run, on any file of the books.
OwnUndo undo_own_change(runtime::KeyedFile& table_file);

}  // namespace maint
