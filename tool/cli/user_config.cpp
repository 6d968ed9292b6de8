// expense-tool config --user: the settings of the person who runs it, kept in their own settings
// file (data/user_settings.h) rather than in any books. Today there is one, the style of the
// screens (data/style.h). `config --user` lists the settings with their values and the file they
// are kept in, `config --user NAME` prints the value alone (for scripts), `config --user NAME
// VALUE` keeps a new value and prints the setting as the list shows it. No books are opened.
#include <string>
#include <vector>

#include "data/style.h"
#include "data/user_settings.h"
#include "tool/cli/internal/config.h"

namespace tool {
namespace {

// The line `config --user` shows for the style.
std::string style_line(runtime::Style style, bool kept, const std::string& path) {
  std::string line = std::string(data::kStyleSetting) + " " + data::style_text(style);
  if (!kept) return line + " (the default; " + path + " keeps none)";
  return line + " (kept in " + path + ")";
}

// The settings file's path into *path; 0, else 1 with the reason written.
int settings_path(std::string* path, Io io) {
  *path = data::user_settings_path();
  if (!path->empty()) return 0;
  std::fprintf(io.err,
               "expense-tool: no home directory to keep your settings in (set HOME or an "
               "absolute XDG_CONFIG_HOME)\n");
  return 1;
}

}  // namespace

std::string read_user_config_words(const std::vector<std::string>& words) {
  if (words.size() > 2) return "config --user takes a setting and at most one value";
  if (words.empty()) return "";
  if (words[0] != data::kStyleSetting) {
    return "no setting \"" + words[0] + "\" of yours (the one setting is " + data::kStyleSetting +
           ")";
  }
  if (words.size() == 2 && !data::parse_style(words[1])) {
    return std::string(data::kStyleSetting) + " takes " + data::kStyleChoices + ", not \"" +
           words[1] + "\"";
  }
  return "";
}

int configure_user(const std::vector<std::string>& words, Io io) {
  std::string path;
  if (const int status = settings_path(&path, io); status != 0) return status;
  if (words.size() == 2) {
    const runtime::Style style = *data::parse_style(words[1]);
    if (std::string why = data::write_user_setting(path, data::kStyleSetting, words[1]);
        !why.empty()) {
      std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
      return 1;
    }
    std::fprintf(io.out, "%s\n", style_line(style, true, path).c_str());
    return 0;
  }
  data::UserSettings settings;
  if (std::string why = data::read_user_settings(path, &settings); !why.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  runtime::Style style = runtime::Style::kLegacy;
  bool bad_value = false;
  if (std::string why = data::kept_style(path, &style, &bad_value); !why.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return bad_value ? 2 : 1;  // a style that is none, as the program refuses it
  }
  const bool kept = settings.count(data::kStyleSetting) != 0;
  if (words.empty()) {
    std::fprintf(io.out, "%s\n", style_line(style, kept, path).c_str());
  } else {
    std::fprintf(io.out, "%s\n", data::style_text(style).c_str());
  }
  return 0;
}

}  // namespace tool
