// The key decoder: the table of terminal key sequences and the rules for plain bytes and
// characters. The table is built once per decoder from the lists below; each list names a key
// and the forms in which terminals send it, and the modifier rules fill in the Shift, Alt and Ctrl
// variants.
#include "runtime/terminal/key_decoder.h"

#include <charconv>
#include <string>

#include "model/keys.h"
#include "runtime/terminal/internal/cp437_draw.h"

namespace runtime {
namespace {

constexpr char kEsc = 0x1B;

// Modifier bits of the CSI forms (the value sent is 1 + the bits).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kLocks = 64 | 128;  // Caps Lock, Num Lock

// The code of a plain byte below 128 other than ESC.
int byte_key(unsigned char b) {
  switch (b) {
    case 0:
      return keys::kCtrlSpace;
    case 8:
    case 127:
      return keys::kBackspace;
    case 9:
      return keys::kTab;
    case 10:
      return keys::kCtrlEnter;  // Ctrl-J
    case 13:
      return keys::kEnter;
    case 17:
      return keys::kCtrlEsc;  // Ctrl-Q
    case 19:
      return keys::kCtrlEnter;  // Ctrl-S
    case 26:
      return keys::kCtrlZ;
    case 27:
      return keys::kEsc;
    default:
      return b >= 32 ? b : kNoKey;
  }
}

// A cursor or editing key: Shift is ignored, Alt gives nothing, Ctrl gives its Ctrl form.
int cursor_rule(int bits, int plain, int ctrl) {
  if (bits & kAlt) return 0;
  if (bits & kCtrl) return ctrl;
  return plain;
}

// A key with Shift and Ctrl forms of its own (Esc, Enter, Backspace, Space, Tab).
int special_rule(int bits, int plain, int shift, int ctrl) {
  if (bits & kAlt) return 0;
  if (bits & kCtrl) return ctrl;
  if (bits & kShift) return shift;
  return plain;
}

// A function key F1 ... F12: Alt wins over Ctrl, Ctrl over Shift.
int function_rule(int bits, int n) {
  if (bits & kAlt) return keys::alt_f_key(n);
  if (bits & kCtrl) return keys::ctrl_f_key(n);
  if (bits & kShift) return keys::shift_f_key(n);
  return keys::f_key(n);
}

std::string csi(std::string_view body) { return std::string("\x1b[") + std::string(body); }
std::string ss3(std::string_view body) { return std::string("\x1bO") + std::string(body); }

// The cursor keys that terminals send as a final letter: ESC [ A, ESC O A, ESC [ 1 ; 5 A.
struct LetterKey {
  char letter;
  int plain;
  int ctrl;  // 0: no Ctrl form
};
constexpr LetterKey kLetterKeys[] = {
    {'A', keys::kUp, 0},
    {'B', keys::kDown, 0},
    {'C', keys::kRight, keys::kCtrlRight},
    {'D', keys::kLeft, keys::kCtrlLeft},
    {'H', keys::kHome, keys::kCtrlHome},
    {'F', keys::kEnd, keys::kCtrlEnd},
};

// The editing keys sent as ESC [ n ~ (1 and 7 Home, 4 and 8 End, as the Linux console and rxvt
// send them).
struct TildeKey {
  int number;
  int plain;
  int ctrl;
};
constexpr TildeKey kTildeKeys[] = {
    {1, keys::kHome, keys::kCtrlHome},
    {2, keys::kIns, 0},
    {3, keys::kDel, 0},
    {4, keys::kEnd, keys::kCtrlEnd},
    {5, keys::kPgUp, keys::kCtrlPgUp},
    {6, keys::kPgDn, keys::kCtrlPgDn},
    {7, keys::kHome, keys::kCtrlHome},
    {8, keys::kEnd, keys::kCtrlEnd},
};

// ESC [ n ~ numbers of F1 ... F12.
constexpr int kFunctionNumbers[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
// The Linux console and rxvt send Shift-F3 ... Shift-F10 as these (their F13 ... F20).
constexpr int kShiftFunctionNumbers[8] = {25, 26, 28, 29, 31, 32, 33, 34};

// Keys of the CSI u protocol and of xterm's modified keys (ESC [ 27 ; m ; c ~), by code.
struct CodedKey {
  int code;
  int plain, shift, ctrl;
};
constexpr CodedKey kCodedKeys[] = {
    {27, keys::kEsc, keys::kShiftEsc, keys::kCtrlEsc},
    {13, keys::kEnter, keys::kShiftEnter, keys::kCtrlEnter},
    {57414, keys::kEnter, keys::kShiftEnter, keys::kCtrlEnter},  // keypad Enter
    {127, keys::kBackspace, keys::kShiftBackspace, keys::kCtrlBackspace},
    {8, keys::kBackspace, keys::kShiftBackspace, keys::kCtrlBackspace},
    {9, keys::kTab, keys::kShiftTab, 0},
    {32, ' ', keys::kShiftSpace, keys::kCtrlSpace},
};

// Keypad keys of the CSI u protocol (57399 ... 57426) and of the application keypad (ESC O x).
struct KeypadKey {
  int code;  // CSI u code
  char ss3;  // final byte of ESC O x, 0 if none
  int plain;
  int ctrl;  // for the cursor keys of the keypad
};
constexpr KeypadKey kKeypadKeys[] = {
    {57399, 'p', '0', 0},
    {57400, 'q', '1', 0},
    {57401, 'r', '2', 0},
    {57402, 's', '3', 0},
    {57403, 't', '4', 0},
    {57404, 'u', '5', 0},
    {57405, 'v', '6', 0},
    {57406, 'w', '7', 0},
    {57407, 'x', '8', 0},
    {57408, 'y', '9', 0},
    {57409, 'n', '.', 0},
    {57410, 'o', '/', 0},
    {57411, 'j', '*', 0},
    {57412, 'm', '-', 0},
    {57413, 'k', '+', 0},
    {57415, 'X', '=', 0},
    {57416, 'l', ',', 0},
    {57417, 0, keys::kLeft, keys::kCtrlLeft},
    {57418, 0, keys::kRight, keys::kCtrlRight},
    {57419, 0, keys::kUp, 0},
    {57420, 0, keys::kDown, 0},
    {57421, 0, keys::kPgUp, keys::kCtrlPgUp},
    {57422, 0, keys::kPgDn, keys::kCtrlPgDn},
    {57423, 0, keys::kHome, keys::kCtrlHome},
    {57424, 0, keys::kEnd, keys::kCtrlEnd},
    {57425, 0, keys::kIns, 0},
    {57426, 0, keys::kDel, 0},
};

// Splits the body of a CSI sequence (between "ESC [" and the final byte) into its numbers; a
// sub-parameter after ":" is dropped, an empty parameter is -1. False when the body is not a
// plain list of numbers (a private marker, an intermediate byte).
bool parse_parameters(std::string_view body, std::vector<int>* out) {
  out->clear();
  size_t i = 0;
  while (true) {
    size_t end = body.find(';', i);
    std::string_view part = body.substr(i, end == std::string_view::npos ? end : end - i);
    part = part.substr(0, part.find(':'));
    int value = -1;
    if (!part.empty()) {
      auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (ec != std::errc() || ptr != part.data() + part.size()) return false;
    }
    out->push_back(value);
    if (end == std::string_view::npos) return true;
    i = end + 1;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) { build_table(); }

void KeyDecoder::add(const std::string& sequence, int key) {
  if (key != 0) table_.emplace(sequence, key);
}

void KeyDecoder::build_table() {
  // Modifier values 2 ... 8 (Shift, Alt, Ctrl and their combinations).
  auto each_modifier = [](auto&& f) {
    for (int m = 2; m <= 8; ++m) f(m, m - 1);
  };
  for (const LetterKey& k : kLetterKeys) {
    const std::string letter(1, k.letter);
    add(csi(letter), k.plain);
    add(ss3(letter), k.plain);
    each_modifier([&](int m, int bits) {
      add(csi("1;" + std::to_string(m) + letter), cursor_rule(bits, k.plain, k.ctrl));
      add(ss3(std::to_string(m) + letter), cursor_rule(bits, k.plain, k.ctrl));
    });
  }
  add(ss3("c"), keys::kCtrlRight);  // rxvt
  add(ss3("d"), keys::kCtrlLeft);
  for (const TildeKey& k : kTildeKeys) {
    const std::string n = std::to_string(k.number);
    add(csi(n + "~"), k.plain);
    add(csi(n + "$"), k.plain);  // rxvt Shift
    add(csi(n + "^"), k.ctrl);   // rxvt Ctrl
    add(csi(n + "@"), k.ctrl);   // rxvt Ctrl-Shift
    each_modifier([&](int m, int bits) {
      add(csi(n + ";" + std::to_string(m) + "~"), cursor_rule(bits, k.plain, k.ctrl));
    });
  }
  for (int f = 1; f <= 12; ++f) {
    const std::string n = std::to_string(kFunctionNumbers[f - 1]);
    add(csi(n + "~"), keys::f_key(f));
    add(csi(n + "^"), keys::ctrl_f_key(f));  // rxvt Ctrl
    each_modifier([&](int m, int bits) {
      add(csi(n + ";" + std::to_string(m) + "~"), function_rule(bits, f));
    });
  }
  for (int f = 1; f <= 4; ++f) {
    const std::string letter(1, static_cast<char>('P' + f - 1));
    add(ss3(letter), keys::f_key(f));
    each_modifier([&](int m, int bits) {
      add(csi("1;" + std::to_string(m) + letter), function_rule(bits, f));
      add(ss3(std::to_string(m) + letter), function_rule(bits, f));
    });
  }
  for (int f = 1; f <= 5; ++f) {
    const char linux_f[] = {'[', static_cast<char>('A' + f - 1), '\0'};
    add(csi(linux_f), keys::f_key(f));
  }
  for (int i = 0; i < 8; ++i) {
    add(csi(std::to_string(kShiftFunctionNumbers[i]) + "~"), keys::shift_f_key(i + 3));
  }
  add(csi("23$"), keys::shift_f_key(11));  // rxvt
  add(csi("24$"), keys::shift_f_key(12));

  add(csi("Z"), keys::kShiftTab);
  add(ss3("M"), keys::kEnter);  // keypad Enter in application mode
  for (const CodedKey& k : kCodedKeys) {
    const std::string c = std::to_string(k.code);
    add(csi(c + "u"), k.plain);  // Esc and the keypad Enter come as CSI u even unmodified
    each_modifier([&](int m, int bits) {
      const int key = special_rule(bits, k.plain, k.shift, k.ctrl);
      add(csi(c + ";" + std::to_string(m) + "u"), key);
      if (k.code < 256) add(csi("27;" + std::to_string(m) + ";" + c + "~"), key);
    });
  }
  // Ctrl with a letter, in either form, gives what the control byte gives.
  for (int c = 'A'; c <= 'z'; ++c) {
    if (c > 'Z' && c < 'a') continue;
    each_modifier([&](int m, int bits) {
      if ((bits & kCtrl) == 0 || (bits & kAlt) != 0) return;
      const int key = byte_key(static_cast<unsigned char>(c & 0x1F));
      add(csi(std::to_string(c) + ";" + std::to_string(m) + "u"), key);
      add(csi("27;" + std::to_string(m) + ";" + std::to_string(c) + "~"), key);
    });
  }
  // A character with Shift alone is the character (xterm's modified keys can send it so).
  for (int c = '!'; c <= '~'; ++c) {
    add(csi(std::to_string(c) + ";2u"), c);
    add(csi("27;2;" + std::to_string(c) + "~"), c);
  }
  for (const KeypadKey& k : kKeypadKeys) {
    const std::string c = std::to_string(k.code);
    if (k.ss3 != 0) add(ss3(std::string(1, k.ss3)), k.plain);
    add(csi(c + "u"), k.plain);
    each_modifier([&](int m, int bits) {
      const int key = k.plain < 256 ? ((bits & ~kShift) == 0 ? k.plain : 0)
                                    : cursor_rule(bits, k.plain, k.ctrl);
      add(csi(c + ";" + std::to_string(m) + "u"), key);
    });
  }
}

bool KeyDecoder::add_sequence(std::string_view bytes, int key) {
  if (bytes.size() < 3 || bytes[0] != kEsc || key == 0) return false;
  return table_.emplace(std::string(bytes), key).second;
}

void KeyDecoder::feed(unsigned char byte) {
  pending_.push_back(static_cast<char>(byte));
  decode(false);
}

void KeyDecoder::pause() { decode(true); }

bool KeyDecoder::next(int* key) {
  if (ready_.empty()) return false;
  *key = ready_.front();
  ready_.pop_front();
  return true;
}

void KeyDecoder::decode(bool paused) {
  while (!pending_.empty()) {
    size_t used = 0;
    int key = 0;
    const Step s = step(paused, &used, &key);
    if (s == Step::kWait) return;
    if (s == Step::kEmit) ready_.push_back(key);
    pending_.erase(0, used);
  }
}

KeyDecoder::Step KeyDecoder::step(bool paused, size_t* used, int* key) const {
  const auto b0 = static_cast<unsigned char>(pending_[0]);
  if (b0 == kEsc) return escape_step(paused, used, key);
  if (b0 < 0x80) {
    *used = 1;
    *key = byte_key(b0);
    return Step::kEmit;
  }
  return character_step(paused, used, key);
}

int KeyDecoder::lookup(std::string_view sequence) const {
  auto it = table_.find(sequence);
  if (it != table_.end()) return it->second;
  // Not in the table as sent: try its plain form, without the lock bits in the modifier, a
  // modifier of 1, and the CSI u fields this program does not ask for.
  if (sequence.size() < 3 || sequence[1] != '[') return 0;
  const char final_byte = sequence.back();
  std::vector<int> p;
  if (!parse_parameters(sequence.substr(2, sequence.size() - 3), &p)) return 0;
  const bool xterm_modified = final_byte == '~' && p.size() == 3 && p[0] == 27;
  if (p.size() < 2 && !xterm_modified) return 0;  // nothing to make plainer
  int modifier = p[1] < 1 ? 1 : p[1];
  modifier = ((modifier - 1) & ~kLocks) + 1;
  std::string plain = "\x1b[";
  if (xterm_modified) {
    plain += "27;" + std::to_string(modifier) + ";" + std::to_string(p[2]);
  } else {
    const bool letter = final_byte != '~' && final_byte != 'u';
    if (modifier == 1) {
      if (!(letter && p[0] == 1) && p[0] >= 0) plain += std::to_string(p[0]);
    } else {
      plain += std::to_string(p[0] < 0 ? 1 : p[0]) + ";" + std::to_string(modifier);
    }
  }
  plain += final_byte;
  it = table_.find(plain);
  return it == table_.end() ? 0 : it->second;
}

KeyDecoder::Step KeyDecoder::escape_step(bool paused, size_t* used, int* key) const {
  const std::string_view p = pending_;
  // A sequence of the table, whole, that no longer one begins with.
  auto it = table_.lower_bound(p);
  const bool exact = it != table_.end() && it->first == p;
  if (exact) ++it;
  const bool longer = it != table_.end() && it->first.starts_with(p);
  if (exact && (!longer || paused)) {
    *used = p.size();
    *key = table_.find(p)->second;
    return Step::kEmit;
  }
  if (p.size() == 1) {
    if (!paused) return Step::kWait;
    *used = 1;
    *key = keys::kEsc;
    return Step::kEmit;
  }
  const char kind = p[1];
  if (kind != '[' && kind != 'O') {  // not a sequence: Esc, and the next byte afresh
    *used = 1;
    *key = keys::kEsc;
    return Step::kEmit;
  }
  // Find the end of the sequence: CSI parameters and intermediates, then a final byte; SS3 takes
  // digits (an old modifier form) and a final byte. ESC [ [ x is the Linux console's F1 ... F5.
  size_t i = 2;
  if (kind == '[' && p.size() > 2 && p[2] == '[') {
    i = 3;
  } else {
    const unsigned char low = kind == '[' ? 0x20 : '0';
    const unsigned char high = kind == '[' ? 0x3F : '9';
    while (i < p.size() && static_cast<unsigned char>(p[i]) >= low &&
           static_cast<unsigned char>(p[i]) <= high) {
      ++i;
    }
  }
  constexpr size_t kLongest = 32;
  if (i >= p.size()) {  // no final byte yet
    if (!paused && p.size() < kLongest) return Step::kWait;
    if (p.size() == 2) {  // ESC [ or ESC O alone: Esc, then the byte as typed
      *used = 1;
      *key = keys::kEsc;
      return Step::kEmit;
    }
    *used = p.size();  // cut off: dropped
    return Step::kDrop;
  }
  const auto final_byte = static_cast<unsigned char>(p[i]);
  if (final_byte < 0x40 || final_byte > 0x7E) {  // broken off by another byte: drop the start
    *used = i;
    return Step::kDrop;
  }
  *used = i + 1;
  *key = lookup(p.substr(0, i + 1));
  return *key == 0 ? Step::kDrop : Step::kEmit;
}

KeyDecoder::Step KeyDecoder::character_step(bool paused, size_t* used, int* key) const {
  const std::string_view p = pending_;
  const auto b0 = static_cast<unsigned char>(p[0]);
  *key = kNoKey;
  *used = 1;
  char32_t c = 0;
  if (!utf8_) {
    if (b0 < 0xA0) return Step::kEmit;
    c = b0;
  } else {
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      if (b0 == 0xE0) low = 0xA0;   // no overlong forms
      if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    } else {
      return Step::kEmit;  // a stray continuation byte or an invalid lead byte
    }
    c = b0 & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
      if (i >= p.size()) {
        if (!paused) return Step::kWait;
        *used = p.size();
        return Step::kEmit;
      }
      const auto b = static_cast<unsigned char>(p[i]);
      if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
        *used = i;  // the broken character beeps; the byte that broke it is decoded afresh
        return Step::kEmit;
      }
      c = (c << 6) | (b & 0x3F);
    }
    *used = length;
  }
  const int code = cp437_from_unicode(c);
  if (code >= 32) {
    *key = code;
  } else if (code < 0 && c >= 0xA0) {
    *key = keys::lacked_key(c);  // a character the set lacks: a field can say so
  }
  return Step::kEmit;
}

std::vector<int> decode_keys(std::string_view bytes, bool utf8) {
  KeyDecoder decoder(utf8);
  std::vector<int> out;
  int key = 0;
  for (char b : bytes) {
    decoder.feed(static_cast<unsigned char>(b));
    while (decoder.next(&key)) out.push_back(key);
  }
  decoder.pause();
  while (decoder.next(&key)) out.push_back(key);
  return out;
}

}  // namespace runtime
