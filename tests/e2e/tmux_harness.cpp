// The tmux harness: a private tmux server per harness, driven through the tmux command line.
#include "tests/e2e/tmux_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Drives a program inside a tmux server of its own and reads back what it shows. Nearly everything
// goes through run(), which spawns a command and collects its output; the member tmux() adds the
// socket and config paths, so each call reaches the same server. start() must come first: it
// writes the config, opens the session and leaves a shell that records the program's exit status
// in a file. The sending methods then feed the pane, while the waiting methods poll the pane, a
// tmux format or that status file until a deadline. The destructor ends the server and removes the
// scratch directory.
extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs argv (looked up on PATH); its standard output into *out, standard error dropped.
// Answers the exit status, -1 when it could not be run.
int run(const std::vector<std::string>& argv, std::string* out) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the dup2 below gives it the write end
  // again as descriptor 1, without the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // Read to end of file before waitpid: a child with more output than the pipe holds would
  // otherwise block in its write and never exit. End of file comes only when no write end is open,
  // which is why the parent has closed its own copy first.
  for (ssize_t n; rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  if (rc != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out != nullptr) *out = std::move(text);
  // A child ended by a signal gives -1 too, the same answer as one that could not be spawned.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// When infocmp itself cannot be run the result is -1, so the name counts as unknown and start()
// falls back to "screen".
bool terminfo_known(const std::string& name) { return run({"infocmp", name}, nullptr) == 0; }

// Applies the parameters of one SGR sequence to the style.
void apply_sgr(const std::string& params, StyledCell* s) {
  std::vector<int> p;
  std::stringstream in(params);
  for (std::string part; std::getline(in, part, ';');)
    p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
  // An empty sequence, ESC [ m, means a reset, the same as parameter 0.
  if (p.empty()) p.push_back(0);
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      *s = StyledCell{};
    } else if (v == 1) {
      s->bold = true;
    } else if (v == 22) {
      s->bold = false;
    } else if (v == 7) {
      s->reverse = true;
    } else if (v == 27) {
      s->reverse = false;
    } else if (v == 5) {
      s->blink = true;
    } else if (v == 25) {
      s->blink = false;
    } else if (v >= 30 && v <= 37) {
      s->fg = v - 30;
    } else if (v >= 90 && v <= 97) {
      // The bright colours follow the eight plain ones: 93 becomes 11.
      s->fg = v - 90 + 8;
    } else if (v == 39) {
      s->fg = -1;
    } else if (v >= 40 && v <= 47) {
      s->bg = v - 40;
    } else if (v >= 100 && v <= 107) {
      s->bg = v - 100 + 8;
    } else if (v == 49) {
      s->bg = -1;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? s->fg : s->bg) = p[i + 2];
      // Steps over the 5 and the colour number. In "1;38;5;208" the foreground becomes 208;
      // without the skip the 5 would be read again as blink.
      i += 2;
    }
  }
}

// The characters of the VT100 line-drawing set, which tmux shows between shift out and shift in.
std::string vt100_line_drawing(char c) {
  switch (c) {
    case 'j':
      return "┘";
    case 'k':
      return "┐";
    case 'l':
      return "┌";
    case 'm':
      return "└";
    case 'n':
      return "┼";
    case 'q':
      return "─";
    case 't':
      return "├";
    case 'u':
      return "┤";
    case 'v':
      return "┴";
    case 'w':
      return "┬";
    case 'x':
      return "│";
    case 'a':
      return "▒";
    case '0':
      return "█";
    case '~':
      return "·";
    case 'f':
      return "°";
    case 'g':
      return "±";
    case '}':
      return "£";
    default:
      return std::string(1, c);
  }
}

}  // namespace

// Inside single quotes sh takes every character literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// word becomes '' and so still counts as an argument.
std::string shell_quote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

bool TmuxHarness::available() { return !version().empty(); }

