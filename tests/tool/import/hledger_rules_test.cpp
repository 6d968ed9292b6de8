// Bank statements as banks write them, read by the hledger rules files their users have: for
// each of nine shapes (tests/tool/import/fixtures/banks: a German giro export in Latin-1 with a
// preamble, semicolons and decimal commas; US debit and credit columns; a UK export with a byte
// order mark, pounds, day-month-name dates and a Type column; a French export with amounts in
// EUR and a quoted line break; a card export ending in a Total row; a Swedish one separated by
// tabs, digits grouped by blanks; a US export with a preamble and a payee rewritten; a Dutch one
// whose direction is a column; amounts in parentheses and two-digit years) the transactions we
// import are those the real hledger prints for the same file and rules: the date, the amount as
// hledger posts it to account2, account2 as the account and account1 as the type, the code as
// the reference where it is a number. Where hledger refuses what the import reads (a file of
// Latin-1, a non-breaking blank grouping digits), the file hledger reads is its UTF-8 twin.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "tests/tool/import/import_fixture.h"
#include "tool/common/csv.h"
#include "tool/common/text_decode.h"
#include "tool/common/values.h"
#include "tool/import/bank_values.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

const fs::path kBanks = fs::path(__FILE__).parent_path() / "fixtures" / "banks";

bool installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

std::string output_of(const std::string& command, int* status) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int s = ::pclose(pipe);
  *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

// The number of an account name of our journals ("expenses:00300 Meals" or "300"): its digits
// after the root.
std::optional<int64_t> code_of(const std::string& name) {
  const size_t colon = name.find(':');
  std::string digits;
  for (size_t i = colon == std::string::npos ? 0 : colon + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') break;
    digits += name[i];
  }
  return tool::parse_whole(digits);
}

// What hledger prints (print -O csv) as our transactions: one line each, as
// ImportTest::transactions() writes them, in key order.
std::string as_our_transactions(const std::string& csv) {
  std::string text = csv;
  std::FILE* in = fmemopen(text.data(), text.size(), "rb");
  tool::CsvReader reader(in, ',');
  std::vector<std::string> row;
  reader.next(&row);                                                      // the header
  std::map<std::string, std::vector<std::vector<std::string>>> postings;  // by txnidx
  std::vector<std::string> order;
  while (reader.next(&row)) {
    if (postings.count(row[0]) == 0) order.push_back(row[0]);
    postings[row[0]].push_back(row);
  }
  std::fclose(in);
  std::string why;
  const tool::TextDecoder spelling("utf-8", true, &why);
  std::vector<std::tuple<std::string, int64_t, int64_t, int64_t, std::string>> lines;
  for (const std::string& t : order) {
    const auto& p = postings[t];
    EXPECT_EQ(p.size(), 2u) << "transaction " << t;
    if (p.size() != 2) continue;
    // date, code, description, account, amount: columns 1, 4, 5, 7, 8.
    std::string amount = p[1][8];
    std::replace(amount.begin(), amount.end(), ',', '.');
    const std::optional<int64_t> cents = tool::parse_amount(amount, false);
    EXPECT_TRUE(cents.has_value()) << amount;
    const std::optional<int64_t> reference = tool::parse_whole(p[1][4]);
    std::string payee;
    EXPECT_EQ(spelling.to_cp437(p[1][5], &payee), "") << p[1][5];
    payee.resize(std::min<size_t>(payee.size(), 30));
    while (!payee.empty() && payee.back() == ' ') payee.pop_back();
    lines.emplace_back(p[1][1], code_of(p[0][7]).value_or(-1), code_of(p[1][7]).value_or(-1),
                       reference && *reference <= 99999 ? *reference : 0,
                       std::to_string(cents.value_or(0)) + " " + payee);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& [date, type, account, reference, rest] : lines) {
    out += date + " " + std::to_string(type) + " " + std::to_string(account) + " " +
           std::to_string(reference) + " " + rest + "\n";
  }
  return out;
}

class HledgerRules : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    books_of_today();
    import("accounts", "number,description\n500,Postage\n700,Software\n");
  }
};

