// The program-stop box and the device-error box: small framed windows in the middle of the
// screen, white on red, that wait for their own keys and close again before they return.
#include "runtime/boxes.h"

#include <initializer_list>
#include <string>

#include "runtime/program.h"
#include "runtime/screen.h"
#include "runtime/screen_state.h"
#include "runtime/window.h"
#include "model/keys.h"

namespace runtime {
namespace {

using namespace screens;

constexpr int kBoxCols = 54;
constexpr int kInner = kBoxCols - 2;
constexpr uint8_t kBoxColour = 0x4F;    // white on red
constexpr uint8_t kTitleColour = 0x4E;  // yellow on red

// A framed box of the given height, centred on the screen, with its title on row 2 under a
// single-line divider on row 3; the caller adds its lines.
ScreenDef framed_box(int rows, const std::string& title) {
  ScreenDef def{
      rows,       kBoxCols, (kScreenRows - rows) / 2 + 1, (kScreenCols - kBoxCols) / 2 + 1,
      kBoxColour, {}};
  int title_col = (kBoxCols - static_cast<int>(title.size())) / 2 + 1;
  def.elements = {
      colour_area(2, title_col, 1, static_cast<int>(title.size()), kTitleColour),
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
  if (static_cast<int>(line.size()) > kInner - 4) line.resize(static_cast<size_t>(kInner - 4));
  return text_bytes(row, 4, std::move(line));
}

// Joins texts without operator+ on a literal, which GCC 12 warns about wrongly (-Wrestrict).
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

int lower(int key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }

}  // namespace

void program_stop(std::string_view message) {
  std::string quoted = join({"'", message.substr(0, 46), "'"});
  ScreenDef def = framed_box(7, "Program Stop");
  def.elements.push_back(centred(4, quoted));
  def.elements.push_back(centred(6, "Press Esc to quit program, Enter to continue"));
  Window box(def);
  hide_cursor();
  for (;;) {
    int key = internal::read_key();
    if (key == keys::kEsc || key == keys::kCtrlEsc)
      end_program(1, join({"program stopped after an error: ", quoted}));
    if (key == keys::kEnter || key == keys::kCtrlEnter) return;
    beep();
  }
}

DeviceAction device_error(std::string_view device, std::string_view cause, bool can_ignore) {
  ScreenDef def = framed_box(8, "Device Error");
  def.elements.push_back(left_line(4, join({"Device: ", device})));
  def.elements.push_back(left_line(5, join({"Cause:  ", cause})));
  std::string actions = can_ignore ? "Action:  Retry   Abort   Ignore" : "Action:  Retry   Abort";
  def.elements.push_back(left_line(7, actions));
  // The letter to press of each action in yellow.
  for (int col : {13, 21, 29}) {
    if (col == 29 && !can_ignore) break;
    def.elements.push_back(colour_area(7, col, 1, 1, kTitleColour));  // areas paint first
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

}  // namespace runtime
