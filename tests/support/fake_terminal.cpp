// The scripted test terminal.
#include "tests/support/fake_terminal.h"

#include <map>

#include "model/cp437.h"
#include "model/keys.h"

namespace testing_support {

// Turns a test's script into the keys a program reads. Names and texts are resolved when they are
// scripted, so the queue holds only key codes and callbacks, and read_key takes them from the
// front. Callbacks run inside read_key, ahead of the key that follows them. Frames and beeps
// coming the other way are kept for the test to look at.
int key_named(const std::string& name) {
  static const std::map<std::string, int> kNames = {
      {"Esc", keys::kEsc},
      {"Enter", keys::kEnter},
      {"Backspace", keys::kBackspace},
      {"Tab", keys::kTab},
      {"Grey*", keys::kGreyStar},
      {"Home", keys::kHome},
      {"Up", keys::kUp},
      {"PgUp", keys::kPgUp},
      {"Grey-", keys::kGreyMinus},
      {"Left", keys::kLeft},
      {"Right", keys::kRight},
      {"Grey+", keys::kGreyPlus},
      {"End", keys::kEnd},
      {"Down", keys::kDown},
      {"PgDn", keys::kPgDn},
      {"Ins", keys::kIns},
      {"Del", keys::kDel},
      {"Shift-Esc", keys::kShiftEsc},
      {"Shift-Enter", keys::kShiftEnter},
      {"Shift-Tab", keys::kShiftTab},
      {"Ctrl-Esc", keys::kCtrlEsc},
      {"Ctrl-Enter", keys::kCtrlEnter},
      {"Ctrl-Backspace", keys::kCtrlBackspace},
      {"Ctrl-Home", keys::kCtrlHome},
      {"Ctrl-PgUp", keys::kCtrlPgUp},
      {"Ctrl-Left", keys::kCtrlLeft},
      {"Ctrl-Right", keys::kCtrlRight},
      {"Ctrl-End", keys::kCtrlEnd},
      {"Ctrl-PgDn", keys::kCtrlPgDn},
      {"Space", ' '},
  };
  auto it = kNames.find(name);
  if (it != kNames.end()) return it->second;
  // Function keys are parsed: "F12" gives 1, then 1 * 10 + 2 = 12. "F0", "F13" and "F2x" all end
  // as 0 and so count as text.
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return 0;
      n = n * 10 + (name[i] - '0');
    }
    if (n >= 1 && n <= 12) return keys::f_key(n);
  }
  return 0;
}

void FakeTerminal::script(std::initializer_list<Step> steps) { script(std::vector<Step>(steps)); }

void FakeTerminal::script(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (const int* key = std::get_if<int>(&s.action)) {
      press(*key);
    } else if (const std::string* text = std::get_if<std::string>(&s.action)) {
      int key = key_named(*text);
      // Zero means the text names no key: "Enter" is one key press, "12" is two.
      if (key != 0)
        press(key);
      else
        type(*text);
    } else {
      then(std::get<std::function<void()>>(s.action));
    }
  }
}

void FakeTerminal::press(int key) { script_.emplace_back(key); }

void FakeTerminal::type(const std::string& utf8) {
  // Without the cast, codes above 127 would turn negative where char is signed.
  for (char c : model::cp437_plain(utf8)) press(static_cast<unsigned char>(c));
}

void FakeTerminal::then(std::function<void()> callback) {
  script_.emplace_back(std::move(callback));
}

void FakeTerminal::present(const runtime::Frame& frame) {
  last_ = frame;
  ++presents_;
}

int FakeTerminal::read_key() {
  while (!script_.empty()) {
    // The step leaves the queue before it runs, so a callback may add steps or clear the script.
    auto step = std::move(script_.front());
    script_.pop_front();
    if (int* key = std::get_if<int>(&step)) {
      ++keys_read_;
      return *key;
    }
    std::get<std::function<void()>>(step)();
  }
  throw ScriptEnded{};
}

void FakeTerminal::beep(int hertz, int hundredths) { beeps_.push_back({hertz, hundredths}); }

}  // namespace testing_support
