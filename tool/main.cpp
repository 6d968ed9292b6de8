// expense-tool: imports, exports, prints and checks the books of the expense system from the
// command line (tool/cli/cli.h).
#include <string>
#include <vector>

#include "runtime/core/program.h"
#include "runtime/storage/store.h"
#include "tool/cli/cli.h"

int main(int argc, char** argv) {
  runtime::set_program_name("expense-tool");  // a failure deep in the files names the tool
  // A connection to the server lost where the work may be done again is made once more at once
  // (a server that was restarted); a second loss fails the command.
  runtime::store::set_lost_connection_handler(
      [](const std::string&, int attempt) { return attempt == 0; });
  std::vector<std::string> args(argv + 1, argv + argc);
  return tool::run(args, tool::Io{stdout, stderr});
}
