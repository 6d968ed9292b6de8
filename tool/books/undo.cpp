// Taking back the newest changes of the books (data/undo.h): the books are opened as the program
// opens them, what the undo will do is listed, and it is asked for (a line "y" or "yes" on
// standard input; --yes for scripts) before anything is written. Each entry is taken back in
// turn; one that is refused (a record changed since by someone else, named) stops the undo there,
// with what was taken back before it left as done.
#include "data/undo.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/books.h"
#include "tool/books/books.h"
#include "tool/common/data_files.h"

namespace tool {
namespace {

// The answer on the input: true for "y" or "yes" (any case, blanks around).
bool agreed(std::FILE* in) {
  char line[64] = {};
  if (in == nullptr || std::fgets(line, sizeof line, in) == nullptr) return false;
  std::string answer;
  for (const char* c = line; *c != '\0'; ++c) {
    if (*c != ' ' && *c != '\n' && *c != '\r' && *c != '\t') answer += static_cast<char>(*c | 0x20);
  }
  return answer == "y" || answer == "yes";
}

}  // namespace

int undo_changes(int count, bool yes, Io io) {
  if (const std::string why = data::open_books(data::books_location()); !why.empty()) {
    std::fprintf(io.err, "expense-tool: undo: %s\n", why.c_str());
    return 1;
  }
  struct Closer {
    ~Closer() { close_books(); }
  } const closer;
  std::vector<data::BooksEntry> plan;
  if (const std::string why = data::entries_to_undo(count, &plan); !why.empty()) {
    std::fprintf(io.err, "expense-tool: undo: %s\n", why.c_str());
    return 1;
  }
  std::fprintf(io.out, "undo will\n");
  for (const data::BooksEntry& be : plan) {
    std::fprintf(io.out, "  %s\n", data::undo_words(be).c_str());
  }
  if (static_cast<int>(plan.size()) < count) {
    std::fprintf(io.out, "(%zu of the %d asked for: there is no more to take back)\n", plan.size(),
                 count);
  }
  if (!yes) {
    std::fputs("Take it back? [y/N] ", io.out);
    std::fflush(io.out);
    if (!agreed(io.in)) {
      std::fprintf(io.out, "nothing was taken back\n");
      return 1;
    }
  }
  size_t done = 0;
  for (const data::BooksEntry& be : plan) {
    data::LeftBehind left_behind;
    if (const std::string why = data::undo_entry(be, &left_behind); !why.empty()) {
      std::fprintf(io.err, "expense-tool: undo: cannot %s: %s; %s\n", data::undo_words(be).c_str(),
                   why.c_str(),
                   done == 0 ? "nothing was taken back"
                             : (std::to_string(done) + " taken back before it").c_str());
      return 1;
    }
    ++done;
    std::fprintf(io.out, "taken back: %s\n", data::entry_words(be).c_str());
    // The undo is done; what the books keep beside the transaction could not follow it.
    if (!left_behind.what.empty()) {
      std::fprintf(io.err, "expense-tool: undo: warning: %s\n", left_behind.words().c_str());
    }
  }
  return 0;
}

}  // namespace tool
