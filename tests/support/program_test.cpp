// The procedure-test fixture.
#include "tests/support/program_test.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "model/cp437.h"
#include "runtime/core/program.h"
#include "runtime/core/style.h"
#include "runtime/print/print_job.h"
#include "runtime/screen/screen.h"
#include "tests/support/layer_state.h"

namespace testing_support {

// Wires the process-wide runtime to the fixture's fakes and moves the process into a directory of
// its own, then undoes both after the test. SetUp does this before it calls the virtual
// reset_program_state(), so a derived override already runs with the fakes installed. The readers
// look at whatever frame runtime::screen() returns at that moment.
void ProgramTest::SetUp() {
  char pattern[] = "/tmp/expense-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  ASSERT_NE(dir, nullptr);
  work_dir_ = dir;
  old_dir_ = std::filesystem::current_path().string();
  std::filesystem::current_path(work_dir_);
  runtime::install(runtime::Platform{&terminal_, &clock_, &printer_, &exit_});
  reset_program_state();
}

void ProgramTest::TearDown() {
  reset_layer_state();
  runtime::reset_screen_state();
  runtime::print_reset();
  runtime::set_style(runtime::Style::kLegacy);
  runtime::install(runtime::Platform{});
  // The process leaves the directory before it is removed. Both names are still empty when mkdtemp
  // failed and the assertion ended SetUp early.
  if (!old_dir_.empty()) std::filesystem::current_path(old_dir_);
  std::error_code ignored;
  if (!work_dir_.empty()) std::filesystem::remove_all(work_dir_, ignored);
}

void ProgramTest::reset_program_state() {
  reset_layer_state();
  runtime::reset_screen_state();
  runtime::print_reset();
  runtime::clear_procedures();
  runtime::set_style(runtime::Style::kLegacy);
}

std::string ProgramTest::row_text(int row, int col, int len) const {
  std::string out;
  const runtime::Frame& f = runtime::screen();
  // Positions past the last column are cut off, not padded: 10 cells asked for from kScreenCols -
  // 2 give 3 bytes.
  for (int c = col; c < col + len && c <= runtime::kScreenCols; ++c)
    out += static_cast<char>(f.cells[row - 1][c - 1].ch);
  return out;
}

std::string ProgramTest::row_utf8(int row, int col, int len) const {
  return model::to_utf8(row_text(row, col, len));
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
