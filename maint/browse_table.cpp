// The browse-table procedure: entry, the main loop with its key table, and the page fill, row
// display and bar record fetch on which every step rests. The values a call keeps (the bar row,
// the rows used, the request on entry, the record to put the bar on) live in one Browse object
// for the length of the call.
#include "maint/browse_table.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/style.h"
#include "maint/find_prompt.h"
#include "maint/own_undo.h"
#include "model/keys.h"
#include "runtime/core/program.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"

namespace maint {
namespace {

// The number of the list field, the bar over the table rows (field 2 of every table; field 1 is
// the place-holder, passed over at once, and Esc worked back to it leaves).
int list_field_number(const model::ScreenDef& def) {
  const std::vector<int> lists = model::fields_of_kind(def, model::ElementKind::kListField);
  return lists.empty() ? 0 : lists.front();
}

enum class Pass { kGoOn, kReturn };

class Browse {
 public:
  explicit Browse(const BrowseTable& table)
      : t_(table),
        file_(*table.file),
        key_(*table.key),
        def_(table.screen(&bar_variable_)),
        list_field_(list_field_number(def_)) {}

  void run() {
    entry_request_ = WRK::REQUEST;
    runtime::Window window(def_);
    runtime::hide_cursor();
    bar_row_ = 1;
    area_row_ = runtime::field_row(list_field_);
    area_col_ = runtime::field_col(list_field_);
    if (WRK::REQUEST == WRK::kRequestPick) {
      // A pick list starts at the caller's key value, with the bar on the first record at or
      // after it and that record in the buffer.
      runtime::set(key_, key_);
      runtime::next(file_);
      mark_pointer_ = runtime::pointer(file_);
      runtime::skip(file_, -1);
      fill_page();
      runtime::get(file_, mark_pointer_);
    } else {
      runtime::set(key_);
      fill_page();
    }
    while (pass() == Pass::kGoOn) {
    }
  }

 private:
  int64_t page_rows() const { return t_.page_rows; }

  Pass pass() {
    rows_used_ = std::min(runtime::records(key_), page_rows());
    WRK::REQUEST = entry_request_;
    mark_pointer_ = 0;
    if (runtime::records(key_) == 0) {
      // An empty file offers the insert form at once; it stays empty only if the user leaves
      // the form without adding.
      runtime::clear(file_);
      fill_new();
      WRK::REQUEST = WRK::kRequestAdd;
      runtime::call(t_.form);
      if (runtime::records(key_) == 0) {
        runtime::clear(file_);
        return Pass::kReturn;
      }
      // A pick list goes on as a pick list: Enter now chooses the record just added.
      WRK::REQUEST = entry_request_;
      runtime::set(key_);
      fill_page();
      bar_row_ = 1;
      rows_used_ = 1;
    }
    const runtime::Accepted step = wait();
    if (step.leave()) return Pass::kReturn;
    if (step.key == keys::kCtrlEnter) {
      // Nothing in the table can be edited: the whole screen is accepted as it stands.
      runtime::update_fields();
      runtime::select(list_field_);
      return Pass::kGoOn;
    }
    // Field 1 left with any other key than Esc ends the pass; so does a field the table does
    // not know.
    if (step.field == list_field_) return act_on(step.key);
    return Pass::kGoOn;
  }

