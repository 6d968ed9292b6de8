// expense-tool: imports, exports, prints and checks the books of the expense system from the
// command line (tool/cli.h).
#include <string>
#include <vector>

#include "runtime/program.h"
#include "tool/cli.h"

int main(int argc, char** argv) {
  runtime::set_program_name("expense-tool");  // a failure deep in the files names the tool
  std::vector<std::string> args(argv + 1, argv + argc);
  return tool::run(args, tool::Io{stdout, stderr});
}
