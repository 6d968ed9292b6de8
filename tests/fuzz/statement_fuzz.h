// What the fuzz targets of the statement readers share: each reads a file by its path, so every
// input is written to a file of the process's own in the temporary directory first; and the
// rules every entry a reader hands on must keep, whatever the bytes were.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/fuzz/fuzz_driver.h"
#include "tool/import/internal/entries.h"
#include "tool/import/internal/statement_readers.h"

namespace fuzz {

// The input as the file at the path this returns (the same path for every input of the process).
inline const std::string& as_file(const std::string& bytes, const char* suffix) {
  static const std::string path =
      std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
      "/vnx-fuzz-" + std::to_string(::getpid()) + suffix;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// The rules of an entry handed on: where it is in the file is named, a payee is UTF-8 text, an
// entry that stops the reading says why, and a date or amount is one the books can hold or none.
inline bool sound_entry(const tool::Entry& e, const std::string& input) {
  fuzz_check(!e.where.empty() || !e.stop.empty(), "an entry names where it is", input);
  fuzz_check(tool::valid_utf8(e.payee), "a payee is UTF-8 text", input);
  if (e.day) fuzz_check(*e.day >= 0, "a date is a day number or none", input);
  if (e.cents) {
    fuzz_check(*e.cents > -(int64_t{1} << 53) && *e.cents < (int64_t{1} << 53),
               "an amount is a sum of cents", input);
  }
  return true;
}

}  // namespace fuzz
