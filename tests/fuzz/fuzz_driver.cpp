// The fuzzing driver's main: expense_fuzz_NAME [--seconds S] [--inputs N] [--seed K]. Runs the
// target's seeds, then mutated inputs until the time or the count runs out (3 seconds by
// default), and says how many inputs it ran and how long it took.
#include "tests/fuzz/fuzz_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace fuzz {
namespace {

struct Options {
  double seconds = 3;
  int64_t inputs = 0;  // 0: no bound but the time
  uint64_t seed = 1;
};

bool read_options(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) {
      o->seconds = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--inputs") == 0) {
      o->inputs = std::atoll(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      o->seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

constexpr size_t kLongest = 4096;  // inputs grow no longer than this
constexpr size_t kCorpus = 512;    // inputs kept to mutate further

class Mutator {
 public:
  Mutator(uint64_t seed, const Target& target) : random_(seed), target_(target) {}

  std::string mutate(std::string input) {
    const int rounds = 1 + below(4);
    for (int r = 0; r < rounds; ++r) once(&input);
    if (input.size() > kLongest) input.resize(kLongest);
    return input;
  }
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }

 private:
  void once(std::string* s) {
    const size_t at = below(s->size() + 1);
    switch (below(7)) {
      case 0:  // a bit flipped
        if (!s->empty()) (*s)[at % s->size()] ^= static_cast<char>(1 << below(8));
        break;
      case 1:  // a random byte put in
        s->insert(at, 1, static_cast<char>(below(256)));
        break;
      case 2:  // bytes taken out
        s->erase(at, 1 + below(8));
        break;
      case 3:  // a piece repeated
        if (!s->empty()) s->insert(at, s->substr(below(s->size()), 1 + below(16)));
        break;
      case 4:  // a byte replaced
        if (!s->empty()) (*s)[at % s->size()] = static_cast<char>(below(256));
        break;
      default:  // a token put in
        if (!target_.tokens.empty()) s->insert(at, target_.tokens[below(target_.tokens.size())]);
        break;
    }
  }

  std::mt19937_64 random_;
  const Target& target_;
};

void run_one(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

void fuzz_check(bool holds, std::string_view rule, std::string_view input) {
  if (holds) return;
  std::fprintf(stderr, "%s: %.*s\ninput (%zu bytes):", target().name, static_cast<int>(rule.size()),
               rule.data(), input.size());
  for (unsigned char c : input) std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace fuzz

int main(int argc, char** argv) {
  fuzz::Options options;
  if (!fuzz::read_options(argc, argv, &options)) {
    std::fprintf(stderr, "usage: %s [--seconds S] [--inputs N] [--seed K]\n", argv[0]);
    return 2;
  }
  const fuzz::Target target = fuzz::target();
  fuzz::Mutator mutator(options.seed, target);
  std::vector<std::string> corpus = target.seeds;
  if (corpus.empty()) corpus.emplace_back();
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::duration<double>(options.seconds);
  int64_t runs = 0;
  for (const std::string& seed : target.seeds) {
    fuzz::run_one(seed);
    ++runs;
  }
  while ((options.inputs == 0 || runs < options.inputs) &&
         ((runs & 0xFF) != 0 || std::chrono::steady_clock::now() < until)) {
    std::string input = mutator.mutate(corpus[mutator.below(corpus.size())]);
    fuzz::run_one(input);
    ++runs;
    // Some inputs are kept to be mutated further, so that inputs grow away from the seeds.
    if (mutator.below(8) == 0) {
      if (corpus.size() < fuzz::kCorpus) {
        corpus.push_back(std::move(input));
      } else {
        corpus[target.seeds.size() + mutator.below(fuzz::kCorpus - target.seeds.size())] =
            std::move(input);
      }
    }
  }
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %lld inputs in %.1f s (seed %llu), no fault\n", target.name,
              static_cast<long long>(runs), took, static_cast<unsigned long long>(options.seed));
  return 0;
}
