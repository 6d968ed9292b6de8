// Choosing the style of a run: the switch, the user's setting, the default.
#include "data/style.h"

#include "data/user_settings.h"

namespace data {

// The comparison is exact: "Present" or "legacy " with a trailing blank gives nullopt.
std::optional<runtime::Style> parse_style(std::string_view text) {
  if (text == "present") return runtime::Style::kPresent;
  if (text == "legacy") return runtime::Style::kLegacy;
  return std::nullopt;
}

std::string style_text(runtime::Style style) {
  return style == runtime::Style::kPresent ? "present" : "legacy";
}

bool present_style() { return runtime::present_style(); }

std::string kept_style(const std::string& settings_path, runtime::Style* style, bool* bad_value) {
  *style = runtime::Style::kLegacy;
  *bad_value = false;
  if (settings_path.empty()) return "";
  UserSettings settings;
  // A read failure returns with *bad_value still false, which is how the caller tells an
  // unreadable file from a value that is no style.
  if (std::string why = read_user_settings(settings_path, &settings); !why.empty()) return why;
  const auto it = settings.find(kStyleSetting);
  if (it == settings.end()) return "";
  const std::optional<runtime::Style> kept = parse_style(it->second.value);
  // *style is still legacy here, and the message names the line the setting stands on.
  if (!kept) {
    *bad_value = true;
    return settings_path + " line " + std::to_string(it->second.line) + ": " + kStyleSetting +
           " is " + kStyleChoices + ", not \"" + it->second.value + "\"";
  }
  *style = *kept;
  return "";
}

StyleChoice choose_style(std::optional<runtime::Style> given, const std::string& settings_path) {
  // Legacy goes in force first, so that the error path below can return without setting a style.
  runtime::set_style(runtime::Style::kLegacy);
  // A style given for the run wins without the settings file being read, so a bad file cannot stop
  // such a run.
  if (given) {
    runtime::set_style(*given);
    return {};
  }
  StyleChoice choice;
  runtime::Style kept = runtime::Style::kLegacy;
  choice.error = kept_style(settings_path, &kept, &choice.bad_value);
  if (choice.error.empty()) runtime::set_style(kept);
  return choice;
}

}  // namespace data