  // The key table: what the table does for the key that left the list field.
  Pass act_on(int key) {
    const bool character = (keys::is_printable(key) && key != ' ') || keys::is_lacked(key);
    if (character && finds_anew()) {
      find(key);  // a character typed right after a find: the question anew, with it
      return Pass::kGoOn;
    }
    switch (key) {
      case keys::kF3:
        // Reached only where the table finds (see wait).
        find();
        break;
      case keys::kCtrlZ:
        // Reached only where the table undoes (see wait).
        undo();
        break;
      case keys::kIns:
        runtime::clear(file_);
        fill_new();
        WRK::REQUEST = WRK::kRequestAdd;
        runtime::call(t_.form);
        if (WRK::REQUEST == WRK::kRequestDone) page_from_written_record();
        break;
      case keys::kF5:
        // Reached only where the table copies (see wait): an add that starts as the record
        // under the bar.
        fetch_bar_record();
        t_.fill_copy();
        WRK::REQUEST = WRK::kRequestAdd;
        runtime::call(t_.form);
        if (WRK::REQUEST == WRK::kRequestDone) {
          page_from_written_record();
        } else {
          runtime::skip(file_, rows_used_ - bar_row_);
        }
        break;
      case keys::kF6:
        // Reached only where the table shows what belongs to a record (see wait).
        fetch_bar_record();
        t_.show_belongings();
        runtime::skip(file_, rows_used_ - bar_row_);
        break;
      case keys::kEnter:
        fetch_bar_record();
        if (WRK::REQUEST == WRK::kRequestPick) {
          WRK::REQUEST = WRK::kRequestDone;
          return Pass::kReturn;
        }
        WRK::REQUEST = WRK::kRequestChange;
        runtime::call(t_.form);
        if (WRK::REQUEST == WRK::kRequestDone) {
          page_from_written_record();
        } else {
          runtime::skip(file_, rows_used_ - bar_row_);
        }
        break;
      case keys::kDel:
        fetch_bar_record();
        WRK::REQUEST = WRK::kRequestDelete;
        runtime::call(t_.form);
        if (WRK::REQUEST == WRK::kRequestDone) {
          // From the deleted record's place back to before row 1: the page keeps its first
          // record, or on the last page of the file its last one.
          runtime::skip(file_, -bar_row_);
          fill_page();
        } else {
          runtime::skip(file_, rows_used_ - bar_row_);
        }
        break;
      case keys::kDown:
        // The bar is on the last table row.
        if (!runtime::eof(file_)) {
          runtime::scroll(area_row_, area_col_, t_.page_rows, t_.bar_width,
                          runtime::field_height(list_field_));
          runtime::next(file_);
          show_row();
        }
        break;
      case keys::kUp:
        // The bar is on row 1.
        runtime::skip(file_, -(page_rows() - 1));
        if (!runtime::bof(file_)) {
          runtime::scroll(area_row_, area_col_, t_.page_rows, t_.bar_width,
                          -runtime::field_height(list_field_));
          runtime::previous(file_);
          show_row();
        }
        runtime::skip(file_, page_rows() - 1);
        break;
      case keys::kPgDn:
        if (runtime::eof(file_)) {
          bar_row_ = rows_used_;
        } else {
          fill_page();
        }
        break;
      case keys::kPgUp:
        runtime::skip(file_, -(page_rows() - 1));
        if (runtime::bof(file_)) {
          bar_row_ = 1;
          runtime::skip(file_, page_rows() - 1);
        } else {
          runtime::skip(file_, -(page_rows() + 1));
          fill_page();
        }
        break;
      case keys::kCtrlPgDn:
        bar_row_ = rows_used_;
        if (!runtime::eof(file_)) {
          // A backward skip right after positioning at the start counts from the end.
          runtime::set(key_);
          runtime::skip(file_, -page_rows());
          fill_page();
        }
        break;
      case keys::kCtrlPgUp:
        runtime::set(key_);
        bar_row_ = 1;
        fill_page();
        break;
      default:
        break;  // Backspace, typed characters, Tab on the last row: nothing
    }
    return Pass::kGoOn;
  }

