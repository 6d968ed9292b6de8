// Procedure table, end-of-program work and the platform of the run.
#include "runtime/core/program.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "runtime/core/platform.h"

namespace runtime {
namespace {

std::map<std::string, Procedure, std::less<>>& table() {
  static std::map<std::string, Procedure, std::less<>> t;
  return t;
}

std::vector<std::function<void()>>& end_work() {
  static std::vector<std::function<void()>> w;
  return w;
}

std::string& the_program_name() {
  static auto* name = new std::string;  // never destroyed: a message may come from a destructor
  return *name;
}

Platform& the_platform() {
  static Platform p;
  return p;
}

// The exit of a real run, used until a test or main() installs another.
class ProcessExit : public Exit {
 public:
  [[noreturn]] void exit(int status, const std::string&) override { std::exit(status); }
};

}  // namespace

Platform& platform() {
  Platform& p = the_platform();
  if (p.exit == nullptr) {
    static ProcessExit process_exit;
    p.exit = &process_exit;
  }
  return p;
}

void install(const Platform& p) { the_platform() = p; }

void register_procedure(std::string_view name, Procedure procedure) {
  table()[std::string(name)] = procedure;
}

bool has_procedure(std::string_view name) { return table().find(name) != table().end(); }

void call(std::string_view name) {
  auto it = table().find(name);
  if (it != table().end() && it->second != nullptr) it->second();
}

void clear_procedures() { table().clear(); }

void set_program_name(std::string_view name) { the_program_name() = std::string(name); }

const std::string& program_name() { return the_program_name(); }

void at_end(std::function<void()> work) { end_work().push_back(std::move(work)); }

namespace {
void (*g_wait_work)() = nullptr;
}  // namespace

void set_wait_work(void (*work)()) { g_wait_work = work; }

void run_wait_work() {
  if (g_wait_work != nullptr) g_wait_work();
}

void run_end_work() {
  auto work = std::move(end_work());
  end_work().clear();
  for (auto it = work.rbegin(); it != work.rend(); ++it) (*it)();
}

void end_program(int status, const std::string& message) {
  run_end_work();
  Platform& p = platform();
  if (p.terminal != nullptr) p.terminal->restore();
  if (!message.empty()) {
    const std::string& name = the_program_name();
    std::fprintf(stderr, "%s%s%s\n", name.c_str(), name.empty() ? "" : ": ", message.c_str());
  }
  p.exit->exit(status, message);
  std::abort();  // not reached: an Exit never returns (the compiler cannot see it through the call)
}

}  // namespace runtime
