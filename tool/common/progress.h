// The progress bar of long work, drawn on standard error when it is a terminal (never into a
// file or a pipe): "import   [##########..........]  50%", redrawn at each whole percent and
// wiped when the work is done.
#pragma once

#include <cstdint>
#include <string>

namespace tool {

class Progress {
 public:
  // Shown only when standard error is a terminal and the work has at least kLongWork steps.
  static constexpr int64_t kLongWork = 20000;
  Progress(std::string label, int64_t total);
  ~Progress();  // wipes the bar

  // done of total steps are finished.
  void update(int64_t done);
  void finish();
  bool shown() const { return shown_; }

 private:
  std::string label_;
  int64_t total_;
  bool shown_;
  int percent_ = -1;
};

}  // namespace tool
