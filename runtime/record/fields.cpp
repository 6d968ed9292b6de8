// Reading and writing record fields in their stored form.
#include "runtime/record/fields.h"

#include <cstring>

#include "runtime/record/packed.h"

namespace runtime {

// ---- DecimalField ----

DecimalField::DecimalField(uint8_t* buffer, int offset, int integer_digits, int decimals)
    : buffer_(buffer), offset_(offset), integer_digits_(integer_digits), decimals_(decimals) {}

DecimalField::DecimalField(uint8_t* buffer, const FieldDef& field)
    : DecimalField(buffer, field.offset, field.integer_digits, field.decimals) {}

// Converts to the scaled integer first, so 12.375 becomes 1238 with two decimals. If the
// conversion fails, set_scaled is not reached and the buffer stays untouched.
bool DecimalField::store(double value) {
  int64_t scaled = 0;
  return scaled_from_double(value, decimals_, &scaled) && set_scaled(scaled);
}

bool DecimalField::set_scaled(int64_t scaled) {
  return pack_decimal(scaled, digits(), buffer_ + offset_);
}

DecimalField& DecimalField::operator=(double value) {
  store(value);
  return *this;
}

DecimalField& DecimalField::operator=(const DecimalField& other) {
  int64_t scaled = 0;
  if (this != &other && rescale(other.scaled(), other.decimals_, decimals_, &scaled)) {
    set_scaled(scaled);
  }
  return *this;
}

// Divides the scaled integer by its power of ten, so 1238 with two decimals gives the double
// nearest to 12.38.
DecimalField::operator double() const {
  return static_cast<double>(scaled()) / static_cast<double>(power_of_ten(decimals_));
}

// ---- StringField ----

StringField::StringField(uint8_t* buffer, int offset, int width)
    : buffer_(buffer), offset_(offset), width_(width) {}

StringField::StringField(uint8_t* buffer, const FieldDef& field)
    : StringField(buffer, field.offset, field.width) {}

StringField& StringField::operator=(std::string_view cp437) {
  // A width of 10 and 6 bytes of text copy 6 and pad 4; text of 12 bytes is cut to 10 and pads
  // none.
  size_t n = cp437.size() < static_cast<size_t>(width_) ? cp437.size() : static_cast<size_t>(width_);
  std::memcpy(buffer_ + offset_, cp437.data(), n);
  std::memset(buffer_ + offset_ + n, ' ', static_cast<size_t>(width_) - n);
  return *this;
}

StringField& StringField::operator=(const StringField& other) {
  // str() makes a separate copy first, because memcpy must not run between fields that overlap in
  // one record.
  if (this != &other) *this = std::string_view(other.str());
  return *this;
}

std::string StringField::str() const {
  return std::string(reinterpret_cast<const char*>(buffer_ + offset_), static_cast<size_t>(width_));
}

void StringField::copy_text(char* out, int width) const {
  // A negative width makes n negative too, so neither the copy nor the padding runs.
  const int n = width < width_ ? width : width_;
  if (n > 0) std::memcpy(out, buffer_ + offset_, static_cast<size_t>(n));
  if (width > n) std::memset(out + n, ' ', static_cast<size_t>(width - n));
}

std::string StringField::trimmed() const {
  std::string s = str();
  // For an all-blank field the search gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

bool StringField::operator==(std::string_view other) const {
  std::string mine = str();
  // Runs to the longer length, so text longer than the field is equal only when its excess is all
  // blanks. Leading blanks do count.
  size_t n = mine.size() > other.size() ? mine.size() : other.size();
  for (size_t i = 0; i < n; ++i) {
    char a = i < mine.size() ? mine[i] : ' ';
    char b = i < other.size() ? other[i] : ' ';
    if (a != b) return false;
  }
  return true;
}

}  // namespace runtime
