// The report viewer: a full-screen window over whatever is on the screen that shows a printed
// report from its spool, the lines exactly as the printer gets them. Row 1 names the report and
// shows the page and the line of the page at the top; rows 2 to 24 show 23 lines of the report;
// row 25 lists the keys, and in their place the search prompt or a short message.
//
// The bytes are drawn as a printer prints them: LF starts a new line, CR goes back to the first
// column, TAB goes on to the next multiple of eight columns, BS back one column; every other
// control byte takes no place and is not drawn; the other bytes are CP437 characters, drawn as
// on every screen of the program. What lies past column 80 is not seen.
//
// Keys: Up and Down move by a line, PgUp and PgDn by a screen, Ctrl-PgUp and Ctrl-PgDn by a
// printed page (66 lines; "<" and ">" do the same, for the terminals that keep Ctrl-PgUp and
// Ctrl-PgDn for themselves), Home and End to the first and the last screen; "/" asks for a text on
// the last row (Enter searches, Esc takes the prompt away) and "n" finds the next place it
// stands, letters matched whatever their case; "p" sends the report to a second printer when
// there is one; Esc (or Ctrl-Esc) closes the viewer and the screen beneath is seen again exactly
// as it was. F1 shows the program's help over it (runtime/screen/help.h, topic REPORT_VIEWER). Any
// other key beeps and changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/print/report_spool.h"

namespace runtime {

// Sends the report to the second printer and answers the line to show afterwards
// ("Sent to PRINTER /tmp/COPY.TXT"). Empty: there is no second printer.
using SendCopy = std::function<std::string()>;

class ReportViewer {
 public:
  static constexpr int kTextRows = 23;
  static constexpr uint8_t kTitleColour = 0x1E;   // yellow on blue
  static constexpr uint8_t kPageColour = 0x17;    // light grey on blue
  static constexpr uint8_t kMatchColour = 0x71;   // blue on light grey
  static constexpr uint8_t kStatusColour = 0x30;  // black on cyan
  static constexpr int kMostSearchChars = 60;

  // The spool must outlive the viewer. A blank title shows as "Printed report".
  ReportViewer(const ReportSpool& spool, std::string_view title, SendCopy send_copy);

  // Answers one key: false when the key closes the viewer.
  bool handle(int key);
  // Paints the whole screen into the frame (its own window is on top).
  void draw() const;

  // The first line on the screen, from 0; moving there keeps the last screen full.
  int64_t top() const { return top_; }
  void go_to(int64_t line);
  // The last line that can be on top: the last screen is full when the report fills one.
  int64_t last_top() const;

 private:
  bool handle_prompt(int key);
  void page_down();
  void page_up();
  // Searches on from the offset and shows what it found.
  void search_from(uint64_t from);
  void send();
  void draw_title() const;
  void draw_line(int row, int64_t line) const;
  void draw_status() const;

  const ReportSpool& spool_;
  std::string title_;
  SendCopy send_copy_;
  int64_t top_ = 0;
  bool prompting_ = false;
  std::string typed_;    // the text on the prompt
  std::string needle_;   // the text last searched for
  int64_t match_ = -1;   // offset of the place last found, -1: none
  std::string message_;  // shown in place of the keys until the next key
};

// Shows the report in the viewer until the user closes it; then the screen, the cursor
// included, is as it was before.
void view_report(const ReportSpool& spool, std::string_view title, const SendCopy& send_copy);

}  // namespace runtime
