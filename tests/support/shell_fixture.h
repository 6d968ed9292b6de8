// The fixture of the shell's procedure tests: a fresh program state with the procedure table
// filled, stand-ins for the procedures that menus call (each records its call), and a look at
// the screen that names the window on top and its highlighted item ("MAIN Reports Menu"), so
// that a walk through the menus reads as a list of what the user saw.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/core/program.h"
#include "tests/support/program_test.h"

namespace shell_test {

// A procedure name usable as a template argument, so that each stand-in is its own function.
template <size_t N>
struct Name {
  constexpr Name(const char (&s)[N]) {  // NOLINT: implicit from a literal
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  char text[N];
};

// What the stand-ins and the looks have recorded, in order.
std::vector<std::string>& events();

// A stand-in procedure: records "call NAME" and returns.
template <Name name>
void stand_in() {
  events().push_back(std::string("call ") + name.text);
}

class ShellTest : public testing_support::ProgramTest {
 protected:
  void reset_program_state() override;

  // Enters a stand-in under each of these names (after the real procedures, so it wins).
  void stand_in_for(const std::vector<std::string>& names);

  // The window on top and its highlighted item: "TITLE ENTER", "MAIN Quit", "FILE -" (no item
  // highlighted), "REPORT Detailed Expense Report"; "CLEAR" for the cleared screen with no
  // window; "?" for a screen the look does not know.
  std::string where() const;

  // Plays keys; a "?" step records where() in events() when the script reaches it. Runs the
  // procedure and answers true when it returned before the keys ran out.
  bool play(const char* procedure, const std::vector<std::string>& keys);
};

}  // namespace shell_test
