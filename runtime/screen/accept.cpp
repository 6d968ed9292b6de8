// The accept engine: walks the fields of the top window and hands each to its editor; and the
// one wait at the top of every procedure's main loop.
#include "runtime/screen/accept.h"

#include <algorithm>

#include "model/keys.h"
#include "runtime/screen/internal/field_editing.h"
#include "runtime/screen/internal/screen_state.h"
#include "runtime/screen/screen.h"

namespace runtime {

using internal::WindowState;
using model::ElementKind;

namespace {

constexpr size_t kAlertEntries = 16;

// Whether the field waits for keys at all.
bool waits(const model::Element& e) {
  switch (e.kind) {
    case ElementKind::kEntryField:
      return e.variable != nullptr && e.picture.kind != model::PictureKind::kNone;
    case ElementKind::kMenuField:
      return e.items > 0;
    case ElementKind::kPauseField:
    case ElementKind::kListField:
      return true;
    default:
      return false;
  }
}

// The field going back from n leads to; 0 when n is field 1 itself.
int previous_field(const WindowState& w, int n) {
  // Field numbers start at 1 and visited at 0. With fields 2 and 4 visited, going back from 6
  // gives 4, then 2.
  for (int k = n - 1; k >= 1; --k)
    if (w.visited[static_cast<size_t>(k - 1)]) return k;
  // A field that does not wait is never marked visited, so a place-holder in field 1 is reached
  // only through this fallback.
  return n > 1 ? 1 : 0;
}

void leave(WindowState& w, int n) {
  w.field_left = n;
  w.next_start = std::min(n + 1, w.field_count());
}

internal::Leave edit(WindowState& w, int n) {
  switch (w.field_element(n).kind) {
    case ElementKind::kEntryField:
      return internal::edit_entry(w, n);
    case ElementKind::kMenuField:
      return internal::edit_menu(w, n);
    case ElementKind::kListField:
      return internal::edit_list(w, n);
    // accept calls edit only after waits has said yes, so just pause fields get here.
    default:
      return internal::edit_pause(w, n);
  }
}

}  // namespace

void accept() {
  WindowState* w = internal::top();
  if (w == nullptr) return;
  if (w->fields.empty()) {
    w->field_left = 0;
    return;
  }
  // The empty case must return first: std::clamp needs its upper bound, the field count, to be at
  // least 1.
  int n = std::clamp(w->next_start, 1, w->field_count());
  for (;;) {
    // Tested again after each step back. Esc from field 2 to a place-holder in field 1 ends here
    // with field 1 left and Esc already stored as the last key, the pair that backed_out looks
    // for.
    if (!waits(w->field_element(n))) {
      leave(*w, n);
      return;
    }
    w->visited[static_cast<size_t>(n - 1)] = true;
    // Set only while the editor runs: took_help_key passes it to the help source as the field
    // number.
    w->in_hand = n;
    internal::Leave how = edit(*w, n);
    w->in_hand = 0;
    w->last_key = how.key;
    // 0 stands both for leaving forward and for going back from field 1; either ends the accept.
    int back = how.forward ? 0 : previous_field(*w, n);
    if (back == 0) {
      leave(*w, n);
      return;
    }
    n = back;
  }
}

int last_key() {
  WindowState* w = internal::top();
  return w == nullptr ? 0 : w->last_key;
}

int field_left() {
  WindowState* w = internal::top();
  return w == nullptr ? 0 : w->field_left;
}

int menu_choice() {
  WindowState* w = internal::top();
  return w == nullptr ? 0 : w->menu_choice;
}

void select(int n) {
  WindowState* w = internal::top();
  if (w == nullptr || w->fields.empty()) return;
  // Holds for one accept, since leave overwrites next_start.
  w->next_start = std::clamp(n, 1, w->field_count());
}

void alert_clear() { internal::state().alerts.clear(); }

bool alert(int key) { return alert(key, key); }

bool alert(int from, int to) {
  auto& alerts = internal::state().alerts;
  // A range takes one entry, just as a single key does.
  if (alerts.size() >= kAlertEntries) return false;
  alerts.emplace_back(std::min(from, to), std::max(from, to));
  return true;
}

// The two fixed keys take 2 of the 16 entries, so `more` has room for 14. The list stays in force
// after the return, until the next alert_clear.
Accepted accept_pass(std::initializer_list<int> more) {
  alert_clear();
  alert(keys::kCtrlEsc);
  alert(keys::kCtrlEnter);
  for (int key : more) alert(key);
  accept();
  return {.key = last_key(), .field = field_left()};
}

bool insert_state() { return internal::state().insert_mode; }

}  // namespace runtime
