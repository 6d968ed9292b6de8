// Fuzz target of the rules file in either form (tool/import/internal/statement_rules.h): any
// bytes are read without a fault; a file refused names each line it refuses, one a line; rules
// taken decide for any entry (a payee of a few of the file's own bytes, and a few fixed ones,
// with an amount and without) without a fault, an account, a type and a reference they give
// whole numbers (whether they fit the books is the import's to say, entry by entry).
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/statement_fuzz.h"
#include "tool/import/internal/statement_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tool::StatementRules rules;
  std::vector<std::string> errors;
  if (!rules.load(fuzz::as_file(bytes, ".rules"), &errors)) {
    fuzz::fuzz_check(!errors.empty(), "a refused file says why", bytes);
    for (const std::string& e : errors) {
      fuzz::fuzz_check(e.find('\n') == std::string::npos, "one line an error", bytes);
    }
    return 0;
  }
  const tool::EntryFields fields = {{"memo", "pens"}, {"type", "DD"}, {"cheque", "117"}};
  for (const std::string& payee : {bytes.substr(0, 48), std::string("OFFICE DEPOT #12"),
                                   std::string(""), std::string("Caf\xc3\xa9 Rouge")}) {
    for (const std::optional<int64_t> cents :
         {std::optional<int64_t>{1238}, std::optional<int64_t>{}}) {
      const tool::RuleDecision d = rules.decide(tool::RuleEntry{payee, cents, &fields});
      fuzz::fuzz_check((!d.account || *d.account >= 0) && (!d.type || *d.type >= 0) &&
                           (!d.reference || *d.reference >= 0),
                       "an account, a type and a reference are whole numbers", bytes);
    }
  }
  return 0;
}

namespace fuzz {

Target target() {
  return {"rules_fuzz",
          {"# payee                  account  type\n^OFFICE DEPOT|STAPLES      100      2\n"
           "AIRLINE                    200      2\n\ncaf.*rouge 200 2 amount<=50 money=out\n"
           "^SQ \\*BLUE BOTTLE 300 2 payee=\"Blue Bottle\"\nPAYMENT skip\n"
           ". 900 6 %type=^DD$ reference=%cheque\n",
           "[a-z]+ 1 1\n(unclosed 1 1\n\\\\d 100\n",
           "skip 1\nfields date, description, amount\nif OFFICE\n  account2 expenses:00100 "
           "Office\n  account1 liabilities:06 Bank\n"},
          {"\n",
           " ",
           "\t",
           "#",
           "^",
           "$",
           ".*",
           "|",
           "(",
           ")",
           "[",
           "]",
           "+",
           "?",
           "{2}",
           "\\",
           "100",
           "2",
           "99999",
           "skip",
           "amount<=50",
           "money=in",
           "%memo=",
           "payee=\"x\"",
           "reference=%cheque",
           "if ",
           "account2 ",
           "account1 ",
           "fields ",
           "\xc3\xa9",
           std::string(1, '\0')}};
}

}  // namespace fuzz