  // The wait of the main loop: Ctrl-Esc and Ctrl-Enter end it, and in the present style the keys
  // the table acts on beside the legacy ones (F5 where it copies, F6 where it shows what belongs
  // to a record, and neither as a pick list).
  runtime::Accepted wait() {
    std::vector<int> more;
    if (data::present_style() && t_.fill_copy != nullptr && entry_request_ != WRK::kRequestPick) {
      more.push_back(keys::kF5);
    }
    if (data::present_style() && t_.find != nullptr) more.push_back(keys::kF3);
    if (data::present_style() && t_.show_belongings != nullptr &&
        entry_request_ != WRK::kRequestPick) {
      more.push_back(keys::kF6);
    }
    if (data::present_style() && t_.undoes) more.push_back(keys::kCtrlZ);
    runtime::alert_clear();
    runtime::alert(keys::kCtrlEsc);
    runtime::alert(keys::kCtrlEnter);
    for (int key : more) runtime::alert(key);
    if (finds_anew()) {
      runtime::alert('!', 255);
      runtime::alert(keys::kLacked, keys::kLacked + 0x10FFFF);
    }
    runtime::accept();
    return {.key = runtime::last_key(), .field = runtime::field_left()};
  }

  // Whether the key to come is the first after a find that found: F3 then finds the next, and
  // a character typed starts the question anew.
  bool finds_anew() const {
    return data::present_style() && t_.find != nullptr && found_at_key_ != 0 &&
           runtime::keys_read() <= found_at_key_ + 1;
  }

  // F3: asks for the text (unless a find has just found something: then the next), reads the
  // records from the one after the bar to the end of the file and from its start back to the bar,
  // and puts the bar on the first that holds it. A record on the page keeps the page; another
  // starts the page with it (or shows the last page). The message line says what came of it.
  // first: a character typed right after a find, which asks anew and is the first of the text.
  void find(int first = 0) {
    const bool again =
        first == 0 && found_at_key_ != 0 && runtime::keys_read() == found_at_key_ + 1;
    found_at_key_ = 0;
    if (!again || find_text_.empty()) {
      if (first != 0) runtime::read_again(first);
      std::string asked = find_text_;
      if (!ask_find(def_, &asked) || asked.empty()) return;
      find_text_ = asked;
    }
    const RecordTest holds = t_.find(find_text_);
    fetch_bar_record();
    const int64_t start = runtime::pointer(file_);
    int64_t steps = 0;  // records read after the bar before the end of the file
    bool wrapped = false;
    bool found = false;
    for (;;) {
      runtime::next(file_);
      if (runtime::errorcode() != 0) {
        if (wrapped) break;  // the bar's record is gone: the whole file has been read
        wrapped = true;
        runtime::set(key_);
        continue;
      }
      if (!wrapped) ++steps;
      if (holds(file_.buffer())) {
        found = true;
        break;
      }
      if (wrapped && runtime::pointer(file_) == start) break;  // round once, back at the bar
    }
    if (!found) {
      runtime::note(fitted_quote(" is in no record") + " is in no record");
      if (runtime::pointer(file_) == start) {
        runtime::skip(file_, rows_used_ - bar_row_);
      } else {
        runtime::set(key_);  // the page is no more what it was: the first one
        bar_row_ = 1;
        fill_page();
      }
      return;
    }
    found_at_key_ = runtime::keys_read();
    runtime::note(found_note(wrapped));
    if (!wrapped && bar_row_ + steps <= rows_used_) {
      bar_row_ += steps;
      runtime::skip(file_, rows_used_ - bar_row_);
    } else {
      page_from_written_record();
    }
  }

  // The text found, quoted, shortened with "..." so that `after` follows it on the message line.
  std::string fitted_quote(std::string_view after) const {
    const int room = def_.note.width - static_cast<int>(after.size()) - 2;
    std::string text = find_text_;
    if (room > 3 && static_cast<int>(text.size()) > room) {
      text = text.substr(0, static_cast<size_t>(room - 3)) + "...";
    }
    return "\"" + text + "\"";
  }

  // What a find that found says: where it found, and that F3 finds the next (shorter where the
  // message line is narrow, the text found shortened last).
  std::string found_note(bool wrapped) const {
    const std::string where = wrapped ? " found from the top" : " found";
    const size_t width = static_cast<size_t>(def_.note.width);
    for (const std::string_view tail : {": F3 finds the next", ": F3 next"}) {
      const std::string quoted = "\"" + find_text_ + "\"";
      if (quoted.size() + where.size() + tail.size() <= width)
        return quoted + where + std::string(tail);
    }
    const std::string tail = where + ": F3 next";
    return fitted_quote(tail) + tail;
  }

