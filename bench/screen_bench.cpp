// Speed of the screen runtime: opening and closing a full-screen window with a framed layout
// and a menu, and the keys of the field editor and the menu field.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/keys.h"
#include "model/variable.h"
#include "runtime/core/platform.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"

namespace {

using namespace model;

// A terminal that plays the same keys over and over and throws nothing away but the frame.
class LoopTerminal : public runtime::Terminal {
 public:
  explicit LoopTerminal(std::vector<int> keys) : keys_(std::move(keys)) {}
  void present(const runtime::Frame& frame) override {
    benchmark::DoNotOptimize(frame.cells[0][0]);
  }
  int read_key() override {
    int k = keys_[next_];
    next_ = (next_ + 1) % keys_.size();
    return k;
  }
  void beep(int, int) override {}

 private:
  std::vector<int> keys_;
  size_t next_ = 0;
};

ScreenDef main_menu_like() {
  ScreenDef def{25, 80, 1, 1, 0x1B, {}};
  auto& e = def.elements;
  for (int i = 0; i < 20; ++i) e.push_back(colour_area(2 + i, 3 + i, 1, 30, 0x31));
  e.push_back(text(1, 1, "╔" + repeat(78, "═") + "╗"));
  e.push_back(repeat_group(2, 1, 23));
  e.push_back(text(2, 1, "║" + repeat(78, "·") + "║").repeated_by(static_cast<int>(e.size())));
  e.push_back(text(25, 1, "╚" + repeat(78, "═") + "╝"));
  e.push_back(place_holder(2, 79));
  e.push_back(menu_field(2, 79, 5));
  for (int i = 0; i < 5; ++i) e.push_back(menu_item(11 + 2 * i, 35, "Menu choice"));
  return def;
}

void BM_OpenAndCloseFullScreenWindow(benchmark::State& state) {
  runtime::reset_screen_state();
  const ScreenDef def = main_menu_like();
  for (auto _ : state) {
    runtime::open_window(def);
    runtime::close_window();
  }
}
BENCHMARK(BM_OpenAndCloseFullScreenWindow);

void BM_EditorKeys(benchmark::State& state) {
  runtime::reset_screen_state();
  int64_t value = 0;
  NumberVariable v(&value, 2);
  const ScreenDef def{3, 20, 1, 1, 0x1B, {entry(1, 1, amount_picture(), &v)}};
  // Eight keys per accept: "1,234.5" and Enter.
  LoopTerminal terminal({'1', ',', '2', '3', '4', '.', '5', keys::kEnter});
  runtime::install({&terminal, nullptr, nullptr, nullptr});
  runtime::Window w(def);
  for (auto _ : state) runtime::accept();
  state.SetItemsProcessed(state.iterations() * 8);
  runtime::reset_screen_state();
  runtime::install({});
}
BENCHMARK(BM_EditorKeys);

void BM_MenuKeys(benchmark::State& state) {
  runtime::reset_screen_state();
  const ScreenDef def = main_menu_like();
  LoopTerminal terminal({keys::kDown, keys::kDown, 'm', keys::kUp, keys::kEnter});
  runtime::install({&terminal, nullptr, nullptr, nullptr});
  runtime::Window w(def);
  runtime::accept();  // the place-holder
  for (auto _ : state) runtime::accept();
  state.SetItemsProcessed(state.iterations() * 5);
  runtime::reset_screen_state();
  runtime::install({});
}
BENCHMARK(BM_MenuKeys);

}  // namespace
