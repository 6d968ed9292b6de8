// The user's own settings: what one person chooses for the way the program behaves for them,
// whichever books they open (the settings of the books live in the books, runtime/files/
// settings.h). They are kept in a small text file of that person,
// $XDG_CONFIG_HOME/vnx-expense/settings (an absolute XDG_CONFIG_HOME), else
// ~/.config/vnx-expense/settings. One setting a line: its name, blanks, its value; a line
// beginning with "#" is a comment, blank lines are allowed. Names this program does not know
// are kept when the file is written and ignored otherwise. Today there is one setting, the
// style of the screens (data/style.h).
#pragma once

#include <map>
#include <string>

namespace data {

// One setting read from the file: its value and the line it stands on (for messages).
struct UserSetting {
  std::string value;
  int line = 0;
};
using UserSettings = std::map<std::string, UserSetting>;

// The path of the file; "" when neither an absolute XDG_CONFIG_HOME nor a home directory (HOME,
// else the user's entry in the password file) gives one.
std::string user_settings_path();

// Reads the file at path into *settings (a name given twice: the later line counts). A file
// that is not there holds no setting. Answers "" or why it could not be read ("PATH: Permission
// denied", "PATH: Is a directory"); *settings is then empty.
std::string read_user_settings(const std::string& path, UserSettings* settings);

// Keeps the value under the name in the file at path: the first line of that name gets the new
// value (later ones of the name go), else a line is added at the end; every other line stays as
// it was. The directory is made (for this user alone) when it is missing. The file is written
// beside itself under a temporary name and renamed over the old one, so that a crash leaves
// either the old file or the new one, never a part; a link is followed to the file it names.
// Answers "" or why not ("PATH: No space left on device").
std::string write_user_setting(const std::string& path, const std::string& name,
                               const std::string& value);

}  // namespace data
