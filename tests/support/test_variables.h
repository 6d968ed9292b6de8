// Variables owned by a test: a fixed-width string and a scaled number.
#pragma once

#include <string>

#include "model/variable.h"

namespace testing_support {

// A string of fixed width, blank padded, as a record field would be.
class TextVariable : public model::Variable {
 public:
  explicit TextVariable(int width, std::string initial = {}) : width_(width) { set_text(initial); }
  bool is_text() const override { return true; }
  std::string text() const override { return value_; }
  void set_text(std::string_view cp437) override {
    value_ = std::string(cp437.substr(0, static_cast<size_t>(width_)));
    value_.resize(static_cast<size_t>(width_), ' ');
  }

 private:
  int width_;
  std::string value_;
};

// A number with its own storage and a limit on its digits, as a packed decimal would have.
class Number : public model::Variable {
 public:
  explicit Number(int64_t initial = 0, int decimals = 0, int digits = 18)
      : value_(initial), decimals_(decimals), digits_(digits) {}
  bool is_text() const override { return false; }
  int decimals() const override { return decimals_; }
  int64_t number() const override { return value_; }
  bool set_number(int64_t scaled) override {
    int64_t limit = 1;
    for (int i = 0; i < digits_ && limit < INT64_MAX / 10; ++i) limit *= 10;
    if (scaled >= limit || scaled <= -limit) return false;
    value_ = scaled;
    return true;
  }
  int64_t value() const { return value_; }
  void set(int64_t v) { value_ = v; }

 private:
  int64_t value_;
  int decimals_;
  int digits_;
};

}  // namespace testing_support
