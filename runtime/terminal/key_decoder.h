// Turning the bytes a terminal sends into the key codes of the system (model/keys.h).
//
// Terminals disagree about keys: the same Ctrl-Enter arrives as ESC [ 13 ; 5 u from a terminal
// that speaks the "CSI u" keyboard protocol, as ESC [ 27 ; 5 ; 13 ~ from one with xterm's
// modified keys, and not at all from many others. The decoder knows the forms of xterm, tmux,
// the Linux console, rxvt and the CSI u protocol, so one table gives the same codes everywhere.
// It is pure: bytes in, codes out, no terminal, no clock. The caller tells it when the input has
// paused (the Esc delay ran out), which is how a lone Esc is told from the start of a sequence.
//
// The rules, in order:
//  - A sequence in the table gives its key. Escape sequences that are not in the table are read
//    to their end and dropped, so that an unknown key never types its tail into a field.
//  - Modifier values of the CSI forms count Shift 1, Alt 2, Ctrl 4 (value = 1 + sum); the lock
//    bits (Caps Lock 64, Num Lock 128) are ignored, so Num Lock changes nothing.
//  - Shift leaves the cursor keys as they are (Shift-Home is Home); Alt, and Ctrl where the
//    system has no Ctrl form (Ctrl-Up), give no key. On function keys Alt wins over Ctrl, Ctrl
//    over Shift.
//  - Ctrl with a letter gives what the plain control byte gives, whichever form it came in.
//  - Plain bytes: CR is Enter, LF (Ctrl-J) Ctrl-Enter, DEL and BS (Ctrl-H) Backspace, TAB Tab,
//    NUL (Ctrl-Space) Ctrl-Space, SUB (Ctrl-Z) Ctrl-Z; Ctrl-S is Ctrl-Enter and Ctrl-Q Ctrl-Esc,
//    for terminals that cannot send those keys. Other control bytes give kNoKey.
//  - ESC followed by a byte that starts no sequence is Esc, and the byte is decoded afresh (a
//    quick Esc and a letter are two keys; Alt with a letter has no code of its own).
//  - The keypad gives what its keys show: digits, ". / * - + =", the cursor keys, and Enter for
//    its Enter key; the grey-key codes (grey *, grey -, grey +) are never produced, because most
//    terminals cannot tell those keys from the main keyboard's.
//  - Characters: UTF-8 (or Latin-1 where the terminal is not UTF-8) decoded and turned into their
//    CP437 code; a character that CP437 lacks gives keys::lacked_key of it (the terminal
//    turns it into kNoKey in the legacy style), and broken UTF-8 kNoKey.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// A key that has no code in the system: the terminal rings the bell for it and reads on.
inline constexpr int kNoKey = -1;

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8; otherwise bytes 160 ... 255 are Latin-1 characters.
  explicit KeyDecoder(bool utf8 = true);

  // Adds a sequence the terminal's own description names (its terminfo key strings). Only
  // escape sequences of three bytes or more are taken, and none that the table already holds:
  // the built-in forms win. Returns true when the sequence was added.
  bool add_sequence(std::string_view bytes, int key);

  // Takes one input byte.
  void feed(unsigned char byte);
  // The input has paused for the Esc delay: the bytes still waiting are decoded as they stand
  // (a lone ESC is Esc; a cut-off sequence is dropped).
  void pause();
  // True while bytes wait for more input; the caller waits at most the Esc delay for the next
  // byte and calls pause() when none comes.
  bool waiting() const { return !pending_.empty(); }
  // Takes the next decoded key: a code of keys.h or kNoKey. False when none is ready.
  bool next(int* key);

 private:
  enum class Step { kWait, kEmit, kDrop };
  void decode(bool paused);
  Step step(bool paused, size_t* used, int* key) const;
  Step escape_step(bool paused, size_t* used, int* key) const;
  Step character_step(bool paused, size_t* used, int* key) const;
  int lookup(std::string_view sequence) const;
  void build_table();
  void add(const std::string& sequence, int key);

  std::map<std::string, int, std::less<>> table_;
  std::string pending_;
  std::deque<int> ready_;
  bool utf8_;
};

// Decodes bytes that arrived together and were followed by a pause: every key they hold.
std::vector<int> decode_keys(std::string_view bytes, bool utf8 = true);

}  // namespace runtime
