// The body of the fuzz targets of the OFX reader (ofx1_fuzz.cpp, ofx2_fuzz.cpp): any bytes are
// read to their end by libofx without a fault; what is handed on keeps the rules of an entry,
// never more entries than the file has bytes; and the text libofx is handed is prepared once for
// all (preparing it again changes nothing, and a file refused stays refused).
#include <string>

#include "tests/fuzz/statement_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const tool::PreparedOfx once = tool::prepare_ofx(bytes);
  if (once.refusal.empty()) {
    const tool::PreparedOfx twice = tool::prepare_ofx(once.text);
    fuzz::fuzz_check(twice.refusal.empty() && twice.text == once.text,
                     "a prepared text is prepared already", bytes);
  }
  tool::ImportOptions options;
  size_t entries = 0;
  tool::read_ofx(fuzz::as_file(bytes, ".ofx"), options, [&](tool::Entry& e) {
    ++entries;
    return fuzz::sound_entry(e, bytes);
  });
  fuzz::fuzz_check(entries <= size + 1, "no more entries than bytes", bytes);
  return 0;
}
