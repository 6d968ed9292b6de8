// Editing an entry field and waiting in a pause field, during accept. In the present style an
// entry field never completes when full, a value its picture cannot take and a key it refuses
// say why, a date that names no day is kept in the field to be corrected, and a date may be
// typed with its year in full.
#include <string>

#include "model/keys.h"
#include "runtime/core/style.h"
#include "runtime/screen/internal/entry_editor.h"
#include "runtime/screen/internal/field_editing.h"
#include "runtime/screen/internal/field_value.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"

namespace runtime::internal {
namespace {

// Num Lock on while the field is edited, off again however the field is left.
class NumLock {
 public:
  explicit NumLock(bool wanted) : on_(wanted && platform().terminal != nullptr) {
    if (on_) platform().terminal->set_num_lock(true);
  }
  ~NumLock() {
    if (on_) platform().terminal->set_num_lock(false);
  }
  NumLock(const NumLock&) = delete;
  NumLock& operator=(const NumLock&) = delete;

 private:
  bool on_;
};

void draw(const WindowState& w, const Pos& p, const std::string& shown, uint8_t attr) {
  put_text(p.row, p.col, shown, attr, w.left + w.cols - 1);
}

}  // namespace

// What the editor takes in the present style beyond the picture: a date also with its year in
// four digits (m/d/yyyy, ten characters in the eight cells), an amount also with the comma of
// -12,345.67 and within the digits its picture has; the find question's letters.
EditRules rules_of(const model::Element& e) {
  EditRules rules;
  if (!present_style()) return rules;
  if (e.picture.kind == model::PictureKind::kDate) rules.capacity = 10;
  if (e.picture.kind == model::PictureKind::kAmount) {
    rules.capacity = 10;
    rules.amount_limits = true;
  }
  rules.search_letters = e.options.search;
  return rules;
}

Leave edit_entry(WindowState& w, int n) {
  const auto& field = w.fields[static_cast<size_t>(n - 1)];
  const model::Element& e = w.element(field.element);
  const ElementState& s = w.elements[static_cast<size_t>(field.element)];
  const Pos& p = s.copies.front();
  NumLock num_lock(e.options.num_lock);
  // In the present style no field completes by itself when full: Enter, Tab or Down leave it.
  model::FieldOptions options = e.options;
  if (present_style()) options.complete_when_full = false;
  EntryEditor editor(e.picture, options, model::format(e.picture, *e.variable),
                     &state().insert_mode, rules_of(e));
  Frame& frame = state().frame;
  Leave how;
  for (;;) {
    draw(w, p, editor.shown(), s.highlight);
    frame.cursor_row = p.row;
    frame.cursor_col = p.col + editor.shown_cursor();
    frame.cursor = editor.inserting() ? CursorShape::kInsert : CursorShape::kOverwrite;
    int key = read_key();
    if (alerted(key)) {
      store_value(e.picture, e.options, editor.text(), e.variable);
      how = {true, key};
      break;
    }
    const std::string before = editor.text();
    EditResult r = editor.key(key);
    if (r.beep) beep();
    if (r.refused) {
      note_refusal(n, {.what = *r.refused, .typed = before, .key = key, .most = editor.capacity()});
    }
    if (r.action == EditAction::kForward) {
      // In the present style digits that name no day stay to be corrected, where the legacy
      // style stores them as no date, which the procedure then refuses.
      const bool no_day = present_style() && names_no_day(e.picture, editor.text());
      if (!no_day && store_value(e.picture, e.options, editor.text(), e.variable)) {
        how = {true, key};
        break;
      }
      beep();  // no value of this picture: the user corrects it
      if (present_style()) {
        // Typed again from its start, or corrected with the editing keys.
        note_refusal(n, {.what = Refusal::kValue, .typed = editor.text()});
        editor.start_over();
      }
    } else if (r.action == EditAction::kBackward) {
      how = {false, key};
      break;
    }
  }
  frame.cursor = CursorShape::kHidden;
  draw(w, p, model::format(e.picture, *e.variable), s.normal);
  return how;
}

Leave edit_pause(WindowState& /*w*/, int /*n*/) {
  hide_cursor();
  int key = read_key();
  if (alerted(key)) return {true, key};
  return {!(key == keys::kEsc || key == keys::kUp), key};
}

}  // namespace runtime::internal
