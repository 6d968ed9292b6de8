// The style of the screens, chosen by each person: legacy, the default, keeps every screen,
// key, beep and refusal exactly as the program has always had them; present makes the screens
// behave as today's users expect (fields wait for Enter, a refusal says why, the forms remember,
// tables find). Neither changes what is stored or printed.
//
// The style of a run is chosen here and only here, once at start: `expense --style
// present|legacy` for that run, else the user's setting `style present|legacy` in their settings
// file (data/user_settings.h; `expense-tool config --user style present` writes it), else
// legacy. It is then in force in the runtime (runtime/core/style.h), where the field editor reads
// it; every procedure and screen that behaves otherwise in the present style asks
// present_style() and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/style.h"

namespace data {

// The setting's name in the user's settings file, and the values it takes, as messages name
// them.
inline constexpr char kStyleSetting[] = "style";
inline constexpr char kStyleChoices[] = "present or legacy";

// "present" or "legacy" (exactly so): the style; nullopt for any other text.
std::optional<runtime::Style> parse_style(std::string_view text);
// "present" or "legacy".
std::string style_text(runtime::Style style);

// True when the present style is in force for this run.
bool present_style();

// What choosing the style of a run came to: "" when a style is in force, else the message, and
// whether it is a value the setting cannot take (a fault of the command line's kind, status 2)
// rather than a settings file that could not be read (status 1).
struct StyleChoice {
  std::string error;
  bool bad_value = false;
};

// Puts the style of the run in force: `given` (from the command line) when there is one; else
// the style the user's settings file keeps, read from `settings_path` (user_settings_path() in
// the program; "" reads none); else legacy. A file that cannot be read, or keeps a value that is
// no style ("PATH line 2: style is present or legacy, not \"fancy\""), is an error, and legacy
// stays in force; a file that keeps no style is no error.
StyleChoice choose_style(std::optional<runtime::Style> given, const std::string& settings_path);

// The style the user's settings file keeps into *style (legacy when it keeps none); "" or why
// not, as choose_style words it.
std::string kept_style(const std::string& settings_path, runtime::Style* style, bool* bad_value);

}  // namespace data
