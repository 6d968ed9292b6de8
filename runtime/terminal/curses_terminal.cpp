// The ncursesw terminal: set-up and restore, colours, drawing the grid, the cursor, and reading
// keys through the KeyDecoder.
#define NCURSES_WIDECHAR 1
#include "runtime/terminal/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "model/keys.h"
#include "runtime/core/program.h"
#include "runtime/core/style.h"
#include "runtime/terminal/internal/cp437_draw.h"

namespace runtime {
namespace {

constexpr int kEscDelayMs = 25;

// Asking for modified keys at start, and switching them off at the end.
constexpr char kKeysOn[] = "\x1b[>4;2m\x1b[>1u";
constexpr char kKeysOff[] = "\x1b[<u\x1b[>4;0m";

// What a signal handler may use: the terminal settings found at start and the bytes that put the
// terminal back. Written before the handlers can run, read only by them.
struct termios g_saved_termios;
bool g_have_termios = false;
char g_restore_bytes[512];
volatile sig_atomic_t g_restore_length = 0;
CursesTerminal* g_active = nullptr;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void put_back_terminal() {
  const sig_atomic_t n = g_restore_length;
  if (n > 0) {
    ssize_t ignored = ::write(STDOUT_FILENO, g_restore_bytes, static_cast<size_t>(n));
    (void)ignored;
  }
  if (g_have_termios) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
}

extern "C" void on_end_signal(int signal_number) {
  put_back_terminal();
  ::_exit(128 + signal_number);
}

extern "C" void on_crash_signal(int signal_number) {
  put_back_terminal();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void install_signal_handlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_end_signal;
  for (int s : kEndSignals) ::sigaction(s, &sa, nullptr);
  sa.sa_handler = on_crash_signal;
  sa.sa_flags = SA_RESETHAND;
  for (int s : kCrashSignals) ::sigaction(s, &sa, nullptr);
}

void remove_signal_handlers() {
  for (int s : kEndSignals) ::signal(s, SIG_DFL);
  for (int s : kCrashSignals) ::signal(s, SIG_DFL);
}

extern "C" void restore_at_exit() {
  if (g_active != nullptr) g_active->restore();
}

// A terminfo string capability without its padding, or "" when the terminal has none.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  return without_padding(s);
}

// The length of the delay "$<digits[.digits][*][/]>" at the start of `s`, or 0 when none starts
// there.
size_t padding_length(std::string_view s) {
  if (!s.starts_with("$<")) return 0;
  size_t i = 2;
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return 0;
  while (i < s.size() && (s[i] == '*' || s[i] == '/')) ++i;
  return i < s.size() && s[i] == '>' ? i + 1 : 0;
}

void write_out(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// VGA colour numbers (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright) to ANSI ones (bit 0 red,
// bit 2 blue): VGA 1 blue is ANSI 4, VGA 6 brown is ANSI 3 (yellow), VGA 7 light grey ANSI 7.
int ansi_colour(int vga) { return ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2) | (vga & 8); }

// How light a VGA colour looks (0 black ... 255 white), for a terminal without colours: a cell
// whose background is lighter than its text is shown reversed. So a menu's current item (cyan on
// blue) stands out from the others (blue on cyan), and a table's bar from its rows.
int lightness(int vga) {
  static constexpr int kLightness[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                                         85, 104, 185, 213, 136, 164, 236, 255};
  return kLightness[vga & 15];
}

// Colour pair numbers: pair 0 (the terminal's start pair) is light grey on black, so the numbers
// of foreground 7 and background 0 are swapped with those of foreground 0, background 0.
int pair_number(int ansi_fg, int ansi_bg, int foregrounds) {
  return (ansi_bg * foregrounds + ansi_fg) ^ 7;
}

chtype line_symbol(LineSymbol s) {
  switch (s) {
    case LineSymbol::kHLine:
      return ACS_HLINE;
    case LineSymbol::kVLine:
      return ACS_VLINE;
    case LineSymbol::kUpperLeft:
      return ACS_ULCORNER;
    case LineSymbol::kUpperRight:
      return ACS_URCORNER;
    case LineSymbol::kLowerLeft:
      return ACS_LLCORNER;
    case LineSymbol::kLowerRight:
      return ACS_LRCORNER;
    case LineSymbol::kLeftTee:
      return ACS_LTEE;
    case LineSymbol::kRightTee:
      return ACS_RTEE;
    case LineSymbol::kTopTee:
      return ACS_TTEE;
    case LineSymbol::kBottomTee:
      return ACS_BTEE;
    case LineSymbol::kCross:
      return ACS_PLUS;
    case LineSymbol::kShade:
      return ACS_CKBOARD;
    case LineSymbol::kBlock:
      return ACS_BLOCK;
    case LineSymbol::kBullet:
      return ACS_BULLET;
    case LineSymbol::kDegree:
      return ACS_DEGREE;
    case LineSymbol::kPlusMinus:
      return ACS_PLMINUS;
    case LineSymbol::kLessEqual:
      return ACS_LEQUAL;
    case LineSymbol::kGreaterEqual:
      return ACS_GEQUAL;
    case LineSymbol::kPi:
      return ACS_PI;
    case LineSymbol::kPound:
      return ACS_STERLING;
    case LineSymbol::kArrowLeft:
      return ACS_LARROW;
    case LineSymbol::kArrowRight:
      return ACS_RARROW;
    case LineSymbol::kArrowUp:
      return ACS_UARROW;
    case LineSymbol::kArrowDown:
      return ACS_DARROW;
    case LineSymbol::kNone:
      break;
  }
  return 0;
}

}  // namespace

