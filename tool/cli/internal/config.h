// expense-tool config, the settings kept with the books (tool/cli/config.cpp): the command line
// reads its words here, and the command lists, prints or keeps a setting.
#pragma once

#include <string>
#include <vector>

#include "tool/common/common.h"

namespace tool {

// "" when the words of `config` name a setting and a value it can take, else what is wrong.
std::string read_config_words(const std::vector<std::string>& words);

// Lists the settings (no words), prints one (its name) or keeps a new value (its name and the
// value). 1 with the reason written to err when the books cannot be read or written.
int configure(const std::vector<std::string>& words, Io io);

}  // namespace tool
