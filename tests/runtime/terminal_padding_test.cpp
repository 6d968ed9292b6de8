// Terminfo strings written straight to the terminal: their delays are removed, everything else
// is kept byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "runtime/terminal/curses_terminal.h"

namespace runtime {
namespace {

TEST(TerminalPadding, DelaysGoTheRestStays) {
  struct {
    const char* capability;
    const char* written;
  } const kCases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},  // vt100's clear
      {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},       // vt100's sgr0
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"$<2.5*>a$<10/>b$<3*/>c$<.5>", "abc"},  // tenths, per line, mandatory: all delays
      {"a$<5>$<5>b", "ab"},
      {"\x1b[?1049l", "\x1b[?1049l"},  // nothing to remove
      {"", ""},
      // A "$<" that starts no delay is text of its own.
      {"$<", "$<"},
      {"$<>", "$<>"},
      {"$<5", "$<5"},
      {"$<x5>", "$<x5>"},
      {"$<5x>", "$<5x>"},
      {"$<.>", "$<.>"},
      {"$$<5>", "$"},
      {"$<$<5>>", "$<>"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(without_padding(c.capability), c.written) << c.capability;
  }
}

}  // namespace
}  // namespace runtime
