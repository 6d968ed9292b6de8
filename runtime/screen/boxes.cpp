// The program-stop box, the device-error box and the notice of a given-up print job: small
// framed windows in the middle of the screen, white on red, that wait for their own keys and
// close again before they return.
#include "runtime/screen/boxes.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/cp437.h"
#include "model/keys.h"
#include "runtime/core/program.h"
#include "runtime/screen/internal/screen_state.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"

namespace runtime {
namespace {

using namespace model;

constexpr int kBoxCols = 54;
constexpr int kInner = kBoxCols - 2;
constexpr int kLineWidth = kInner - 4;       // a line from column 4 to the frame's margin
constexpr int kCauseWidth = kLineWidth - 8;  // after "Cause:  "
constexpr int kCauseLines = 3;
constexpr uint8_t kBoxColour = 0x4F;    // white on red
constexpr uint8_t kTitleColour = 0x4E;  // yellow on red

constexpr uint8_t kQuestionColour = 0x1F;       // white on blue
constexpr uint8_t kQuestionTitleColour = 0x1E;  // yellow on blue
constexpr int kQuestionLines = 12;

// A framed box of the given height, centred on the screen, with its title on row 2 under a
// single-line divider on row 3; the caller adds its lines.
ScreenDef framed_box(int rows, const std::string& title, uint8_t colour = kBoxColour,
                     uint8_t title_colour = kTitleColour) {
  ScreenDef def{rows,   kBoxCols, (kScreenRows - rows) / 2 + 1, (kScreenCols - kBoxCols) / 2 + 1,
                colour, {}};
  int title_col = (kBoxCols - static_cast<int>(title.size())) / 2 + 1;
  def.elements = {
      colour_area(2, title_col, 1, static_cast<int>(title.size()), title_colour),
      text(1, 1, "╔" + repeat(kInner, "═") + "╗"),
      repeat_group(2, 1, rows - 2),
      text(2, 1, "║" + repeat(kInner, "·") + "║").repeated_by(3),
      text(3, 1, "╟" + repeat(kInner, "─") + "╢"),
      text(rows, 1, "╚" + repeat(kInner, "═") + "╝"),
      text_bytes(2, title_col, title),
  };
  return def;
}

// A line of CP437 text centred within the frame, cut to fit.
Element centred(int row, std::string line) {
  if (static_cast<int>(line.size()) > kInner - 2) line.resize(static_cast<size_t>(kInner - 2));
  int col = (kBoxCols - static_cast<int>(line.size())) / 2 + 1;
  return text_bytes(row, col, std::move(line));
}

Element left_line(int row, std::string line) {
  if (static_cast<int>(line.size()) > kLineWidth) line.resize(static_cast<size_t>(kLineWidth));
  return text_bytes(row, 4, std::move(line));
}

// Joins texts without operator+ on a literal, which GCC 12 warns about wrongly (-Wrestrict).
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

// The text in lines of at most `width` characters, broken at blanks where it can be; at most
// `most` lines, the last one ending in "..." when the text goes on beyond it.
std::vector<std::string> wrapped(std::string_view text, size_t width, size_t most) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size() && lines.size() < most) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at == text.size()) break;
    size_t end = std::min(at + width, text.size());
    if (end < text.size()) {
      const size_t blank = text.rfind(' ', end);
      if (blank != std::string_view::npos && blank > at) end = blank;
    }
    std::string line(text.substr(at, end - at));
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
    at = end;
  }
  while (at < text.size() && text[at] == ' ') ++at;
  if (lines.empty()) lines.emplace_back();
  if (at < text.size()) {
    std::string& last = lines.back();
    if (last.size() > width - 3) last.resize(width - 3);
    last += "...";
  }
  return lines;
}

int lower(int key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }

}  // namespace

