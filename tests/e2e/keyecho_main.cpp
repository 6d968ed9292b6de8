// keyecho: a small program for the end-to-end tests of the terminal. It draws a few coloured
// cells and line characters through CursesTerminal and shows the code of every key it reads, so
// that a test driving it in tmux can see what arrives.
//
//   row 0   KEYECHO and the terminal found (UTF-8 or not, colours)
//   row 1   colour samples: A 0x1E, B 0x4F, C 0x07, D 0x70, E 0x8A (blinking), F 0x08, G 0x06
//   row 2   CP437 samples: ╔═╗ ░▒▓ █ é £ in 0x1F
//   row 4.. one entry per key: "#<n>=<code>", eight to a row
//   row 24  CURSOR=<hidden|insert|overwrite>
//
// F2 steps the cursor through hidden, insert and overwrite; F3 puts it straight into overwrite
// (from hidden, as a form's first field does). F10 ends the program: normally
// (status 0), or with --end-program N through end_program with status N.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/keys.h"
#include "runtime/core/platform.h"
#include "runtime/core/program.h"
#include "runtime/terminal/curses_terminal.h"

namespace {

using runtime::Cell;
using runtime::CursorShape;
using runtime::Frame;

void put(Frame& f, int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < runtime::kScreenCols; ++i) {
    f.cells[row][col + i] = Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

const char* cursor_name(CursorShape c) {
  switch (c) {
    case CursorShape::kHidden:
      return "hidden";
    case CursorShape::kInsert:
      return "insert";
    case CursorShape::kOverwrite:
      return "overwrite";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  int end_status = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--end-program") == 0 && i + 1 < argc)
      end_status = std::atoi(argv[++i]);
  }
  runtime::CursesTerminal terminal;
  std::string cause;
  if (!terminal.open(&cause)) {
    std::fprintf(stderr, "keyecho: %s\n", cause.c_str());
    return 1;
  }
  runtime::Platform platform;
  platform.terminal = &terminal;
  runtime::install(platform);

  Frame frame;
  put(frame, 0, 0,
      std::string("KEYECHO ") + (terminal.utf8() ? "UTF8" : "NOUTF8") +
          " COLOURS=" + std::to_string(terminal.colours()),
      0x07);
  const struct {
    char ch;
    uint8_t attr;
  } kSamples[] = {{'A', 0x1E}, {'B', 0x4F}, {'C', 0x07}, {'D', 0x70},
                  {'E', 0x8A}, {'F', 0x08}, {'G', 0x06}};
  int col = 0;
  for (const auto& s : kSamples) put(frame, 1, col++, std::string(1, s.ch), s.attr);
  put(frame, 2, 0, "\xC9\xCD\xBB \xB0\xB1\xB2 \xDB \x82 \x9C", 0x1F);
  put(frame, 24, 0, "CURSOR=hidden", 0x07);
  frame.cursor_row = 24;
  frame.cursor_col = 20;
  terminal.present(frame);

  int count = 0;
  for (;;) {
    const int key = terminal.read_key();
    ++count;
    const int slot = (count - 1) % (8 * 20);
    if (slot == 0) {
      for (int r = 4; r < 24; ++r) put(frame, r, 0, std::string(80, ' '), 0x07);
    }
    std::string entry = "#";
    entry += std::to_string(count);
    entry += "=";
    entry += std::to_string(key);
    entry.resize(10, ' ');
    put(frame, 4 + slot / 8, (slot % 8) * 10, entry, 0x07);
    if (key == keys::f_key(2)) {
      frame.cursor = frame.cursor == CursorShape::kHidden   ? CursorShape::kInsert
                     : frame.cursor == CursorShape::kInsert ? CursorShape::kOverwrite
                                                            : CursorShape::kHidden;
      put(frame, 24, 0, std::string("CURSOR=") + cursor_name(frame.cursor) + "    ", 0x07);
    }
    if (key == keys::f_key(3)) {
      frame.cursor = CursorShape::kOverwrite;
      put(frame, 24, 0, std::string("CURSOR=") + cursor_name(frame.cursor) + "    ", 0x07);
    }
    terminal.present(frame);
    if (key == keys::f_key(10)) break;
  }
  if (end_status >= 0) runtime::end_program(end_status, "keyecho ended");
  terminal.restore();
  return 0;
}