std::string without_padding(std::string_view capability) {
  std::string out;
  out.reserve(capability.size());
  for (size_t i = 0; i < capability.size();) {
    const size_t delay = padding_length(capability.substr(i));
    if (delay > 0) {
      i += delay;
    } else {
      out += capability[i++];
    }
  }
  return out;
}

CursesTerminal::CursesTerminal() = default;

CursesTerminal::~CursesTerminal() { restore(); }

bool CursesTerminal::open(std::string* cause) {
  if (g_active != nullptr) {
    *cause = "the terminal is already in use";
    return false;
  }
  std::setlocale(LC_ALL, "");
  // Numbers keep their C form ("1234.56") whatever the user's locale: reports and data files
  // are written with it.
  std::setlocale(LC_NUMERIC, "C");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    *cause = "standard input and output must be a terminal";
    return false;
  }
  g_have_termios = ::tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
  g_restore_length = 0;
  // Ours before curses starts, so that curses does not put its own in their place.
  install_signal_handlers();
  set_escdelay(kEscDelayMs);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    remove_signal_handlers();
    const char* term = std::getenv("TERM");
    *cause = std::string("unknown terminal type ") + (term != nullptr ? term : "(TERM not set)");
    return false;
  }
  if (capability("cup").empty()) {
    // Without cursor addressing nothing could be drawn where it belongs.
    endwin();
    delscreen(screen);
    remove_signal_handlers();
    const char* term = std::getenv("TERM");
    *cause = std::string("the terminal type ") + (term != nullptr ? term : "(TERM not set)") +
             " cannot place the cursor";
    return false;
  }
  screen_ = screen;
  raw();  // also XON/XOFF off: Ctrl-S and Ctrl-Q arrive
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // the decoder reads the sequences
  intrflush(stdscr, FALSE);
  // Eight-bit input without flow control. Not meta(): its "meta mode" would make some terminals
  // send Alt with a letter as an accented letter.
  struct termios t;
  if (::tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~(IXON | IXOFF | ISTRIP);
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS8;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    def_prog_mode();
  }
  setup_colours();
  decoder_ = KeyDecoder(utf8_);
  add_terminfo_keys();

  const char* term = std::getenv("TERM");
  const bool linux_console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  extended_keys_ = !linux_console;  // the console knows neither request
  cursor_shape_ = capability("Ss");
  cursor_reset_ = capability("Se");
  if (cursor_shape_.empty() && !linux_console) {
    cursor_shape_ = "\x1b[%p1%d q";
    cursor_reset_ = "\x1b[0 q";
  }
  build_restore_sequence();

  open_ = true;
  g_active = this;
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(restore_at_exit);
    at_exit_registered = true;
  }
  curs_set(0);
  cursor_state_ = 0;
  erase();
  refresh();  // enters the alternate screen; the requests below belong to it
  write_out(capability("smkx"));
  if (extended_keys_) write_out(kKeysOn);
  handle_resize();
  return true;
}

