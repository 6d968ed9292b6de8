// Fuzz target of the rules file (tool/import/rules_file.cpp): any bytes are read without a
// fault; a file refused names each line it refuses, one a line; a file taken holds no more rules
// than lines, each rule's account and type whole numbers (whether they fit the books is the
// import's to say, entry by entry), and matching a payee (a few of the file's own bytes, and a
// few fixed ones) gives a rule of the file or none.
#include <string>
#include <vector>

#include "tests/fuzz/statement_fuzz.h"
#include "tool/import/internal/rules_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : bytes) lines += c == '\n' ? 1 : 0;
  tool::Rules rules;
  std::vector<std::string> errors;
  const bool loaded = rules.load(fuzz::as_file(bytes, ".rules"), &errors);
  if (!loaded) {
    fuzz::fuzz_check(!errors.empty(), "a refused file says why", bytes);
    for (const std::string& e : errors) {
      fuzz::fuzz_check(e.find('\n') == std::string::npos, "one line an error", bytes);
    }
    return 0;
  }
  fuzz::fuzz_check(rules.size() <= lines, "no more rules than lines", bytes);
  for (const std::string& payee : {bytes.substr(0, 48), std::string("OFFICE DEPOT #12"),
                                   std::string(""), std::string("Caf\xc3\xa9 Rouge")}) {
    if (const tool::Rule* rule = rules.match(payee)) {
      fuzz::fuzz_check(rule->line >= 1 && static_cast<size_t>(rule->line) <= lines,
                       "a rule of the file", bytes);
      fuzz::fuzz_check(rule->account >= 0 && rule->type >= 0,
                       "an account and a type are whole numbers", bytes);
    }
  }
  return 0;
}

namespace fuzz {

Target target() {
  return {"rules_fuzz",
          {"# payee                  account  type\n^OFFICE DEPOT|STAPLES      100      2\n"
           "AIRLINE                    200      2\n\ncaf.*rouge 200 2\n",
           "[a-z]+ 1 1\n(unclosed 1 1\n\\\\d 100\n"},
          {"\n",       " ",
           "\t",       "#",
           "^",        "$",
           ".*",       "|",
           "(",        ")",
           "[",        "]",
           "+",        "?",
           "{2}",      "\\",
           "100",      "2",
           "99999",    "1000000",
           "\xc3\xa9", std::string(1, '\0')}};
}

}  // namespace fuzz
