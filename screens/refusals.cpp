// The texts of refusal of the present style.
#include "screens/refusals.h"

#include <optional>

#include "data/date_window.h"
#include "model/picture.h"

namespace screens {
namespace {

constexpr std::string_view kTyped = "mm/dd/yy";

// Whether the screen takes any day of the calendar for its dates (the books' window rules only
// the transactions).
bool any_day(const model::ScreenDef& screen) {
  return screen.topic == "REPORT_MENU" || screen.topic == "PURGE";
}

// True when the text is digits, commas and at most one point with at most two decimals: an
// amount in form, refused only for its size.
bool amount_in_form(std::string_view typed) {
  bool digits = false;
  int decimals = -1;
  for (char c : typed) {
    if (c == ' ' || c == ',') continue;
    if (c == '.') {
      if (decimals >= 0) return false;
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (decimals >= 0 && ++decimals > 2) return false;
    } else {
      return false;
    }
  }
  return digits;
}

}  // namespace

std::string refusal_text(const model::ScreenDef& screen, int field, std::string_view typed) {
  const std::vector<int> fields = model::field_elements(screen);
  if (field < 1 || field > static_cast<int>(fields.size())) return "";
  const model::Element& e = screen.elements[static_cast<size_t>(fields[field - 1])];
  switch (e.picture.kind) {
    case model::PictureKind::kDate:
      return any_day(screen) ? any_date_refusal(false) : date_refusal();
    case model::PictureKind::kAmount:
      if (amount_in_form(typed)) return amount_refusal();
      return "digits, a point and two decimals; " + amount_refusal();
    case model::PictureKind::kNumber:
      return "digits only, up to " + std::to_string(e.picture.width);
    default:
      return "";
  }
}

std::string date_refusal() {
  const data::DateWindow& w = data::date_window();
  return w.first_text() + " to " + w.last_text() + "; " + std::string(kTyped);
}

std::string any_date_refusal(bool blank) {
  return std::string(blank ? "a date is needed: " : "a day of the calendar: ") +
         std::string(kTyped);
}

std::string amount_refusal() { return "at most 99,999.99"; }

std::string type_code_refusal() { return "a type code from 1 to 9"; }

std::string missing_code_refusal(std::string_view what, int64_t code) {
  return "no " + std::string(what) + " " + std::to_string(code) + ": Enter opens the list";
}

std::string duplicate_refusal(std::string_view topic) {
  if (topic == "TRANS_UPD") return "same date, type, account and reference as another";
  if (topic == "ACCTS_UPD") return "another account has this number";
  if (topic == "TYPES_UPD") return "another type has this code";
  return "another entry has this code";
}

std::string needed_refusal(std::string_view what) {
  return "a " + std::string(what) + " is needed";
}

std::string confirm_refusal() { return "Enter deletes, Esc keeps it"; }

}  // namespace screens
