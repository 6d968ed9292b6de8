// The fixture of every test that runs screens or procedures: installs the test terminal, clock,
// printer and exit, gives each test a fresh program state, and reads the screen back as text
// and attributes at 1-based positions. Each test runs in an empty working directory of its own,
// with the data files closed and every record buffer and working variable cleared. Fixtures of other parts extend it by overriding
// reset_program_state() (calling the base first). SetUp resets the screen state, so a fixture
// opens its windows in its own SetUp (after the base's), never in member initialisers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/fake_terminal.h"
#include "tests/support/fakes.h"

namespace testing_support {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Resets the state the runtime keeps between tests (windows, frame, alert list, procedure
  // table). Derived fixtures add their own state here.
  virtual void reset_program_state();

  // The CP437 bytes (or their UTF-8 form) of len cells of the current screen from (row, col).
  std::string row_text(int row, int col, int len) const;
  std::string row_utf8(int row, int col, int len) const;
  uint8_t attr_at(int row, int col) const;
  uint8_t char_at(int row, int col) const;
  // Runs work until the key script runs out; true if it did (false: work returned first).
  bool runs_out_of_keys(const std::function<void()>& work);

  // The fresh, empty working directory of this test: the data files and the printer file of a
  // test live there, and it is removed after the test.
  const std::string& work_dir() const { return work_dir_; }

  FakeTerminal terminal_;
  FakeClock clock_;
  FakePrinter printer_;
  TestExit exit_;

 private:
  std::string work_dir_;
  std::string old_dir_;
};

}  // namespace testing_support
