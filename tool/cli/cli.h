// The command line of expense-tool: the command, its words and options, --dir, --help, -o (the
// same as --output) and -- (the end of the options).
#pragma once

#include <string>
#include <vector>

#include "tool/common/common.h"

namespace tool {

// Runs one command line (without the program name). Answers the exit status: 0 done, 1 the work
// failed or was refused, 2 the command line is wrong (a one-line message and a pointer to
// --help). The working directory is never changed: --dir places the books there for the command,
// and the data files are closed and placed back where they were afterwards.
int run(const std::vector<std::string>& args, Io io);

}  // namespace tool
