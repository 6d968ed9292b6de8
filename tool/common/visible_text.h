// Text from a file or from the books shown to a person: a control byte in it would act on the
// terminal that shows it (ESC ] 0 ; ... BEL retitles the window, ESC [ 2 J clears it, the byte
// 0x9B begins a command on a terminal of 8-bit characters), so it is shown as the four
// characters \xNN instead. Every message of the tool goes out so (the command line wraps its
// standard error in a visible_stream, and check writes its findings so), and so does whatever
// goes to standard output when it is a terminal: into a file or a pipe the bytes go as they are.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tool {

enum class Visible {
  kMessage,   // a message: every control byte but the line feed and the tab, and every byte
              // that is no part of UTF-8 text, is shown as \xNN
  kTerminal,  // bytes for a terminal (a report, an export): the line ends (LF, CR) and the tab
              // act, every other control byte (C0, DEL, C1 raw or in UTF-8) is shown as \xNN
};

// The text with its control bytes in the visible form.
std::string visible(std::string_view text, Visible kind = Visible::kMessage);

// Whether the stream is a terminal.
bool is_terminal(std::FILE* stream);

// A stream that writes what it is given into `to`, control bytes in the visible form (a
// character split between two writes is joined first). Its write fails when `to` fails. Closing
// it (std::fclose) flushes it into `to` and flushes `to`, which stays open. nullptr when it
// cannot be made.
std::FILE* visible_stream(std::FILE* to, Visible kind);

}  // namespace tool
