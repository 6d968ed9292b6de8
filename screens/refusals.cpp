// The texts of refusal of the present style.
#include "screens/refusals.h"

#include <optional>

#include "data/date_window.h"
#include "model/cp437.h"
#include "model/keys.h"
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

// Why the characters typed into a date field name no day: a year neither of two digits nor of
// four ("1/1/202"), else a month and day the calendar lacks (13/40/26, 02/30/26).
std::string date_value_refusal(const model::ScreenDef& screen, std::string_view typed) {
  const size_t last = typed.find_last_of('/');
  if (last != std::string_view::npos && typed.find('/') != last) {
    std::string_view year = typed.substr(last + 1);
    while (!year.empty() && year.back() == ' ') year.remove_suffix(1);
    if (year.size() != 2 && year.size() != 4) return "the year in two or four digits: mm/dd/yy";
  }
  return any_day(screen) ? any_date_refusal(false) : "not a day of the calendar: mm/dd/yy";
}

// A key the field has no room for: what the field holds at most.
std::string full_refusal(const model::Picture& picture, int most) {
  switch (picture.kind) {
    case model::PictureKind::kDate:
      return "at most 10 characters: mm/dd/yyyy";
    case model::PictureKind::kAmount:
      return amount_refusal();
    case model::PictureKind::kNumber:
      return "at most " + std::to_string(most) + " digits";
    case model::PictureKind::kText:
      return "at most " + std::to_string(most) + " characters";
    default:
      return "";
  }
}

// A key of a character the field takes none of.
std::string character_refusal(const model::Picture& picture) {
  switch (picture.kind) {
    case model::PictureKind::kDate:
      return "digits and /: mm/dd/yy";
    case model::PictureKind::kAmount:
      return "digits, a minus and a point: -12,345.67";
    case model::PictureKind::kNumber:
      return "digits only, up to " + std::to_string(picture.width);
    default:
      return "";
  }
}

}  // namespace

std::string refusal_text(const model::ScreenDef& screen, int field,
                         const runtime::Refused& refused) {
  const std::vector<int> fields = model::field_elements(screen);
  if (field < 1 || field > static_cast<int>(fields.size())) return "";
  const model::Element& e = screen.elements[static_cast<size_t>(fields[field - 1])];
  switch (refused.what) {
    case runtime::Refusal::kCharacter:
      return character_refusal(e.picture);
    case runtime::Refusal::kFull:
      return full_refusal(e.picture, refused.most);
    case runtime::Refusal::kLacked:
      return lacked_refusal(keys::lacked_character(refused.key));
    case runtime::Refusal::kIntegerDigits:
      return amount_refusal();
    case runtime::Refusal::kDecimals:
      return "two decimals at most";
    case runtime::Refusal::kValue:
      break;
  }
  switch (e.picture.kind) {
    case model::PictureKind::kDate:
      return date_value_refusal(screen, refused.typed);
    case model::PictureKind::kAmount:
      if (amount_in_form(refused.typed)) return amount_refusal();
      return "an amount such as 1,234.56 or -12.50";
    case model::PictureKind::kNumber:
      return "digits only, up to " + std::to_string(e.picture.width);
    default:
      return "";
  }
}

std::string lacked_refusal(char32_t ch) {
  // Short enough for the narrowest form's message line (38 columns).
  constexpr std::string_view kLacks = "not in the PC character set";
  if (ch == U'\u20AC') return std::string(kLacks) + ": type EUR";
  if (const std::optional<uint8_t> letter = model::search_letter(ch)) {
    return std::string(kLacks) + ": type " + std::string(1, static_cast<char>(*letter));
  }
  return std::string(kLacks);
}

std::string date_refusal() {
  const data::DateWindow& w = data::date_window();
  return w.first_text() + " to " + w.last_text() + "; " + std::string(kTyped);
}

std::string any_date_refusal(bool blank) {
  return std::string(blank ? "a date is needed: " : "a day of the calendar: ") +
         std::string(kTyped);
}

std::string amount_refusal() { return "from -99,999.99 to 99,999.99"; }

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
