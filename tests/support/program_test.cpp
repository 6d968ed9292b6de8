// The procedure-test fixture.
#include "tests/support/program_test.h"

#include "runtime/program.h"
#include "runtime/screen.h"
#include "screens/model/cp437.h"

namespace testing_support {

void ProgramTest::SetUp() {
  runtime::install(runtime::Platform{&terminal_, &clock_, &printer_, &exit_});
  reset_program_state();
}

void ProgramTest::TearDown() {
  runtime::reset_screen_state();
  runtime::install(runtime::Platform{});
}

void ProgramTest::reset_program_state() {
  runtime::reset_screen_state();
  runtime::clear_procedures();
}

std::string ProgramTest::row_text(int row, int col, int len) const {
  std::string out;
  const runtime::Frame& f = runtime::screen();
  for (int c = col; c < col + len && c <= runtime::kScreenCols; ++c)
    out += static_cast<char>(f.cells[row - 1][c - 1].ch);
  return out;
}

std::string ProgramTest::row_utf8(int row, int col, int len) const {
  return screens::to_utf8(row_text(row, col, len));
}

uint8_t ProgramTest::attr_at(int row, int col) const {
  return runtime::screen().cells[row - 1][col - 1].attr;
}

uint8_t ProgramTest::char_at(int row, int col) const {
  return runtime::screen().cells[row - 1][col - 1].ch;
}

bool ProgramTest::runs_out_of_keys(const std::function<void()>& work) {
  try {
    work();
  } catch (const ScriptEnded&) {
    return true;
  }
  return false;
}

}  // namespace testing_support