TEST_F(HledgerRules, NineBankShapesGiveTheTransactionsHledgerPrints) {
  ASSERT_TRUE(installed("hledger")) << "hledger is missing: `make deps` installs it";
  const struct {
    const char* name;
    const char* hledger_reads;  // the file hledger is given, when not the same
    const char* rules;
    const char* piped;  // a command the file is piped through for hledger
  } kShapes[] = {
      {"a_de_giro", nullptr, nullptr, "iconv -f ISO-8859-1 -t UTF-8"},
      {"b_us_debit_credit", nullptr, nullptr, nullptr},
      {"c_uk_bom", nullptr, nullptr, nullptr},
      {"d_fr_multiline", nullptr, nullptr, nullptr},
      {"e_card_total", nullptr, nullptr, nullptr},
      {"f_se_tab", nullptr, nullptr, nullptr},
      {"f_se_tab_nbsp", "f_se_tab", "f_se_tab", nullptr},
      {"g_us_preamble", nullptr, nullptr, nullptr},
      {"h_nl_af_bij", nullptr, nullptr, nullptr},
      {"i_paren_yy", nullptr, nullptr, nullptr},
  };
  const std::string books = dump_books();
  int n = 0;
  for (const auto& s : kShapes) {
    SCOPED_TRACE(s.name);
    const std::string rules =
        (kBanks / (std::string(s.rules ? s.rules : s.name) + ".rules")).string();
    const std::string csv = (kBanks / (std::string(s.name) + ".csv")).string();
    const std::string theirs =
        (kBanks / (std::string(s.hledger_reads ? s.hledger_reads : s.name) + ".csv")).string();
    int status = -1;
    const std::string printed = output_of(
        s.piped != nullptr ? std::string(s.piped) + " < " + theirs +
                                 " | hledger -f csv:- --rules-file " + rules + " print -O csv"
                           : "hledger -f " + theirs + " --rules-file " + rules + " print -O csv",
        &status);
    ASSERT_EQ(status, 0) << printed;
    const std::string expected = as_our_transactions(printed);
    ASSERT_FALSE(expected.empty());

    const std::string dir = "books" + std::to_string(++n);
    fs::create_directory(dir);
    for (const char* f : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
      fs::copy_file(f, dir + "/" + f);
    }
    Outcome r = tool({"import", "statement", csv, "--rules", rules, "--dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(transactions(dir), expected);
  }
  EXPECT_EQ(dump_books(), books);
}

}  // namespace
}  // namespace tool_test

