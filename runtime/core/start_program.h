// Starting another program beside this one, such as the desktop's viewer of a file: the program
// is run as it is named, with the one argument given and no shell between (nothing in the
// argument is ever read as a command), in a session of its own, its standard input and output
// going nowhere, so that it can neither draw on this program's terminal nor be stopped by its
// keys. It is not waited for: it goes on, and ends, by itself.
#pragma once

#include <string>

namespace runtime {

// Starts `program` (a path, or a name looked for on PATH) with `argument` as its one argument.
// True once the program runs; false with the reason in *why ("No such file or directory") when
// it cannot be started.
bool start_program(const std::string& program, const std::string& argument, std::string* why);

}  // namespace runtime
