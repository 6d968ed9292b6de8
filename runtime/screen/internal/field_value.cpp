// Typed characters to stored values.
#include "runtime/screen/internal/field_value.h"

#include <optional>
#include <string>

#include "model/decimal.h"
#include "model/picture.h"
#include "runtime/core/style.h"
#include "runtime/screen/date_entry.h"

namespace runtime::internal {
namespace {

std::string left_justified(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string_view without_trailing_blanks(std::string_view s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::optional<int64_t> parsed(const model::Picture& picture, std::string_view text) {
  if (picture.is_text()) return model::parse_number(model::number_picture(picture.width), text);
  return model::parse_number(picture, text, two_digit_years(), present_style());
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
  // a hundred years off; and a value the picture has no room for shows as asterisks, which read
  // as no value. A field that still shows its variable keeps the variable's value.
  if (without_trailing_blanks(typed) ==
      without_trailing_blanks(model::format(picture, *variable))) {
    return true;
  }
  const std::optional<int64_t> value = parsed(picture, text);
  int64_t scaled = 0;
  if (!value || !model::rescale(*value, picture.decimals(), variable->decimals(), &scaled)) {
    return false;
  }
  return variable->set_number(scaled);
}

bool names_no_day(const model::Picture& picture, std::string_view typed) {
  if (picture.kind != model::PictureKind::kDate) return false;
  if (typed.find_first_of("0123456789") == std::string_view::npos) return false;
  const std::optional<int64_t> day = parsed(picture, typed);
  return day && *day == 0;
}

}  // namespace runtime::internal
