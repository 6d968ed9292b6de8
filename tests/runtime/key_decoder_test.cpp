// The key decoder: byte sequences of the terminals we meet, and the codes they must give.
#include "runtime/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/keys.h"

namespace runtime {
namespace {

using V = std::vector<int>;

TEST(KeyDecoder, SequencesGiveTheirCodes) {
  struct {
    const char* bytes;
    V keys;
  } const kCases[] = {
      // Plain bytes.
      {"a", {'a'}},
      {"\r", {keys::kEnter}},
      {"\x7f", {keys::kBackspace}},
      {"\b", {keys::kBackspace}},
      {"\t", {keys::kTab}},
      {"\x13", {keys::kCtrlEnter}},  // Ctrl-S stands in for Ctrl-Enter
      {"\n", {keys::kCtrlEnter}},    // Ctrl-J too
      {"\x11", {keys::kCtrlEsc}},    // Ctrl-Q stands in for Ctrl-Esc
      {"\x03", {kNoKey}},            // Ctrl-C has no code
      {"\x1a", {keys::kCtrlZ}},      // Ctrl-Z: the present style's undo
      // Esc in its forms.
      {"\x1b", {keys::kEsc}},
      {"\x1b[27u", {keys::kEsc}},
      {"\x1b[27;2u", {keys::kShiftEsc}},
      {"\x1b\x1b", {keys::kEsc, keys::kEsc}},
      // Ctrl-Enter and Ctrl-Esc: CSI u and xterm's modified keys.
      {"\x1b[13;5u", {keys::kCtrlEnter}},
      {"\x1b[27;5;13~", {keys::kCtrlEnter}},
      {"\x1b[27;5u", {keys::kCtrlEsc}},
      {"\x1b[27;5;27~", {keys::kCtrlEsc}},
      {"\x1b[13;2u", {keys::kShiftEnter}},
      {"\x1b[127;5u", {keys::kCtrlBackspace}},
      {"\x1b[27;2;127~", {keys::kShiftBackspace}},
      // Tab and Space.
      {"\x1b[Z", {keys::kShiftTab}},
      {"\x1b[9;2u", {keys::kShiftTab}},
      {"\x1b[9;5u", {}},  // Ctrl-Tab: no code, dropped
      {"\x1b[32;5u", {keys::kCtrlSpace}},
      {"\x1b[27;2;32~", {keys::kShiftSpace}},
      // Cursor and editing keys, plain and Ctrl, in the forms of xterm, the Linux console, rxvt.
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
      {"\x1bOA\x1bOD", {keys::kUp, keys::kLeft}},
      {"\x1b[H\x1b[F", {keys::kHome, keys::kEnd}},
      {"\x1bOH\x1bOF", {keys::kHome, keys::kEnd}},
      {"\x1b[1~\x1b[4~", {keys::kHome, keys::kEnd}},
      {"\x1b[7~\x1b[8~", {keys::kHome, keys::kEnd}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {keys::kIns, keys::kDel, keys::kPgUp, keys::kPgDn}},
      {"\x1b[5;5~\x1b[6;5~", {keys::kCtrlPgUp, keys::kCtrlPgDn}},
      {"\x1b[1;5H\x1b[1;5F", {keys::kCtrlHome, keys::kCtrlEnd}},
      {"\x1b[1;5C\x1b[1;5D", {keys::kCtrlRight, keys::kCtrlLeft}},
      {"\x1b[7^\x1b[8^\x1bOd", {keys::kCtrlHome, keys::kCtrlEnd, keys::kCtrlLeft}},
      {"\x1b[1;2A\x1b[1;2H", {keys::kUp, keys::kHome}},  // Shift changes nothing
      {"\x1b[1;5A", {}},                                 // Ctrl-Up: no code
      {"\x1b[1;3H", {}},                                 // Alt-Home: no code
      // Function keys.
      {"\x1bOP\x1bOS", {keys::f_key(1), keys::f_key(4)}},
      {"\x1b[11~\x1b[13~\x1b[15~\x1b[21~\x1b[24~",
       {keys::f_key(1), keys::f_key(3), keys::f_key(5), keys::f_key(10), keys::f_key(12)}},
      {"\x1b[[A\x1b[[E", {keys::f_key(1), keys::f_key(5)}},  // Linux console
      {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R",
       {keys::shift_f_key(1), keys::ctrl_f_key(2), keys::alt_f_key(3)}},
      {"\x1b[24;2~\x1b[24;5~\x1b[15;3~",
       {keys::shift_f_key(12), keys::ctrl_f_key(12), keys::alt_f_key(5)}},
      {"\x1b[15;7~\x1b[15;6~", {keys::alt_f_key(5), keys::ctrl_f_key(5)}},  // Alt > Ctrl > Shift
      {"\x1b[25~\x1b[34~", {keys::shift_f_key(3), keys::shift_f_key(10)}},
      {"\x1bO2P", {keys::shift_f_key(1)}},
      // Ctrl-letters in the extended forms give what the control byte gives.
      {"\x1b[115;5u\x1b[27;5;113~", {keys::kCtrlEnter, keys::kCtrlEsc}},
      {"\x1b[106;5u\x1b[109;5u\x1b[104;5u", {keys::kCtrlEnter, keys::kEnter, keys::kBackspace}},
      {"\x1b[99;5u\x1b[27;6;65~", {kNoKey, kNoKey}},
      {"\x1b[122;5u\x1b[27;5;122~", {keys::kCtrlZ, keys::kCtrlZ}},
      {"\x1b[97;3u", {}},                       // Alt-a: no code
      {"\x1b[27;2;65~\x1b[64;2u", {'A', '@'}},  // Shift alone: the character
      // The keypad: Enter is Enter; the other keys are what they show.
      {"\x1bOM", {keys::kEnter}},
      {"\x1b[57414u\x1b[57414;5u", {keys::kEnter, keys::kCtrlEnter}},
      {"\x1bOj\x1bOk\x1bOm\x1bOp\x1bOy", {'*', '+', '-', '0', '9'}},
      {"\x1b[57411u\x1b[57404u\x1b[57417;5u", {'*', '5', keys::kCtrlLeft}},
      // Lock bits are ignored: Num Lock changes nothing.
      {"\x1b[57414;129u\x1b[13;133u", {keys::kEnter, keys::kCtrlEnter}},
      {"\x1b[1;129A\x1b[3;65~\x1b[27;133;13~", {keys::kUp, keys::kDel, keys::kCtrlEnter}},
      // Unknown sequences vanish whole and take nothing after them with them.
      {"\x1b[200~x", {'x'}},
      {"\x1b[?1;2cx", {'x'}},
      {"\x1bOzx", {'x'}},
      {"\x1b[99;1:3uy", {'y'}},
      // A lone ESC before other input: Esc, then the bytes as typed.
      {"\x1bx", {keys::kEsc, 'x'}},
      {"\x1b[", {keys::kEsc, '['}},
      {"\x1b[1;5", {}},  // cut off
      // Characters: UTF-8 into CP437.
      {"\xc3\xa9", {0x82}},                // é
      {"\xe2\x95\x94", {0xC9}},            // ╔
      {"\xc2\xa3\xc3\x9f", {0x9C, 0xE1}},  // £ ß
      // A character CP437 lacks comes as such, so that a field can say so (legacy: no key).
      {"\xe2\x82\xac", {keys::lacked_key(0x20AC)}},  // €
      {"\xc3\x94x", {keys::lacked_key(0xD4), 'x'}},  // Ô: only ô is in CP437
      {"\xe2\x98\xba", {kNoKey}},                    // ☺ : CP437 code 1, not a typed character
      {"\xc3", {kNoKey}},                            // cut off
      {"\xc3x", {kNoKey, 'x'}},                      // broken: the next byte is decoded afresh
      {"\x80\xff", {kNoKey, kNoKey}},
      {"\xe0\x80\x80", {kNoKey, kNoKey, kNoKey}},  // overlong
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(decode_keys(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, NulIsCtrlSpace) {
  EXPECT_EQ(decode_keys(std::string_view("\0", 1)), V{keys::kCtrlSpace});
}

TEST(KeyDecoder, Latin1WhereTheTerminalIsNotUtf8) {
  EXPECT_EQ(decode_keys("\xe9\xa3", false), (V{0x82, 0x9C}));  // é £
  EXPECT_EQ(decode_keys("\x85", false), V{kNoKey});
  EXPECT_EQ(decode_keys("\xd4", false), V{keys::lacked_key(0xD4)});  // Ô
}

// Bytes arrive one at a time; a complete sequence gives its key at once, a lone ESC only when the
// input pauses.
TEST(KeyDecoder, KeysArriveWithoutWaitingForAPauseUnlessTheyCouldGoOn) {
  KeyDecoder d;
  int key = 0;
  for (char b : std::string("\x1b[13;5")) {
    d.feed(static_cast<unsigned char>(b));
    EXPECT_FALSE(d.next(&key));
    EXPECT_TRUE(d.waiting());
  }
  d.feed('u');
  ASSERT_TRUE(d.next(&key));
  EXPECT_EQ(key, keys::kCtrlEnter);
  EXPECT_FALSE(d.waiting());

  d.feed(0x1B);
  EXPECT_FALSE(d.next(&key));
  EXPECT_TRUE(d.waiting());
  d.pause();
  ASSERT_TRUE(d.next(&key));
  EXPECT_EQ(key, keys::kEsc);
  EXPECT_FALSE(d.waiting());

  d.feed(0xC3);  // half a character waits too
  EXPECT_FALSE(d.next(&key));
  d.feed(0xA9);
  ASSERT_TRUE(d.next(&key));
  EXPECT_EQ(key, 0x82);
}

TEST(KeyDecoder, TerminalSequencesAddButNeverOverride) {
  KeyDecoder d;
  EXPECT_TRUE(d.add_sequence("\x1b[99~", keys::kHome));
  EXPECT_FALSE(d.add_sequence("\x1b[A", keys::kDown));  // built-in forms win
  EXPECT_FALSE(d.add_sequence("\x7f", keys::kDel));     // plain bytes keep their rules
  int key = 0;
  for (char b : std::string("\x1b[99~\x1b[A")) d.feed(static_cast<unsigned char>(b));
  ASSERT_TRUE(d.next(&key));
  EXPECT_EQ(key, keys::kHome);
  ASSERT_TRUE(d.next(&key));
  EXPECT_EQ(key, keys::kUp);
}

}  // namespace
}  // namespace runtime
