// The two boxes that can end the program from anywhere: the program-stop box after a failed
// write, and the device-error box on a disk or printer error. Both are runtime windows drawn over
// whatever is on the screen and closed again before they return.
#pragma once

#include <string_view>

namespace runtime {

// Shows the message (in single quotes, cut to 46 characters) under the title "Program Stop"
// with "Press Esc to quit program, Enter to continue". Esc or Ctrl-Esc ends the program through
// end_program; Enter or Ctrl-Enter closes the box and returns; other keys beep.
void program_stop(std::string_view message);

enum class DeviceAction { kRetry, kIgnore };

// Shows the device, the cause and "Action:" with Retry, Abort and (when can_ignore) Ignore.
// R retries, I ignores (only when offered), A ends the program through end_program; other keys
// beep. Returns only Retry or Ignore.
DeviceAction device_error(std::string_view device, std::string_view cause, bool can_ignore);

}  // namespace runtime
