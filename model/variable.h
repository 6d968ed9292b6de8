// A variable that a field shows and edits: a record field, a working variable or a value a
// procedure owns. Numbers travel as scaled integers (the value times 10^decimals), so that an
// amount of 12.38 is 1238 with 2 decimals and no rounding ever happens on the way to the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

class Variable {
 public:
  virtual ~Variable() = default;

  // True for a string variable, false for a number.
  virtual bool is_text() const = 0;

  // Numbers: decimal places of the scaled value, the value, and a store that answers false
  // (and leaves the variable unchanged) when the value does not fit.
  virtual int decimals() const { return 0; }
  virtual int64_t number() const { return 0; }
  virtual bool set_number(int64_t /*scaled*/) { return false; }

  // Strings: the CP437 bytes, blank padded to the variable's width; a store cuts or pads.
  virtual std::string text() const { return {}; }
  virtual void set_text(std::string_view /*cp437*/) {}
  // The text cut or blank padded to `width` bytes, written into out[0 .. width): what a
  // picture of that width shows, without a string made for it (a report fills millions).
  virtual void copy_text(char* out, int width) const {
    const std::string t = text();
    const size_t n = t.size() < static_cast<size_t>(width) ? t.size() : static_cast<size_t>(width);
    t.copy(out, n);
    for (size_t i = n; i < static_cast<size_t>(width); ++i) out[i] = ' ';
  }
};

// A plain number owned by its user (a table's bar row, a procedure's local value).
class NumberVariable : public Variable {
 public:
  explicit NumberVariable(int64_t* target, int decimals = 0) : target_(target), decimals_(decimals) {}
  bool is_text() const override { return false; }
  int decimals() const override { return decimals_; }
  int64_t number() const override { return *target_; }
  bool set_number(int64_t scaled) override {
    *target_ = scaled;
    return true;
  }

 private:
  int64_t* target_;
  int decimals_;
};

}  // namespace model
