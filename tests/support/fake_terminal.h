// The test terminal: plays a script of keys, keeps the last frame it was shown, and records the
// beeps and the Num Lock switches. A step of the script is a key code, a key name ("Enter",
// "Ctrl-Esc", "F2"), a text whose characters are typed one by one ("12/31/99"), or a callback
// run when the script reaches it (to look at the screen in the middle of a dialogue). When the
// script runs out the terminal throws ScriptEnded, so that no test ever waits for a key.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/core/platform.h"

namespace testing_support {

// Thrown by FakeTerminal::read_key when no key is left in the script.
struct ScriptEnded {};

// The key code of a key name: "Esc", "Enter", "Backspace", "Tab", "Home", "Up", "PgUp", "Left",
// "Right", "End", "Down", "PgDn", "Ins", "Del", "Shift-Tab", "Ctrl-Esc", "Ctrl-Enter",
// "Ctrl-Home", "Ctrl-End", "Ctrl-PgUp", "Ctrl-PgDn", "Ctrl-Left", "Ctrl-Right", "Shift-Esc",
// "Grey+", "Grey-", "Grey*", "F1" ... "F12", "Space". 0 for any other text.
int key_named(const std::string& name);

struct Step {
  Step(int key) : action(key) {}                                         // NOLINT: a key code
  Step(const char* name_or_text) : action(std::string(name_or_text)) {}  // NOLINT
  Step(std::string name_or_text) : action(std::move(name_or_text)) {}    // NOLINT
  template <typename F, typename = decltype(std::declval<F>()())>
  Step(F callback) : action(std::function<void()>(std::move(callback))) {}  // NOLINT
  std::variant<int, std::string, std::function<void()>> action;
};

struct Beep {
  int hertz = 0;
  int hundredths = 0;
  bool operator==(const Beep&) const = default;
};

class FakeTerminal : public runtime::Terminal {
 public:
  // Appends steps to the script.
  void script(std::initializer_list<Step> steps);
  void script(const std::vector<Step>& steps);
  void press(int key);
  // Types the characters of a UTF-8 text (each becomes its CP437 code).
  void type(const std::string& utf8);
  void then(std::function<void()> callback);
  // Keys (and callbacks) not played yet.
  size_t pending() const { return script_.size(); }
  void clear_script() { script_.clear(); }

  void present(const runtime::Frame& frame) override;
  int read_key() override;
  void beep(int hertz, int hundredths) override;
  void set_num_lock(bool on) override { num_lock_.push_back(on); }
  void restore() override { ++restores_; }

  const runtime::Frame& last_frame() const { return last_; }
  int presents() const { return presents_; }
  const std::vector<Beep>& beeps() const { return beeps_; }
  void clear_beeps() { beeps_.clear(); }
  const std::vector<bool>& num_lock_calls() const { return num_lock_; }
  int restores() const { return restores_; }
  int keys_read() const { return keys_read_; }

 private:
  std::deque<std::variant<int, std::function<void()>>> script_;
  runtime::Frame last_;
  int presents_ = 0;
  int keys_read_ = 0;
  int restores_ = 0;
  std::vector<Beep> beeps_;
  std::vector<bool> num_lock_;
};

}  // namespace testing_support
