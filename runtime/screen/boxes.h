// The two boxes that can end the program from anywhere: the program-stop box after a failed
// write, and the device-error box on a disk or printer error; and the notice after a print job
// that the user gave up in the device-error box. All are runtime windows drawn over whatever is
// on the screen and closed again before they return.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// Shows the message (in single quotes, cut to 46 characters) under the title "Program Stop"
// with "Press Esc to quit program, Enter to continue". Esc or Ctrl-Esc ends the program through
// end_program; Enter or Ctrl-Enter closes the box and returns; other keys beep.
void program_stop(std::string_view message);

// The handler of lost connections (store.h) of the program: the first attempt connects again
// at once without a word (a server that was restarted); after that the program-stop box shows
// "CONNECTION TO THE SERVER LOST" before each attempt: Enter tries again, Esc ends the program
// with the words of the loss (the server and libpq's reason). Answers true.
bool lost_connection_box(const std::string& message, int attempt);

enum class DeviceAction { kRetry, kIgnore };

// Shows the device, the cause and "Action:" with Retry, Abort and (when can_ignore) Ignore.
// A long cause (a command's error line) is wrapped over up to three lines, the box growing with
// it, and cut with "..." beyond. R retries, I ignores (only when offered), A ends the program
// through end_program; other keys beep. Returns only Retry or Ignore.
DeviceAction device_error(std::string_view device, std::string_view cause, bool can_ignore);

// A question over what is on the screen, in a framed box of white on blue: the title, the
// lines (CP437; a long one wrapped over up to three, and at most twelve shown, the last saying
// how many more there are) and, centred below them, the line of the keys ("Enter: undo   Esc:
// leave it"). Enter or Ctrl-Enter answers true, Esc or Ctrl-Esc false; other keys beep. The box
// closes before it returns. (The present style's questions: the legacy style asks none.)
bool question_box(std::string_view title, const std::vector<std::string>& lines,
                  std::string_view keys_line);

// Tells the user that the report was not printed whole: the job of the device was given up.
// Returns on any key.
void not_printed_whole(std::string_view device);

}  // namespace runtime