std::string TmuxHarness::version() {
  std::string out;
  if (run({"tmux", "-V"}, &out) != 0) return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TmuxHarness::TmuxHarness() {
  // mkdtemp writes the final name into this array, so it must be writable. If it fails, dir_ stays
  // empty: start() then refuses to run and the destructor removes nothing.
  char pattern[] = "/tmp/vnx-e2e.XXXXXX";
  if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
  // The server's socket lives in the scratch directory: private to this harness, and gone with it.
  socket_ = dir_ + "/tmux.sock";
  config_ = dir_ + "/tmux.conf";
  status_file_ = dir_ + "/exit-status";
}

TmuxHarness::~TmuxHarness() {
  // The server must be stopped before the directory goes, since its socket in there is the way to
  // reach it.
  if (started_) tmux({"kill-server"});
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

int TmuxHarness::tmux(const std::vector<std::string>& args, std::string* out) const {
  // tmux reads the -f file only when a server starts, so the config must be written before the
  // first command that starts one.
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_, "-f", config_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, out);
}

bool TmuxHarness::start(const std::vector<std::string>& argv) {
  return start(argv, StartOptions{});
}

bool TmuxHarness::start(const std::vector<std::string>& argv, const StartOptions& options) {
  // A harness starts once: started_ is set even after a failed attempt, so a second call answers
  // false.
  if (dir_.empty() || started_ || argv.empty()) return false;
  std::string term = options.term;
  if (term.empty()) term = terminfo_known("tmux-256color") ? "tmux-256color" : "screen";
  {
    // The inner block closes the stream, which flushes the file before tmux reads it.
    std::ofstream conf(config_);
    conf << "set -s extended-keys on\n"
         << "set -s escape-time 0\n"
         << "set -g default-terminal " << term << "\n"
         << "set -g status off\n"
         << "setw -g remain-on-exit on\n";  // should the shell end all the same
  }
  // NO_COLOR of the caller's environment would take the colours the tests look for, and the
  // caller's own settings file (its style) the screens: the program gets a settings folder of
  // its own in the scratch directory, unless the test gives one.
  std::string command = "cd " + shell_quote(dir_) + " && env -u NO_COLOR XDG_CONFIG_HOME=" +
                        shell_quote(dir_ + "/.config");
  // env takes the last assignment of a name, so an XDG_CONFIG_HOME in options.env overrides the
  // one above. The assignments must precede argv, because env runs the first word without an
  // equals sign as the program.
  for (const std::string& word : options.env) (command += ' ') += shell_quote(word);
  for (const std::string& word : argv) (command += ' ') += shell_quote(word);
  // The shell stays after the program (until the server is killed), so the pane shows what the
  // program left behind rather than tmux's notice of a dead pane.
  command += "; echo $? > " + shell_quote(status_file_) + "; exec sleep 3600";
  const int rc = tmux({"new-session", "-d", "-x", std::to_string(options.cols), "-y",
                       std::to_string(options.rows), "/bin/sh", "-c", command});
  started_ = true;  // a server may run even when the command failed
  return rc == 0;
}

bool TmuxHarness::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  return tmux(args) == 0;
}

bool TmuxHarness::send_text(const std::string& text) {
  // With -l a text such as "Enter" is typed letter by letter instead of being looked up as a key
  // name.
  return tmux({"send-keys", "-l", text}) == 0;
}

bool TmuxHarness::send_bytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-H"};
  char hex[3];
  for (char b : bytes) {
    // The cast matters where char is signed: byte 0xE9 would widen to ffffffe9 and be cut to "ff".
    // With it, 0x1A gives "1a", two digits plus the terminator in hex.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(b));
    args.push_back(hex);
  }
  return tmux(args) == 0;
}

std::string TmuxHarness::capture(bool escapes) const {
  std::string out;
  std::vector<std::string> args = {"capture-pane", "-p"};
  if (escapes) args.push_back("-e");
  tmux(args, &out);
  return out;
}

std::vector<std::vector<StyledCell>> TmuxHarness::capture_cells() const {
  const std::string text = capture(true);
  // Each newline opens a further row, so text that ends in a newline leaves an empty last row. The
  // style is not reset between rows; it changes only through SGR sequences.
  std::vector<std::vector<StyledCell>> rows(1);
  StyledCell style;
  bool line_drawing = false;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      // Scans to the final byte of the sequence, 0x40 to 0x7E. Only 'm' touches the style; others
      // are skipped, and an unterminated one ends the loop.
      size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
      if (end < text.size() && text[end] == 'm') apply_sgr(text.substr(i + 2, end - i - 2), &style);
      i = end + 1;
    } else if (b == 0x1B) {
      i += 2;  // a charset switch and the like
    } else if (b == '\n') {
      rows.emplace_back();
      ++i;
    } else if (b < 0x20) {
      if (b == 0x0E) line_drawing = true;  // shift out
      if (b == 0x0F) line_drawing = false;
      ++i;
    } else {
      // The lead byte gives the UTF-8 length: 0xE2 means three bytes. A cell is therefore one
      // character, and a double-width one fills a single cell, so the index in a row is not always
      // the screen column.
      size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      StyledCell cell = style;
      cell.ch = line_drawing && length == 1 ? vt100_line_drawing(text[i]) : text.substr(i, length);
      rows.back().push_back(cell);
      i += length;
    }
  }
  return rows;
}

bool TmuxHarness::wait_for(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  // One last look, for text that appeared during the final sleep.
  return capture().find(text) != std::string::npos;
}

std::optional<int> TmuxHarness::wait_exit(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::ifstream in(status_file_);
    int status = -1;
    // Extraction fails while the file is missing or still empty, as it is between the shell
    // creating it and echo writing to it; the next round opens it afresh.
    if (in >> status) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

bool TmuxHarness::wait_display(const std::string& format, const std::string& value,
                               std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The whole value must match, unlike the substring search of wait_for(). The comparison comes
  // before the deadline check, so even a zero timeout looks once.
  while (display(format) != value) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string TmuxHarness::display(const std::string& format) const {
  std::string out;
  tmux({"display-message", "-p", format}, &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxHarness::resize(int cols, int rows) {
  return tmux({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)}) == 0;
}

int TmuxHarness::program_pid() const {
  // This is the /bin/sh from start(). Once the program has ended, exec turns that process into
  // sleep, which has no child, and the answer is -1.
  const std::string shell = display("#{pane_pid}");
  if (shell.empty()) return -1;
  // The program is the shell's child: the one process whose parent is the shell.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may vanish during the scan; its stat can then not be read and it is passed over.
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last one. In "412 (a) b) S 400" the rest starts at S, and 400 is
    // the parent.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    if (std::to_string(ppid) == shell) return std::atoi(name.c_str());
  }
  return -1;
}

}  // namespace e2e
