// The real terminal: draws the 80x25 screen with ncursesw and reads the keyboard.
//
// Output. Each cell's CP437 character is drawn as its Unicode character where the locale is
// UTF-8, and as a line-drawing symbol or an ASCII stand-in otherwise. The sixteen VGA colours go
// to the terminal's colours in ANSI order; bright foregrounds use colours 8 to 15 where the
// terminal has sixteen, bold where it has eight; bit 7 of the attribute blinks. A terminal
// without colours, or any terminal while NO_COLOR is set and not empty, shows a cell reversed
// where its background is lighter than its text, and bright text bold; the bar of a list is
// shown reversed whatever its colours, so that it stands out. Only the cells
// that changed since the last frame are drawn. A larger terminal shows the screen centred; a
// smaller one shows a short notice until it is made large enough; keys typed meanwhile only
// beep, since the user cannot see what they would do.
//
// Input. The terminal is put in raw mode (no signals from keys, no XON/XOFF, so Ctrl-C, Ctrl-S
// and Ctrl-Q arrive as keys) with nonl(), so Enter arrives as CR and Ctrl-J as LF. curses' own
// key decoding is off: the bytes go to the KeyDecoder, which knows the forms of all the
// terminals we meet, plus the key strings of this terminal's terminfo entry. That keeps the
// codes the same in xterm, tmux, the Linux console and terminals of the CSI u protocol. At start
// the terminal is asked for its modified keys (ESC [ > 4 ; 2 m, xterm's modifyOtherKeys, and
// ESC [ > 1 u, the CSI u protocol) and for its application keypad (so that the keypad's Enter
// is told from Ctrl-J); all are switched off again at the end. The program never waits for an
// answer from the terminal. A lone Esc is told from a sequence by 25 ms of silence. Num Lock is
// left alone; its state does not change the codes.
//
// The cursor shows only while a field is edited: an underline while typing inserts, a block while
// it overwrites (where the terminal can change its cursor shape).
//
// Restoring. The terminal is put back on every way out: restore() (the normal end and
// end_program call it), the destructor, exit(), and the signals SIGINT, SIGTERM, SIGHUP and
// SIGQUIT (the terminal is restored and the program ends with status 128 + the signal), and
// a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: restored, then the signal's own end).
// The terminfo strings written straight to the terminal lose their padding first (see
// without_padding), as curses' own output does on a terminal with flow control.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/platform.h"
#include "runtime/terminal/key_decoder.h"

namespace runtime {

// A terminfo string without its padding: every delay "$<5>", "$<2.5*>", "$<50/>" is removed, any
// other text (a "$<" that starts no delay among it) is kept. Old terminals needed those delays
// after slow operations; written raw, they would show as text ("$<50>" after a clear on a
// vt100), and today's terminals need no delay at all.
std::string without_padding(std::string_view capability);

class CursesTerminal : public Terminal {
 public:
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Takes over the terminal on standard input and output, after setting the locale from the
  // environment (numbers excepted: LC_NUMERIC stays "C"). False with the cause when standard
  // input or output is not a terminal, when the terminal type is unknown or cannot place the
  // cursor, or when another CursesTerminal is open.
  bool open(std::string* cause);

  void present(const Frame& frame) override;
  // Waits for the next key. Ends the program through end_program when the terminal is gone.
  int read_key() override;
  // The terminal's bell; pitch and length are the bell's own.
  void beep(int hertz, int hundredths) override;
  void restore() override;

  // How the terminal was found (after open): UTF-8 locale, and 16, 8 or 0 colours.
  bool utf8() const { return utf8_; }
  int colours() const { return colours_; }

 private:
  void setup_colours();
  void add_terminfo_keys();
  void build_restore_sequence();
  void handle_resize();
  // bar: the cell is one of the list's bar (Frame::is_bar).
  void draw_cell(int row, int col, const Cell& cell, bool bar);
  void draw_notice();
  void show_cursor(const Frame& frame);
  bool fits() const;

  KeyDecoder decoder_;
  void* screen_ = nullptr;  // the curses SCREEN
  bool open_ = false;
  bool utf8_ = false;
  int colours_ = 0;
  bool extended_keys_ = false;  // the terminal was asked for modified keys
  std::string cursor_shape_;    // DECSCUSR format ("\x1b[%d q") or Ss of terminfo; "" none
  std::string cursor_reset_;
  int top_ = 0;  // screen row 0 on the terminal
  int left_ = 0;
  Frame shown_;               // what the terminal shows
  bool shown_valid_ = false;  // false: redraw every cell
  Frame last_;                // the last frame presented, for a redraw after a resize
  bool have_last_ = false;
  int cursor_state_ = -1;  // curs_set value in force
  CursorShape shape_ = CursorShape::kHidden;
};

}  // namespace runtime
