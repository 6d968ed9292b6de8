// Record fields and working variables as the procedures use them: a DecimalField or StringField
// names a place in a record buffer (or a buffer of its own) and reads and writes it in the stored
// form, so that `TRA::AMOUNT = 12.375;` stores 12.38 in packed decimal and `ACC::ACCT_DESC` reads
// back blank padded. Both are screen variables, so screens show and edit them in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/variable.h"
#include "runtime/record/layout.h"
#include "runtime/record/packed.h"

namespace runtime {

// A signed packed decimal of integer_digits + decimals digits at buffer + offset.
// A store rounds half away from zero to the field's decimal places; a value that rounds to zero
// is stored as positive zero. A value with more integer digits than the field holds is refused:
// the field keeps its old value and the store answers false (operator= does the same and gives
// no sign; use store() or set_scaled() where the caller must know).
class DecimalField : public model::Variable {
 public:
  DecimalField(uint8_t* buffer, int offset, int integer_digits, int decimals);
  DecimalField(uint8_t* buffer, const FieldDef& field);
  DecimalField(const DecimalField&) = delete;

  // Stores the value (see the class comment); false when it does not fit.
  bool store(double value);
  // Stores a value given with the field's decimal places (1238 is 12.38 in a 2-decimal field);
  // false when it does not fit.
  bool set_scaled(int64_t scaled);
  // The value times 10^decimals.
  int64_t scaled() const { return unpack_decimal(buffer_ + offset_, integer_digits_ + decimals_); }

  DecimalField& operator=(double value);
  // Copies the other field's value, rounded to this field's places; refused like any store.
  DecimalField& operator=(const DecimalField& other);
  operator double() const;

  int integer_digits() const { return integer_digits_; }
  int digits() const { return integer_digits_ + decimals_; }
  int offset() const { return offset_; }

  bool is_text() const override { return false; }
  int decimals() const override { return decimals_; }
  int64_t number() const override { return scaled(); }
  bool set_number(int64_t scaled) override { return set_scaled(scaled); }

 private:
  uint8_t* buffer_;
  int offset_;
  int integer_digits_;
  int decimals_;
};

// A fixed-width string of CP437 bytes at buffer + offset, padded on the right with blanks.
class StringField : public model::Variable {
 public:
  StringField(uint8_t* buffer, int offset, int width);
  StringField(uint8_t* buffer, const FieldDef& field);
  StringField(const StringField&) = delete;

  // Stores the bytes, cut to the width or padded with blanks.
  StringField& operator=(std::string_view cp437);
  StringField& operator=(const StringField& other);

  // The field's bytes, always width long (blank padded).
  std::string str() const;
  // The field's bytes in the buffer, width long: valid while the buffer is.
  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(buffer_ + offset_), static_cast<size_t>(width_)};
  }
  // The bytes without the padding blanks at the right.
  std::string trimmed() const;
  int width() const { return width_; }
  int offset() const { return offset_; }

  // Compares as the system compares strings: the shorter side is taken as padded with blanks,
  // so a field holding "Travel" equals "Travel" and "Travel   ".
  bool operator==(std::string_view other) const;

  bool is_text() const override { return true; }
  std::string text() const override { return str(); }
  void copy_text(char* out, int width) const override;
  void set_text(std::string_view cp437) override { *this = cp437; }

 private:
  uint8_t* buffer_;
  int offset_;
  int width_;
};

}  // namespace runtime