namespace tool_test {
namespace {

// Without --rules the rules beside the statement are taken, as hledger looks for them
// (FILE.csv.rules) and as ours are named (FILE.rules), and said; what the rules cannot map, a
// rules file hledger would refuse and a date or amount the file cannot give are refused with
// their lines, and nothing is imported.
TEST_F(HledgerRules, RulesBesideTheFileAndWhatTheyCannotSay) {
  const std::string kCsv = "date,payee,amount\n2026-12-04,Office Depot,-19.99\n";
  const std::string kRules =
      "skip 1\nfields date, description, amount\naccount1 liabilities:06 Bank\n"
      "account2 expenses:00100 Office Supplies\n";
  for (const char* beside : {"bank.csv.rules", "bank.rules"}) {
    SCOPED_TRACE(beside);
    fs::remove("bank.csv.rules");
    fs::remove("bank.rules");
    write_file("bank.csv", std::string(beside) == "bank.rules"
                               ? "date,payee,amount\n2026-12-05,Office Depot,-5.00\n"
                               : kCsv);
    write_file(beside, kRules);
    Outcome r = tool({"import", "statement", "bank.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("note: the rules are " + fs::absolute(beside).string() +
                         ", found beside the statement"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(transactions(),
            "2026-12-04 6 100 0 1999 Office Depot\n2026-12-05 6 100 0 500 Office Depot\n");
  const std::string before = dump_books();
  struct {
    const char* name;
    std::string csv;
    std::string rules;
    std::vector<const char*> messages;
  } const kCases[] = {
      {"an account2 that is no expense account, an account1 that is no type",
       "date,payee,amount\n2026-12-06,Office Depot,-1.00\n",
       "skip 1\nfields date, description, amount\naccount1 checking\n"
       "if office\n account2 liabilities:02 Card\n",
       {"bank.csv: line 2: account2 \"liabilities:02 Card\" (rules line 5) names no expense "
        "account of the books (expenses:00100 ..., or 100); account1 \"checking\" (rules line 3) "
        "names no type of the books (liabilities:06 ..., assets:06 ..., or 6)"}},
      {"a date and an amount the rules cannot read",
       "date,payee,amount\n12/04/2026,Office Depot,-19.99 EUR USD\n",
       kRules,
       {"bank.csv: line 2: date \"12/04/2026\" is no date of the form yyyy-mm-dd; amount: amount "
        "\"-19.99 EUR USD\" holds two commodities (rules line 2)"}},
      {"a line that is no rule of hledger's form, a pattern that is none",
       kCsv,
       "skip 1\nfields date, description, amount\nacount1 x\nif (unclosed\n account2 100\n",
       {"rules: line 3: \"acount1 x\" is no rule of hledger's form",
        "rules: line 4: the pattern \"(unclosed\" is no regular expression",
        "the rules are not sound; nothing imported"}},
      {"a mark the rules leave unclear",
       "date,payee,amount\n2026-12-08,A,\"$1,234\"\n2026-12-08,B,1.234\n",
       kRules,
       {"bank.csv: line 2: amount: amount \"$1,234\" is no amount: \"1,234\": \",\" may be a "
        "decimal or a thousands mark (add decimal-mark . or decimal-mark , to the rules) (rules "
        "line 2)\n",
        "bank.csv: line 3: amount: amount \"1.234\" is no amount: \"1.234\": \".\" may be"}},
      {"digits not grouped by thousands under decimal-mark ., an amount too large",
       "date,payee,amount\n2026-12-08,C,\"1 234,50\"\n2026-12-08,D,\"123 456 789.00\"\n",
       kRules + "decimal-mark .\n",
       {"bank.csv: line 2: amount: amount \"1 234,50\" is no amount: \"1 234,50\" does not group "
        "its digits by thousands (the rules' decimal-mark is .) (rules line 2)\n",
        "bank.csv: line 3: amount does not fit in 5 digits (read as -123456789.00)\n"}},
      {"codes the books lack name the rules' lines",
       "date,payee,amount\n2026-12-09,Other,-1.00\n",
       "skip 1\nfields date, description, amount\naccount1 liabilities:07 Card\naccount2 999\n",
       {"bank.csv: line 2: no type 7 in TYPES.DAT (rules line 3); no account 999 in ACCOUNTS.DAT "
        "(rules line 4)\n"}},
      {"a date-format and a separator that read nothing",
       kCsv,
       "skip 1\nfields date, description, amount\ndate-format %Q\nseparator ;;\n"
       "date-format %d.%m\naccount2 100\n",
       {"rules: line 3: date-format \"%Q\" holds %Q, which reads no part of a date",
        "rules: line 4: separator is one character (or tab, or space), not \";;\"",
        "rules: line 5: date-format \"%d.%m\" reads no year (%Y, %y, %D or %F)",
        "the rules are not sound; nothing imported"}},
      {"no account2 and no defaults: the payee no rule matches",
       "date,payee,amount\n2026-12-07,Office Depot,-1.00\n",
       "skip 1\nfields date, description, amount\naccount1 liabilities:06 Bank\n"
       "if nothing like it\n account2 100\n",
       {"bank.csv: line 2: no rule matches the payee \"Office Depot\""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file("bank.csv", c.csv);
    write_file("rules", c.rules);
    Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules"});
    EXPECT_EQ(r.status, 1);
    for (const char* m : c.messages)
      EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
    EXPECT_EQ(dump_books(), before);
  }
  // A pattern refused is named once, not again as a block without a matcher.
  write_file("rules", "skip 1\nfields date, description, amount\nif (unclosed\n account2 100\n");
  Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules"});
  EXPECT_EQ(r.err.find("without a matcher"), std::string::npos) << r.err;
  // The options that would say how the file is read are named as not used.
  write_file("bank.csv", kCsv);
  write_file("rules", kRules);
  r = tool({"import", "statement", "bank.csv", "--rules", "rules", "--dry-run", "--delimiter", ";",
            "--columns", "amount=Betrag"});
  EXPECT_NE(r.err.find("expense-tool: note: --columns, --delimiter not used: the rules say how the "
                       "file is read"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace tool_test