namespace {

// The program-stop box; Esc ends the program with the quoted message and the words after it.
void stop_box(std::string_view message, std::string_view ending) {
  std::string quoted = join({"'", message.substr(0, 46), "'"});
  ScreenDef def = framed_box(7, "Program Stop");
  def.elements.push_back(centred(4, quoted));
  def.elements.push_back(centred(6, "Press Esc to quit program, Enter to continue"));
  Window box(def);
  hide_cursor();
  for (;;) {
    int key = internal::read_key();
    if (key == keys::kEsc || key == keys::kCtrlEsc)
      end_program(1, join({"program stopped after an error: ", quoted, ending}));
    if (key == keys::kEnter || key == keys::kCtrlEnter) return;
    beep();
  }
}

}  // namespace

void program_stop(std::string_view message) { stop_box(message, ""); }

bool lost_connection_box(const std::string& message, int attempt) {
  if (attempt > 0) stop_box("CONNECTION TO THE SERVER LOST", join({" (", message, ")"}));
  return true;
}

DeviceAction device_error(std::string_view device, std::string_view cause, bool can_ignore) {
  const std::vector<std::string> causes =
      wrapped(model::cp437_plain(cause), kCauseWidth, kCauseLines);
  const int rows = 7 + static_cast<int>(causes.size());
  const int action_row = rows - 1;
  ScreenDef def = framed_box(rows, "Device Error");
  def.elements.push_back(left_line(4, join({"Device: ", model::cp437_plain(device)})));
  for (size_t i = 0; i < causes.size(); ++i) {
    def.elements.push_back(
        left_line(5 + static_cast<int>(i), join({i == 0 ? "Cause:  " : "        ", causes[i]})));
  }
  std::string actions = can_ignore ? "Action:  Retry   Abort   Ignore" : "Action:  Retry   Abort";
  def.elements.push_back(left_line(action_row, actions));
  // The letter to press of each action in yellow.
  for (int col : {13, 21, 29}) {
    if (col == 29 && !can_ignore) break;
    def.elements.push_back(colour_area(action_row, col, 1, 1, kTitleColour));  // areas first
  }
  Window box(def);
  hide_cursor();
  for (;;) {
    int key = lower(internal::read_key());
    if (key == 'r') return DeviceAction::kRetry;
    if (key == 'i' && can_ignore) return DeviceAction::kIgnore;
    if (key == 'a') end_program(1, join({device, ": ", cause, " (operation aborted)"}));
    beep();
  }
}

bool question_box(std::string_view title, const std::vector<std::string>& lines,
                  std::string_view keys_line) {
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    for (std::string& part : wrapped(line, kLineWidth, 3)) shown.push_back(std::move(part));
  }
  if (static_cast<int>(shown.size()) > kQuestionLines) {
    const size_t more = shown.size() - (kQuestionLines - 1);
    shown.resize(kQuestionLines - 1);
    shown.push_back(
        join({"... and ", std::to_string(more), more == 1 ? " line more" : " lines more"}));
  }
  const int rows = 6 + static_cast<int>(shown.size());
  ScreenDef def = framed_box(rows, std::string(title), kQuestionColour, kQuestionTitleColour);
  for (size_t i = 0; i < shown.size(); ++i) {
    def.elements.push_back(left_line(4 + static_cast<int>(i), shown[i]));
  }
  def.elements.push_back(centred(rows - 1, std::string(keys_line)));
  Window box(def);
  hide_cursor();
  for (;;) {
    const int key = internal::read_key();
    if (key == keys::kEnter || key == keys::kCtrlEnter) return true;
    if (key == keys::kEsc || key == keys::kCtrlEsc) return false;
    beep();
  }
}

void not_printed_whole(std::string_view device) {
  ScreenDef def = framed_box(8, "Printing Given Up");
  def.elements.push_back(left_line(4, join({"Device: ", model::cp437_plain(device)})));
  def.elements.push_back(left_line(5, "The report was not printed whole."));
  def.elements.push_back(left_line(7, "Press any key to continue"));
  Window box(def);
  hide_cursor();
  internal::read_key();
}

}  // namespace runtime