void CursesTerminal::setup_colours() {
  colours_ = 0;
  // The user's wish for no colours at all; colours stay when it is set but empty.
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && no_colour[0] != '\0') return;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 128) {
    colours_ = 16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    colours_ = 8;
  } else {
    return;
  }
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < colours_; ++fg) {
      const int pair = pair_number(fg, bg, colours_);
      if (pair != 0)
        init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
    }
  }
}

void CursesTerminal::add_terminfo_keys() {
  struct {
    const char* name;
    int key;
  } const kKeys[] = {
      {"kcuu1", keys::kUp},    {"kcud1", keys::kDown},    {"kcub1", keys::kLeft},
      {"kcuf1", keys::kRight}, {"khome", keys::kHome},    {"kend", keys::kEnd},
      {"kich1", keys::kIns},   {"kdch1", keys::kDel},     {"kpp", keys::kPgUp},
      {"knp", keys::kPgDn},    {"kcbt", keys::kShiftTab}, {"kent", keys::kEnter},
  };
  for (const auto& k : kKeys) decoder_.add_sequence(capability(k.name), k.key);
  for (int f = 1; f <= 12; ++f) {
    const std::string name = "kf" + std::to_string(f);
    decoder_.add_sequence(capability(name.c_str()), keys::f_key(f));
  }
}

void CursesTerminal::build_restore_sequence() {
  std::string s;
  if (extended_keys_) s += kKeysOff;
  s += cursor_reset_;
  s += capability("rmkx");
  s += capability("sgr0");
  s += capability("cnorm");
  s += capability("rmcup");
  // A terminal without a screen of its own for the program keeps its last picture: clear it.
  if (capability("rmcup").empty()) s += capability("clear");
  if (s.size() > sizeof g_restore_bytes) s.resize(sizeof g_restore_bytes);
  std::memcpy(g_restore_bytes, s.data(), s.size());
  g_restore_length = static_cast<sig_atomic_t>(s.size());
}

void CursesTerminal::restore() {
  if (!open_) return;
  open_ = false;
  if (extended_keys_) write_out(kKeysOff);
  write_out(cursor_reset_);
  write_out(capability("rmkx"));
  curs_set(1);
  endwin();
  if (capability("rmcup").empty()) write_out(capability("clear"));
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  g_restore_length = 0;
  remove_signal_handlers();
  if (g_have_termios) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  g_active = nullptr;
}

bool CursesTerminal::fits() const { return LINES >= kScreenRows && COLS >= kScreenCols; }

void CursesTerminal::handle_resize() {
  top_ = LINES > kScreenRows ? (LINES - kScreenRows) / 2 : 0;
  left_ = COLS > kScreenCols ? (COLS - kScreenCols) / 2 : 0;
  shown_valid_ = false;
  cursor_state_ = -1;
  shape_ = CursorShape::kHidden;
  erase();
  clearok(stdscr, TRUE);
  if (have_last_) {
    present(last_);
  } else if (!fits()) {
    draw_notice();
  } else {
    refresh();
  }
}

void CursesTerminal::draw_notice() {
  erase();
  curs_set(0);
  cursor_state_ = 0;
  const std::string lines[] = {
      "This program needs a terminal of 80 x 25.",
      "This one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
      "Please make it larger.",
  };
  const int first = LINES > 3 ? (LINES - 3) / 2 : 0;
  for (int i = 0; i < 3 && first + i < LINES; ++i) {
    const std::string& text = lines[i];
    const int col =
        COLS > static_cast<int>(text.size()) ? (COLS - static_cast<int>(text.size())) / 2 : 0;
    mvaddnstr(first + i, col, text.c_str(), COLS);
  }
  refresh();
}

