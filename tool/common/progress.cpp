// The progress bar on standard error.
#include "tool/common/progress.h"

#include <unistd.h>

#include <cstdio>

namespace tool {

// Whether a bar is drawn is settled here once; update() draws only when the whole percent changes,
// and finish(), which the destructor also calls, clears shown_, so a second call does nothing.
Progress::Progress(std::string label, int64_t total)
    : label_(std::move(label)), total_(total), shown_(total >= kLongWork && ::isatty(2) == 1) {}

Progress::~Progress() { finish(); }

void Progress::update(int64_t done) {
  if (!shown_ || total_ <= 0) return;
  int percent = static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
  if (percent == percent_) return;
  percent_ = percent;
  constexpr int kWidth = 30;
  std::string bar(kWidth, '.');
  for (int i = 0; i < percent * kWidth / 100; ++i) bar[static_cast<size_t>(i)] = '#';
  std::fprintf(stderr, "\r%-12s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
  std::fflush(stderr);
}

void Progress::finish() {
  if (!shown_) return;
  // Sixty blanks cover the bar's 50 columns, with ten to spare for labels longer than 12.
  if (percent_ >= 0) std::fprintf(stderr, "\r%60s\r", "");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace tool
