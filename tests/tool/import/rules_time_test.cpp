// No rule stalls an import, however long the payee: its length is checked before any match,
// and the rules' engine takes time linear in the text.
#include <string>

#include "tests/tool/import/import_fixture.h"
#include "tool/import/internal/pattern.h"

namespace tool_test {
namespace {

bool matches(const std::string& pattern, const std::string& text) {
  std::string why;
  const auto p = tool::Pattern::compile(pattern, &why);
  EXPECT_NE(p, nullptr) << pattern << ": " << why;
  return p != nullptr && p->found_in(text);
}

// A pattern that takes a backtracking engine exponential time ends at once, and a payee longer
// than a pattern is ever matched against is refused first, with the reason.
class RulesTime : public ImportTest {};

TEST_F(RulesTime, NoPatternStallsAnImport) {
  const std::string longest(tool::kLongestMatched - 1, 'a');
  EXPECT_FALSE(matches("(a+)+$", longest + "b"));
  EXPECT_FALSE(matches("^(a|aa)*c", longest));

  books_of_today();
  write_file("rules.txt", "(a+)+$ 100 6\n(x+x+)+y 100 6\n");
  const std::string huge(100 * 1024, 'a');
  write_file("bank.csv", "date,description,amount\n2026-12-04," + longest + "b,-1.00\n2026-12-05," +
                             huge + "b,-2.00\n");
  Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bank.csv: line 2: no rule matches the payee"), std::string::npos)
      << r.err.substr(0, 300);
  EXPECT_NE(r.err.find("bank.csv: line 3: the payee is 102401 bytes long: no rule is matched "
                       "against more than 4096"),
            std::string::npos)
      << r.err.substr(0, 300);
  EXPECT_EQ(transactions(), "");

  // Rules of hledger's form: a field too long is refused before any matcher is tried; the
  // longest one that is not goes through them at once.
  write_file("hledger.rules",
             "skip 1\nfields date, description, amount\naccount1 6\nif (x+x+)+y\n account2 100\n");
  r = tool({"import", "statement", "bank.csv", "--rules", "hledger.rules"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bank.csv: line 2: no rule matches the payee"), std::string::npos)
      << r.err.substr(0, 300);
  EXPECT_NE(r.err.find("bank.csv: line 3: field 2 is 102401 bytes long: no rule is matched "
                       "against more than 4096"),
            std::string::npos)
      << r.err.substr(0, 300);
}

}  // namespace
}  // namespace tool_test
