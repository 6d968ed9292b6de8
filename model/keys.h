// Key codes of the system. Every key the user presses reaches the procedures as one of these
// 16-bit codes; a printable character is its own CP437 code (32 to 255).
#pragma once

namespace keys {

inline constexpr int kNone = 0;  // no key yet: what the last key is after a window opens
inline constexpr int kEsc = 256;
inline constexpr int kEnter = 257;
inline constexpr int kBackspace = 258;
inline constexpr int kTab = 259;
inline constexpr int kGreyStar = 260;
inline constexpr int kHome = 261;
inline constexpr int kUp = 262;
inline constexpr int kPgUp = 263;
inline constexpr int kGreyMinus = 264;
inline constexpr int kLeft = 265;
inline constexpr int kRight = 266;
inline constexpr int kGreyPlus = 267;
inline constexpr int kEnd = 268;
inline constexpr int kDown = 269;
inline constexpr int kPgDn = 270;
inline constexpr int kIns = 271;
inline constexpr int kDel = 272;
inline constexpr int kShiftEsc = 273;
inline constexpr int kShiftEnter = 274;
inline constexpr int kShiftBackspace = 275;
inline constexpr int kShiftTab = 276;
inline constexpr int kShiftGreyMinus = 277;
inline constexpr int kShiftGreyPlus = 278;
inline constexpr int kCtrlEsc = 279;
inline constexpr int kCtrlEnter = 280;
inline constexpr int kCtrlBackspace = 281;
inline constexpr int kCtrlPrtSc = 282;
inline constexpr int kCtrlHome = 283;
inline constexpr int kCtrlPgUp = 284;
inline constexpr int kCtrlLeft = 285;
inline constexpr int kCtrlRight = 286;
inline constexpr int kCtrlEnd = 287;
inline constexpr int kCtrlPgDn = 288;
inline constexpr int kShiftSpace = 289;
inline constexpr int kCtrlSpace = 290;
// Ctrl-Z: the present style's undo in the browse tables. The legacy style has no such key: the
// terminal beeps for it as for every key without a code (runtime/terminal/curses_terminal.h).
inline constexpr int kCtrlZ = 291;

// Function keys: F1 ... F12 and their Ctrl, Alt and Shift forms.
inline constexpr int kF1 = 2049;  // F1 ... F10 are 2049 ... 2058
inline constexpr int kF11 = 2059;
inline constexpr int kF12 = 2060;
inline constexpr int kCtrlF1 = 2561;
inline constexpr int kAltF1 = 3073;
inline constexpr int kShiftF1 = 3585;

// F(n) for n = 1 ... 12.
constexpr int f_key(int n) { return kF1 + n - 1; }
constexpr int ctrl_f_key(int n) { return kCtrlF1 + n - 1; }
constexpr int alt_f_key(int n) { return kAltF1 + n - 1; }
constexpr int shift_f_key(int n) { return kShiftF1 + n - 1; }

// The function keys the present style gives a meaning: F3 finds in a table, F4 lists the recent
// payees on the transaction form's date, F5 copies the transaction under the bar.
inline constexpr int kF3 = f_key(3);
inline constexpr int kF4 = f_key(4);
inline constexpr int kF5 = f_key(5);
// F6 lists the receipts of the transaction under the bar.
inline constexpr int kF6 = f_key(6);

constexpr bool is_printable(int key) { return key >= 32 && key <= 255; }

// A character the PC character set lacks (Ô, €), typed in the present style: kLacked plus its
// Unicode code point, so that a field can say why it takes no such character and a search can
// take its letter. The legacy style has no such key: the terminal beeps for it as for every key
// without a code.
inline constexpr int kLacked = 0x01000000;
constexpr bool is_lacked(int key) { return key >= kLacked && key < kLacked + 0x110000; }
constexpr int lacked_key(char32_t ch) { return kLacked + static_cast<int>(ch); }
constexpr char32_t lacked_character(int key) { return static_cast<char32_t>(key - kLacked); }

}  // namespace keys
