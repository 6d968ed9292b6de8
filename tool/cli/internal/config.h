// expense-tool config, the settings kept with the books (tool/cli/config.cpp) and, with --user,
// the user's own settings (tool/cli/user_config.cpp): the command line reads its words here, and
// the command lists, prints or keeps a setting.
#pragma once

#include <string>
#include <vector>

#include "tool/common/common.h"

namespace tool {

// "" when the words of `config` name a setting and a value it can take, else what is wrong.
std::string read_config_words(const std::vector<std::string>& words);

// Lists the settings (no words), prints one (its name) or keeps a new value (its name and the
// value). 1 with the reason written to err when the books cannot be read or written, or when a
// new date window leaves out transactions the books or the archive hold (named by how many and
// their dates) and `force` is not given.
int configure(const std::vector<std::string>& words, bool force, Io io);

// config account [N [tax-line|vat [VALUE|none]]]: the tax line and VAT rate of the accounts
// (tool/cli/tax_config.cpp). The words (the first is "account") as read_config_words reads
// them, and the command as configure runs it.
std::string read_account_config_words(const std::vector<std::string>& words);
int configure_account(const std::vector<std::string>& words, Io io);

// The same for config --user: "" when the words name a setting of the user's and a value it
// can take, else what is wrong (the setting's name and the values it takes).
std::string read_user_config_words(const std::vector<std::string>& words);

// Lists the user's settings, prints one or keeps a new value in the user's settings file
// (data/user_settings.h), touching no books. 1 with the reason written to err when the file
// cannot be found, read or written.
int configure_user(const std::vector<std::string>& words, Io io);

}  // namespace tool