  // Ctrl-Z: the record put back under the bar, or, when the undo put back none of this file,
  // the page filled afresh where it was.
  void undo() {
    switch (undo_own_change(file_)) {
      case OwnUndo::kNothing:
        return;
      case OwnUndo::kRecordPutBack:
        page_from_written_record();
        return;
      case OwnUndo::kTakenBack:
        break;
    }
    if (runtime::records(key_) == 0) return;  // the next pass offers the insert
    refill_where_it_was();
  }

  // The page filled again from the record of its row 1, the bar on the same row (or the last).
  void refill_where_it_was() {
    const int row = bar_row_;
    runtime::skip(file_, -rows_used_);
    fill_page();
    bar_row_ = std::min<int>(row, static_cast<int>(std::min(runtime::records(key_), page_rows())));
  }

  // In the present style the table's own start of a new record.
  void fill_new() {
    if (data::present_style() && t_.fill_new != nullptr) t_.fill_new();
  }

  // After a form added or changed a record: the page from that record (or the last page of the
  // file when fewer records follow it), with the bar on it.
  void page_from_written_record() {
    mark_pointer_ = runtime::pointer(file_);
    runtime::set(key_, key_);
    runtime::skip(file_, -1);
    fill_page();
  }

  // Fills the table with the page rows records after the position, or with the last page of
  // the file when fewer follow; the bar goes to the row of record mark_pointer_ if it is shown.
  // Reads at most page rows records and ends with the buffer cleared.
  void fill_page() {
    runtime::skip(file_, page_rows() - 1);
    if (runtime::eof(file_)) {
      runtime::set(key_);
      runtime::skip(file_, -page_rows());
    } else {
      runtime::skip(file_, -(page_rows() - 1));
    }
    int64_t bar = bar_row_;
    for (bar_row_ = 1; bar_row_ <= page_rows(); ++bar_row_) {
      if (runtime::eof(file_)) break;
      runtime::next(file_);
      show_row();
      if (runtime::pointer(file_) == mark_pointer_) bar = bar_row_;
    }
    bar_row_ = bar;
    runtime::clear(file_);
    const int64_t n = runtime::records(file_);
    if (n < page_rows()) {
      runtime::blank(area_row_ + static_cast<int>(n), area_col_, t_.page_rows - static_cast<int>(n),
                     t_.bar_width);
    }
  }

  // Shows the columns of the record buffer in table row bar_row_.
  void show_row() {
    for (const model::Variable* column : t_.columns) {
      runtime::show_variable(column, static_cast<int>(bar_row_));
    }
  }

  // Reads the record under the bar: it fills the buffer, is current, and the position is on it.
  void fetch_bar_record() {
    runtime::skip(file_, -(rows_used_ - bar_row_ + 1));
    runtime::next(file_);
  }

  const BrowseTable& t_;
  runtime::KeyedFile& file_;
  runtime::Key& key_;
  int64_t bar_row_ = 1;  // BAR_ROW: the list field's variable, the row show_row writes into
  model::NumberVariable bar_variable_{&bar_row_};
  const model::ScreenDef def_;
  const int list_field_;       // the bar's field number in def_
  int64_t rows_used_ = 0;      // ROWS_USED: the rows that hold a record
  int16_t entry_request_ = 0;  // ENTRY_REQUEST: WRK::REQUEST on entry
  int64_t mark_pointer_ = 0;   // MARK_POINTER: the record the next page fill puts the bar on
  int area_row_ = 0;           // screen row and column of table row 1
  int area_col_ = 0;
  std::string find_text_;     // what F3 looked for last (CP437)
  int64_t found_at_key_ = 0;  // the key (runtime::keys_read) of the F3 that found last; 0 none
};

}  // namespace

void browse(const BrowseTable& table) {
  Browse call(table);
  call.run();
}

}  // namespace maint
