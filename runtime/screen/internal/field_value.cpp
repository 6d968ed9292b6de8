// Typed characters to stored values.
#include "runtime/screen/internal/field_value.h"

#include <optional>
#include <string>

#include "model/decimal.h"
#include "model/picture.h"
#include "runtime/screen/date_entry.h"

namespace runtime::internal {
namespace {

std::string left_justified(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

}  // namespace

bool store_value(const model::Picture& picture, const model::FieldOptions& options,
                 std::string_view typed, model::Variable* variable) {
  if (variable == nullptr || picture.kind == model::PictureKind::kNone) return false;
  std::string text = options.left_justify ? left_justified(typed) : std::string(typed);
  if (variable->is_text()) {
    variable->set_text(text);
    return true;
  }
  // A date shows its year in two digits, which the window of the moment reads back: a stored
  // date outside that window (kept from another window, or imported as stored) would come back
  // a hundred years off. A date field that still shows its variable keeps the variable's day.
  if (picture.kind == model::PictureKind::kDate && text == model::format(picture, *variable)) {
    return true;
  }
  std::optional<int64_t> value;
  if (picture.is_text())
    value = model::parse_number(model::number_picture(picture.width), text);
  else
    value = model::parse_number(picture, text, two_digit_years());
  int64_t scaled = 0;
  if (!value || !model::rescale(*value, picture.decimals(), variable->decimals(), &scaled)) {
    return false;
  }
  return variable->set_number(scaled);
}

bool names_no_day(const model::Picture& picture, std::string_view typed) {
  if (picture.kind != model::PictureKind::kDate) return false;
  if (typed.find_first_of("0123456789") == std::string_view::npos) return false;
  const std::optional<int64_t> day = model::parse_number(picture, typed, two_digit_years());
  return day && *day == 0;
}

}  // namespace runtime::internal
