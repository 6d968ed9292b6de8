// Ctrl-Z of a browse table: the box that names the change, the undo itself, the note that says
// it was taken back, and the record it put back read for the table.
#include "maint/own_undo.h"

#include <cstring>
#include <string>

#include "data/undo.h"
#include "maint/undo_box_words.h"
#include "model/cp437.h"
#include "runtime/screen/boxes.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"

namespace maint {

OwnUndo undo_own_change(runtime::KeyedFile& table_file) {
  data::BooksEntry entry;
  if (const std::string why = data::own_entry_to_undo(&entry); !why.empty()) {
    runtime::beep();
    runtime::note("Nothing to undo: " + why);
    return OwnUndo::kNothing;
  }
  if (!runtime::question_box("Undo", undo_box_lines(entry), "Enter: undo   Esc: leave it")) {
    return OwnUndo::kNothing;
  }
  data::LeftBehind left_behind;
  if (const std::string why = data::undo_entry(entry, &left_behind); !why.empty()) {
    runtime::question_box("Not Undone", {model::cp437_plain(why), "Nothing was changed."},
                          "Enter or Esc: back to the table");
    return OwnUndo::kNothing;
  }
  if (!left_behind.what.empty()) {
    runtime::question_box("Receipts Not Moved",
                          {model::cp437_plain("Undone, but " + left_behind.what + "."),
                           model::cp437_plain(left_behind.why)},
                          "Enter or Esc: back to the table");
  }
  // Said on the table's message line, for an undo whose record the table does not show.
  runtime::note("Taken back: your change of " + data::local_time(entry.entry.at).substr(11));
  // The record put back, under the bar: a change or a delete taken back brings back the record
  // as it was before it.
  const std::string& before = entry.entry.before;
  if (&data::book_file(entry.file) != &table_file || before.empty()) return OwnUndo::kTakenBack;
  std::memcpy(table_file.buffer(), before.data(), before.size());
  runtime::Key key(table_file, 0);
  runtime::get(table_file, key);
  return runtime::errorcode() == 0 ? OwnUndo::kRecordPutBack : OwnUndo::kTakenBack;
}

}  // namespace maint
