// What every command of expense-tool shares: the streams it writes to and reads from, and the
// tables of the books. Each command works on the data files where the command line placed them
// (data::place_books: the directory --dir names, else the working directory), answers its exit
// status (0 done, 1 the work was refused or failed, the reasons written to err, one line each)
// and writes what it has to say to out. The commands themselves are declared by their families:
// tool/import/import.h, tool/export/export.h, tool/chart/chart.h, tool/books/books.h, and the
// command line that runs them in tool/cli/cli.h.
#pragma once

#include <cstdio>

namespace tool {

struct Io {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::FILE* in = stdin;  // what an import of "-" reads
};

enum class Table { kAccounts, kTypes, kTransactions };

}  // namespace tool
