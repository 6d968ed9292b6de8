// A helper for end-to-end tests: runs a program in a detached tmux session of 80x25 on a private
// server (its own socket in a scratch directory, tmux -S, so tests never meet), sends it keys by
// tmux name or as raw bytes, reads the screen back (plain, or cell by cell with colours parsed from
// capture-pane -e), waits for text to appear, and reads the program's exit status once it has
// ended.
//
// The private server sends extended keys (extended-keys on), so Ctrl-Enter and Ctrl-Esc reach a
// program that asks for modified keys; the status line is off, so the pane is the whole window.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// One cell of a captured pane: its character (UTF-8) and its look.
struct StyledCell {
  std::string ch = " ";
  int fg = -1;  // colour number 0 ... 255, -1 the terminal's default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

class TmuxHarness {
 public:
  struct StartOptions {
    int cols = 80;
    int rows = 25;
    // NAME=VALUE for the program; NO_COLOR is not passed on from the caller, and
    // XDG_CONFIG_HOME is the scratch directory's .config unless given here.
    std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
    std::string term;  // TERM inside tmux; empty: tmux-256color where known, else screen
  };

  // True when tmux can be run.
  static bool available();
  // "tmux 3.3a", or "" when tmux cannot be run.
  static std::string version();

  TmuxHarness();
  // Kills the private server and removes the scratch directory.
  ~TmuxHarness();
  TmuxHarness(const TmuxHarness&) = delete;
  TmuxHarness& operator=(const TmuxHarness&) = delete;

  // Starts argv in a new session, in the scratch directory. False when tmux fails.
  bool start(const std::vector<std::string>& argv);
  bool start(const std::vector<std::string>& argv, const StartOptions& options);

  // Sends keys by their tmux names ("C-Enter", "Escape", "F1", "a"), one key per entry.
  bool send_keys(const std::vector<std::string>& keys);
  // Sends text literally (send-keys -l).
  bool send_text(const std::string& text);
  // Sends raw bytes to the program, as a terminal would (send-keys -H).
  bool send_bytes(std::string_view bytes);

  // The pane as text, one line per row (capture-pane -p); with escapes, SGR sequences kept (-e).
  std::string capture(bool escapes = false) const;
  // The pane cell by cell: rows of cells, colours parsed from capture-pane -e.
  std::vector<std::vector<StyledCell>> capture_cells() const;
  // Polls the pane until it shows `text`, at most `timeout`. True when it appeared.
  bool wait_for(const std::string& text,
                std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Waits until the program has ended and returns its exit status; nothing after `timeout`.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  // A tmux format of the pane ("#{alternate_on}", "#{cursor_flag}", "#{pane_height}").
  std::string display(const std::string& format) const;
  // Polls the format until it reads `value` (tmux reads the program's output a little after it
  // was written). True when it did within `timeout`.
  bool wait_display(const std::string& format, const std::string& value,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  bool resize(int cols, int rows);
  // The process id of the program (not of the shell that records its status); -1 if none.
  int program_pid() const;
  const std::string& scratch_dir() const { return dir_; }

 private:
  // Runs tmux on the private server with args; its standard output into *out. Answers the exit
  // status (-1 when tmux could not be run).
  int tmux(const std::vector<std::string>& args, std::string* out = nullptr) const;

  std::string socket_;
  std::string dir_;
  std::string config_;
  std::string status_file_;
  bool started_ = false;
};

// Quotes a word for /bin/sh.
std::string shell_quote(const std::string& word);

}  // namespace e2e
