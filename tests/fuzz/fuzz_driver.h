// A small fuzzing driver without a fuzzing engine: the inputs of a target are its seeds mutated
// at random (bits flipped, bytes put in, taken out, repeated, the target's own tokens spliced
// in), by a pseudo-random generator with a fixed seed, for a bounded time or number of inputs.
// A fault ends the run: a sanitizer's report, or a broken rule of the target (fuzz_check). The
// same seed gives the same inputs in the same order, so a fault found is found again.
//
// A target defines LLVMFuzzerTestOneInput (the entry point fuzzing engines call, so the same
// target can be linked with one) and describes its seeds and tokens to the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

struct Target {
  const char* name;
  std::vector<std::string> seeds;   // inputs to start from
  std::vector<std::string> tokens;  // byte strings the inputs are made of
};

// The target's description, defined by each target.
Target target();

// Ends the run with a message naming the rule when it does not hold.
void fuzz_check(bool holds, std::string_view rule, std::string_view input);

}  // namespace fuzz
