// QIF splits: an entry split over several categories becomes one transaction a split (the same
// date, reference and payee, the split's amount), each split's category given its account by
// the rules, of either form; a split whose category no rule maps is listed like an unmatched
// payee and nothing is imported. The splits were once dropped without a word.
#include <filesystem>

#include "tests/tool/import/import_fixture.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

const fs::path kQif = fs::path(__FILE__).parent_path() / "fixtures" / "qif";

class QifSplits : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    books_of_today();
    fs::copy_file(kQif / "q_splits.qif", "splits.qif");
  }
};

TEST_F(QifSplits, EachSplitIsATransactionOfItsCategorysAccount) {
  // The rules of the fixture leave Auto:Fuel unmapped.
  const std::string before = dump_books();
  Outcome r =
      tool({"import", "statement", "splits.qif", "--rules", (kQif / "q_splits.rules").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("splits.qif: line 27 (split 1 of 2): no rule matches the category "
                       "\"Auto:Fuel\" of \"Shell Oil\"\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 bad entry in"), std::string::npos) << r.err;
  EXPECT_EQ(dump_books(), before);

  const std::string kExpected =
      "2026-12-01 6 100 0 4599 Staples\n"
      "2026-12-03 6 100 1045 9000 Costco Business Center\n"
      "2026-12-03 6 200 1045 2500 Costco Business Center\n"
      "2026-12-03 6 300 1045 3500 Costco Business Center\n"
      "2026-12-08 6 600 0 8520 Verizon Wireless\n"
      "2026-12-10 6 200 1046 4000 Shell Oil\n"
      "2026-12-10 6 300 1046 2240 Shell Oil\n"
      "2026-12-12 6 100 0 -1999 Staples\n";
  const struct {
    const char* form;
    std::string rules;
  } kForms[] = {
      {"hledger's", read_file((kQif / "q_splits.rules").string()) +
                        "if %category ^auto:\n account2 expenses:00200 Travel\n"},
      {"our own",
       ".  100  6  %category=^office supplies$\n"
       ".  300  6  %category=^meals$\n"
       ".  200  6  %category=^(travel|auto:.*)$\n"
       ".  600  6  %category=telephone\n"},
  };
  int n = 0;
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.form);
    const std::string dir = "books" + std::to_string(++n);
    fs::create_directory(dir);
    for (const char* file : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
      fs::copy_file(file, dir + "/" + file);
    }
    write_file(dir + "/rules", f.rules);
    r = tool({"import", "statement", "splits.qif", "--rules", dir + "/rules", "--dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("8 transactions imported"), std::string::npos) << r.out;
    EXPECT_EQ(transactions(dir), kExpected);
    // Each split has an id of its own: the statement again imports nothing twice.
    r = tool({"import", "statement", "splits.qif", "--rules", dir + "/rules", "--dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0 transactions imported into TRANSACT.DAT (8 entries imported before"),
              std::string::npos)
        << r.out;
  }
}

TEST_F(QifSplits, SplitsThatDoNotMakeUpTheEntryAreRefused) {
  write_file("bad.qif",
             "!Type:Bank\nD12/03/2026\nT-150.00\nPCostco\nSMeals\n$-90.00\nSTravel\n$-50.00\n^\n");
  write_file("rules", ". 300 6\n");
  Outcome r = tool({"import", "statement", "bad.qif", "--rules", "rules"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.qif: line 2 (split 1 of 2): the splits make up -140.00, the entry "
                       "-150.00"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(transactions(), "");
}

}  // namespace
}  // namespace tool_test
