// The browse table: the one procedure behind SHOW_TRANS, SHOW_TYPES and SHOW_ACCTS. It lists the
// records of one file in the order of its unique key, a page at a time, with a bar on one row;
// the user pages and scrolls with the keys, adds (Ins), changes (Enter) and deletes (Del)
// through the file's update form, and leaves with Esc or Ctrl-Esc. Called with WRK::REQUEST 4
// it is a pick list: it starts at the key value in the record buffer, and Enter returns the
// record under the bar with WRK::REQUEST 0.
//
// In the present style a table may fill a new record before its form opens (Ins), and F5 adds a
// copy of the record under the bar through the form (not in a pick list); after the form the
// table goes on as after Ins. F3 asks "Find:" on the table's message line and moves the bar to
// the next record, in the key order from the record under the bar and round once, that holds
// the text; F3 again right after a find finds the next without asking; the message line says
// what was found or that nothing was. A find reads the records one after the other, as a page
// fill does, and leaves the table's position as the table wants it. F6 shows
// what belongs to the record under the bar (the receipts of a transaction). Ctrl-Z takes back
// the newest change this person made in this run (after a box names it) and shows the record
// put back.
//
// What a table hands to its form and gets back:
//  - Ins: the record buffer cleared, WRK::REQUEST 1; Enter: the record under the bar read (in
//    the buffer and the file's current record), WRK::REQUEST 2; Del: likewise, WRK::REQUEST 3.
//  - The form leaves WRK::REQUEST 0 when it wrote the file. After an add or a change the written
//    record is in the buffer and current; the table then refills its page from it. Any other
//    value means nothing was written, and the table goes on from where it was.
//
// How the table returns:
//  - Esc or Ctrl-Esc: WRK::REQUEST as it was on entry; the buffer as the last step left it (a
//    page fill clears it, a one-line scroll leaves the record it read, a record read for a form
//    stays as the form left it).
//  - Enter as a pick list: WRK::REQUEST 0, the chosen record in the buffer and current.
//  - The file is empty and the offered insert adds nothing: WRK::REQUEST 1, the buffer cleared.
//
// While the table waits for a key, rows 1 ... ROWS_USED show consecutive records of the key
// order, the rows below are blank, and the file's position is on the record of row ROWS_USED.
// Every step moves by relative skips from there; only entry, an insert and a change position
// the file by a key value. A page fill reads at most a page of records; a one-line move at the
// top or bottom scrolls the table area and reads and draws the one record that enters.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "model/screen_def.h"
#include "model/variable.h"
#include "runtime/files/keyed_file.h"

namespace maint {

// Whether a record, its bytes in the layout of a table's file, holds what a find asks for.
using RecordTest = std::function<bool(const uint8_t* record)>;

// One browse table as data.
struct BrowseTable {
  runtime::KeyedFile* file;
  runtime::Key* key;      // the unique key whose order the table shows
  std::string_view form;  // the update form called for Ins, Enter and Del
  int page_rows;          // table rows on the screen
  int bar_width;          // width of the bar and of the table area
  // The record fields shown in each row; the screen shows them through its display fields.
  std::vector<model::Variable*> columns;
  // The screen, built for the call's bar row (the list field's variable).
  model::ScreenDef (*screen)(model::Variable* bar_row);
  // ---- The present style only ----
  // Ins (and the insert an empty file offers): fills the cleared record buffer before the form
  // opens (the transactions' today's date); nullptr: the buffer stays cleared.
  void (*fill_new)() = nullptr;
  // F5: the record under the bar, read, is made the start of a new one (dated today) and the
  // form adds it; nullptr: F5 beeps as in the legacy style.
  void (*fill_copy)() = nullptr;
  // F3: the test of whether a record (its bytes in the file's layout) holds the text (CP437)
  // the user asked for (data/find.h); nullptr: F3 beeps as in the legacy style.
  RecordTest (*find)(std::string_view text) = nullptr;
  // F6 (not in a pick list): shows what belongs to the record under the bar, read (the
  // transactions' receipts); the table goes on as it was. nullptr: F6 does nothing.
  void (*show_belongings)() = nullptr;
  // Ctrl-Z: the newest change this person made in this run of the program is named in a box and,
  // on Enter, taken back (maint/own_undo.h); the table then shows the record put back under the
  // bar. false: Ctrl-Z does nothing of the kind (the list of directories).
  bool undoes = false;
};

// Runs the table until the user leaves it (see above). The file should be open; on a closed
// file the table behaves as on an empty one.
void browse(const BrowseTable& table);

// The tables: the three of the books and the list of directories. The table of transactions is
// the wide one of the present style while that style is in force.
const BrowseTable& show_trans_table();
const BrowseTable& show_types_table();
const BrowseTable& show_accts_table();
const BrowseTable& show_comps_table();

// Every browse table of the program (the procedure table must hold each one's form).
std::vector<const BrowseTable*> browse_tables();

}  // namespace maint
