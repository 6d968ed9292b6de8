// The entry-field editor: the characters of one field being edited, its cursor, and what each
// key does to them. On entering, the field holds its display form; a printable key typed before
// any other editing key replaces the whole content, after that typing edits at the cursor.
// Whether typing inserts or overwrites follows the field's insert or overwrite option, else the
// insert state that Ins switches and that lasts from field to field. A character typed into the
// last cell fills the field: the cursor stays shown on that cell, and every further character
// beeps and changes nothing until the cursor is moved or a character taken back, so that typing
// past the end never replaces what was typed before. The editor knows nothing of the screen:
// accept draws what it holds and stores it when the field is left forward.
//
// A field may hold more characters than its picture shows (the present style's dates take
// m/d/yyyy in their eight cells): the cells then show the part of the characters around the
// cursor. Each key refused says what was refused, so that the field can say why.
#pragma once

#include <optional>
#include <string>

#include "model/screen_def.h"
#include "runtime/screen/note.h"

namespace runtime::internal {

enum class EditAction {
  kNone,      // the key was handled (or refused) and the field is still being edited
  kForward,   // leave forward, storing the value: Enter, Down, Tab, a full field that completes
  kBackward,  // leave backward without storing: Up, Shift-Tab, Esc on an unchanged field
};

struct EditResult {
  EditAction action = EditAction::kNone;
  bool beep = false;  // the key could not be used
  // Why a key of typing was refused (beep is set); nullopt for a key of no use in a field (F4
  // on a code), which the beep alone answers.
  std::optional<Refusal> refused = std::nullopt;
};

// What the editor takes beyond the picture's own rules.
struct EditRules {
  int capacity = 0;             // the characters the field holds; 0: as many as it shows
  bool amount_limits = false;   // refuse a sixth digit before an amount's point, a third decimal
  bool search_letters = false;  // a letter the PC set lacks goes in as model::search_letter's
};

class EntryEditor {
 public:
  // shown: the field's display form (picture.width characters); insert_state: the runtime's
  // insert state, switched by Ins.
  EntryEditor(const model::Picture& picture, const model::FieldOptions& options, std::string shown,
              bool* insert_state, EditRules rules = {});

  EditResult key(int key);
  // The field as when it was entered, keeping its characters: the cursor on the first cell, and
  // a printable key replaces the whole content (after a value was refused, so that it can be
  // typed again or corrected).
  void start_over();

  // Every character the field holds (capacity() of them, blank padded).
  const std::string& text() const { return text_; }
  int cursor() const { return cursor_; }
  int capacity() const { return static_cast<int>(text_.size()); }
  // The characters the field's cells show (picture.width of them) and the cell of the cursor.
  std::string shown() const;
  int shown_cursor() const;
  bool changed() const { return text_ != original_; }
  // True when typing inserts at the cursor now.
  bool inserting() const;

 private:
  EditResult type(int ch);
  EditResult lacked(int key);
  int cells() const;
  // The first character the cells show: the cursor's cell always among them.
  int offset() const;

  model::Picture picture_;
  model::FieldOptions options_;
  EditRules rules_;
  std::string original_;
  std::string text_;
  int cursor_ = 0;
  bool fresh_ = true;  // no editing key yet: the next typed character replaces everything
  bool full_ = false;  // the last cell was just typed into: the field takes no more characters
  bool* insert_state_;
};

}  // namespace runtime::internal
