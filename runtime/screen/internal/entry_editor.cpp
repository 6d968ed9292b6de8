// The keys of the entry-field editor.
#include "runtime/screen/internal/entry_editor.h"

#include <algorithm>

#include "model/cp437.h"
#include "model/keys.h"

namespace runtime::internal {
namespace {

EditResult refuse(Refusal why) { return {EditAction::kNone, true, why}; }

// Whether an amount's characters hold more digits before the point than five (leading zeros
// left out) or more decimals than two: the limits of the amount picture.
std::optional<Refusal> past_amount_limits(const std::string& text) {
  int whole = 0, decimals = 0;
  bool point = false, leading = true;
  for (char c : text) {
    if (c == '.') {
      if (point) return std::nullopt;  // no amount at all: said when the field is left
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (point) {
        ++decimals;
      } else if (c != '0' || !leading) {
        leading = false;
        ++whole;
      }
    }
  }
  if (whole > 5) return Refusal::kIntegerDigits;
  if (decimals > 2) return Refusal::kDecimals;
  return std::nullopt;
}

}  // namespace

EntryEditor::EntryEditor(const model::Picture& picture, const model::FieldOptions& options,
                         std::string shown, bool* insert_state, EditRules rules)
    : picture_(picture), options_(options), rules_(rules), insert_state_(insert_state) {
  shown.resize(static_cast<size_t>(std::max({picture.width, rules.capacity, 1})), ' ');
  original_ = text_ = shown;
}

int EntryEditor::cells() const { return std::clamp(picture_.width, 1, capacity()); }

int EntryEditor::offset() const {
  if (cursor_ < cells()) return 0;
  const size_t last = text_.find_last_not_of(' ');
  const int used = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  // The cursor just after the characters (or on a field filled to its end) shows on the last
  // cell, over the last character, as a filled field of the legacy style shows it.
  if (cursor_ >= used - 1) return std::max(0, used - cells());
  return cursor_ - cells() + 1;
}

std::string EntryEditor::shown() const {
  return text_.substr(static_cast<size_t>(offset()), static_cast<size_t>(cells()));
}

int EntryEditor::shown_cursor() const { return std::min(cursor_ - offset(), cells() - 1); }

bool EntryEditor::inserting() const {
  if (options_.insert) return true;
  if (options_.overwrite) return false;
  return insert_state_ != nullptr && *insert_state_;
}

EditResult EntryEditor::type(int ch) {
  if (!model::accepts_char(picture_, ch)) return refuse(Refusal::kCharacter);
  if (fresh_) {
    text_.assign(text_.size(), ' ');
    cursor_ = 0;
    fresh_ = false;
    full_ = false;
  }
  if (full_) return refuse(Refusal::kFull);  // typed past the end: no cell left for it
  const std::string before = text_;
  size_t at = static_cast<size_t>(cursor_);
  if (inserting()) {
    if (text_.back() != ' ') return refuse(Refusal::kFull);  // no room left to insert
    text_.pop_back();
    text_.insert(at, 1, static_cast<char>(ch));
  } else {
    text_[at] = static_cast<char>(ch);
  }
  if (rules_.amount_limits) {
    if (const std::optional<Refusal> past = past_amount_limits(text_)) {
      text_ = before;
      return refuse(*past);
    }
  }
  if (cursor_ < capacity() - 1) {
    ++cursor_;
    return {};
  }
  full_ = true;  // the cursor stays shown on the last cell
  if (options_.complete_when_full) return {EditAction::kForward, false};
  return {};
}

// A character the PC character set lacks: in a search its letter (Ô as ô), else refused.
EditResult EntryEditor::lacked(int key) {
  if (rules_.search_letters) {
    if (const std::optional<uint8_t> letter = model::search_letter(keys::lacked_character(key))) {
      return type(*letter);
    }
  }
  return refuse(Refusal::kLacked);
}

void EntryEditor::start_over() {
  cursor_ = 0;
  fresh_ = true;
  full_ = false;
}

EditResult EntryEditor::key(int key) {
  if (keys::is_lacked(key)) return lacked(key);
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
      start_over();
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
      cursor_ = std::min(cursor_ + 1, capacity() - 1);
      break;
    case keys::kHome:
      cursor_ = 0;
      break;
    case keys::kEnd: {
      size_t last = text_.find_last_not_of(' ');
      cursor_ =
          last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, capacity() - 1);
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