void CursesTerminal::draw_cell(int row, int col, const Cell& cell, bool bar) {
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  int pair = 0;
  if (colours_ == 16) {
    pair = pair_number(ansi_colour(fg), ansi_colour(bg), 16);
  } else if (colours_ == 8) {
    pair = pair_number(ansi_colour(fg & 7), ansi_colour(bg), 8);
    if (fg & 8) attrs |= A_BOLD;
  } else {  // no colours: a background lighter than its text reverses, bright text is bold
    if (lightness(bg) > lightness(fg)) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
    // The list's bar whatever its colours: reversed between rows that are not (bold or plain).
    if (bar) attrs |= A_REVERSE;
  }
  const int y = top_ + row;
  const int x = left_ + col;
  if (utf8_) {
    const wchar_t text[2] = {static_cast<wchar_t>(cp437_glyph(cell.ch)), L'\0'};
    cchar_t cc;
    setcchar(&cc, text, attrs, static_cast<short>(pair), nullptr);
    mvadd_wch(y, x, &cc);
  } else {
    chtype ch = line_symbol(cp437_line_symbol(cell.ch));
    if (ch == 0) ch = static_cast<unsigned char>(cp437_ascii(cell.ch));
    mvaddch(y, x, ch | attrs | COLOR_PAIR(pair));
  }
}

void CursesTerminal::show_cursor(const Frame& frame) {
  const int wanted = frame.cursor == CursorShape::kHidden   ? 0
                     : frame.cursor == CursorShape::kInsert ? 1
                                                            : 2;
  if (wanted != cursor_state_) {
    // Some terminals' "very visible" sequence does not unhide the cursor: show it first.
    if (wanted == 2 && cursor_state_ <= 0) curs_set(1);
    curs_set(wanted);
    cursor_state_ = wanted;
  }
  if (wanted != 0) move(top_ + frame.cursor_row, left_ + frame.cursor_col);
}

void CursesTerminal::present(const Frame& frame) {
  if (!open_) return;
  if (&frame != &last_) last_ = frame;
  have_last_ = true;
  if (!fits()) {
    draw_notice();
    shown_valid_ = false;
    return;
  }
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      const Cell& cell = frame.cells[r][c];
      const bool bar = frame.is_bar(r, c);
      if (!shown_valid_ || !(cell == shown_.cells[r][c]) || bar != shown_.is_bar(r, c)) {
        draw_cell(r, c, cell, bar);
      }
    }
  }
  std::memcpy(shown_.cells, frame.cells, sizeof shown_.cells);
  shown_.bar_row = frame.bar_row;
  shown_.bar_col = frame.bar_col;
  shown_.bar_width = frame.bar_width;
  shown_.bar_attr = frame.bar_attr;
  shown_valid_ = true;
  show_cursor(frame);
  refresh();
  if (frame.cursor != shape_ && frame.cursor != CursorShape::kHidden && !cursor_shape_.empty()) {
    // Blinking underline (3) while inserting, blinking block (1) while overwriting.
    const int style = frame.cursor == CursorShape::kInsert ? 3 : 1;
    const char* s = tiparm(cursor_shape_.c_str(), style);
    if (s != nullptr) write_out(s);
  }
  shape_ = frame.cursor;
}

void CursesTerminal::beep(int /*hertz*/, int /*hundredths*/) {
  if (open_) ::beep();
}

int CursesTerminal::read_key() {
  int idle_errors = 0;
  for (;;) {
    int key = 0;
    while (decoder_.next(&key)) {
      // Ctrl-Z is a key of the present style alone: the legacy style has no code for it.
      if (key == keys::kCtrlZ && !present_style()) key = kNoKey;
      // So is a character the PC set lacks: in the legacy style it beeps as a key of no code.
      if (keys::is_lacked(key) && !present_style()) key = kNoKey;
      // A key without a code of the system, or typed while the screen cannot be seen, beeps.
      if (key != kNoKey && fits()) return key;
      beep(150, 16);
    }
    if (!open_) end_program(1, "keyboard: the terminal is not open");
    wtimeout(stdscr, decoder_.waiting() ? kEscDelayMs : -1);
    const int c = wgetch(stdscr);
    if (c == KEY_RESIZE) {
      handle_resize();
      continue;
    }
    if (c == ERR) {
      if (decoder_.waiting()) {
        decoder_.pause();
        continue;
      }
      // Interrupted, or the terminal has gone: tell them apart without waiting.
      struct pollfd p = {STDIN_FILENO, POLLIN, 0};
      const bool gone = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
      if (gone || ++idle_errors > 1000) end_program(1, "keyboard: the terminal has gone");
      continue;
    }
    idle_errors = 0;
    if (c >= 0 && c <= 255) decoder_.feed(static_cast<unsigned char>(c));
  }
}

}  // namespace runtime
