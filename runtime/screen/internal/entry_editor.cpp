// The keys of the entry-field editor.
#include "runtime/screen/internal/entry_editor.h"

#include <algorithm>

#include "model/keys.h"

namespace runtime::internal {

EntryEditor::EntryEditor(const model::Picture& picture, const model::FieldOptions& options,
                         std::string shown, bool* insert_state)
    : picture_(picture), options_(options), insert_state_(insert_state) {
  shown.resize(static_cast<size_t>(std::max(picture.width, 1)), ' ');
  original_ = text_ = shown;
}

bool EntryEditor::inserting() const {
  if (options_.insert) return true;
  if (options_.overwrite) return false;
  return insert_state_ != nullptr && *insert_state_;
}

EditResult EntryEditor::type(int ch) {
  if (!model::accepts_char(picture_, ch)) return {EditAction::kNone, true};
  if (fresh_) {
    text_.assign(text_.size(), ' ');
    cursor_ = 0;
    fresh_ = false;
    full_ = false;
  }
  if (full_) return {EditAction::kNone, true};  // typed past the end: no cell left for it
  size_t at = static_cast<size_t>(cursor_);
  if (inserting()) {
    if (text_.back() != ' ') return {EditAction::kNone, true};  // no room left to insert
    text_.pop_back();
    text_.insert(at, 1, static_cast<char>(ch));
  } else {
    text_[at] = static_cast<char>(ch);
  }
  if (cursor_ < width() - 1) {
    ++cursor_;
    return {};
  }
  full_ = true;  // the cursor stays shown on the last cell
  if (options_.complete_when_full) return {EditAction::kForward, false};
  return {};
}

void EntryEditor::start_over() {
  cursor_ = 0;
  fresh_ = true;
  full_ = false;
}

EditResult EntryEditor::key(int key) {
  if (keys::is_printable(key)) return type(key);
  switch (key) {
    case keys::kEnter:
    case keys::kDown:
    case keys::kTab:
      return {EditAction::kForward, false};
    case keys::kUp:
    case keys::kShiftTab:
      return {EditAction::kBackward, false};
    case keys::kEsc:
      if (!changed()) return {EditAction::kBackward, false};
      text_ = original_;  // undo: the field is as it was entered
      cursor_ = 0;
      fresh_ = true;
      full_ = false;
      return {};
    case keys::kIns:
      if (insert_state_ != nullptr) *insert_state_ = !*insert_state_;
      return {};
    default:
      break;
  }
  fresh_ = false;
  // A filled field's cursor waits beyond its last cell: Left goes to the cell before the one it
  // is shown on, Backspace takes back the last character; any other key starts on the last cell.
  const bool was_full = full_;
  full_ = false;
  size_t at = static_cast<size_t>(cursor_);
  switch (key) {
    case keys::kLeft:
      cursor_ = std::max(cursor_ - 1, 0);
      break;
    case keys::kRight:
      cursor_ = std::min(cursor_ + 1, width() - 1);
      break;
    case keys::kHome:
      cursor_ = 0;
      break;
    case keys::kEnd: {
      size_t last = text_.find_last_not_of(' ');
      cursor_ = last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, width() - 1);
      break;
    }
    case keys::kBackspace:
      if (was_full) {
        text_.back() = ' ';
        break;
      }
      if (cursor_ == 0) break;
      text_.erase(at - 1, 1);
      text_.push_back(' ');
      --cursor_;
      break;
    case keys::kDel:
      text_.erase(at, 1);
      text_.push_back(' ');
      break;
    case keys::kCtrlHome:
      text_.assign(text_.size(), ' ');
      cursor_ = 0;
      break;
    case keys::kCtrlEnd:
      std::fill(text_.begin() + cursor_, text_.end(), ' ');
      break;
    default:
      full_ = was_full;  // a key of no use changes nothing
      return {EditAction::kNone, true};
  }
  return {};
}

}  // namespace runtime::internal
