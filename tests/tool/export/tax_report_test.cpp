// The tax lines and VAT rates of the accounts (config account) and the tax summary of a period
// (report tax) on both stores: a small set of books whose totals are worked out here by hand,
// accounts of one tax line and rate in one row, the VAT of each transaction rounded by itself,
// refunds, the accounts without a tax line (one deleted) listed apart, the period's edges; the
// same as CSV; ACCOUNTS.DAT's records never touched; what config refuses.
#include <memory>

#include "tests/tool/store_books_fixture.h"

namespace tool_test {
namespace {

using testing_support::StoreKind;

class TaxSummary : public StoreBooksTest<> {
 protected:
  void SetUp() override {
    StoreBooksTest::SetUp();
    if (stopped()) return;
    ASSERT_EQ(run({"config", "date-window", "1950"}).status, 0);
    load("types", "code,description\n1,Cash\n2,Card\n");
    load("accounts",
         "number,description\n100,Office\n200,Travel\n210,Hotel\n220,Taxi\n300,Meals\n"
         "400,Gifts\n");
    load("transactions",
         "date,type,account,reference,amount,description\n"
         "2025-12-31,1,100,0,1000.00,Before the period\n"
         "2026-01-01,1,100,0,10.00,Paper\n"
         "2026-06-30,2,100,0,20.50,Toner\n"
         "2026-02-01,2,200,0,119.00,Flight\n"
         "2026-02-02,2,200,0,45.67,Train\n"
         "2026-02-03,2,220,0,-11.90,Taxi refund\n"
         "2026-03-01,2,210,0,107.00,Hotel\n"
         "2026-03-02,2,210,1,0.15,Minibar\n"
         "2026-04-01,1,300,0,5.00,Lunch\n"
         "2026-05-01,1,400,0,0.03,Card\n"
         "2026-05-02,1,400,1,0.09,Card\n"
         "2027-01-01,1,200,0,500.00,After the period\n");
    // An account deleted since its transaction was entered.
    write_file("gone.csv",
               "date,type,account,reference,amount,description\n2026-12-31,1,999,0,1.00,Old\n");
    ASSERT_EQ(run({"import", "transactions", "gone.csv", "--as-stored"}).status, 0);
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"100", "tax-line", "Schedule C line 18"},
                                               {"200", "tax-line", "SKR03 4930"},
                                               {"200", "vat", "19"},
                                               {"220", "tax-line", "SKR03 4930"},
                                               {"220", "vat", "19.00 %"},
                                               {"210", "tax-line", "SKR03 4930"},
                                               {"210", "vat", "7"},
                                               {"400", "vat", "20"}}) {
      std::vector<std::string> args = {"config", "account"};
      args.insert(args.end(), words.begin(), words.end());
      const Outcome r = run(args);
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
};

// A row of the text as its layout has it: the label in 25 columns (the longest label), the
// rate in 6, the count in 12, gross, VAT and net in 14 each, two blanks between, the accounts
// last; blanks at the end dropped.
std::string row(const std::string& label, const std::string& rate, const std::string& count,
                const std::string& gross, const std::string& vat, const std::string& net,
                const std::string& accounts) {
  char line[256];
  std::snprintf(line, sizeof line, "%-25s  %6s  %12s  %14s  %14s  %14s  %s", label.c_str(),
                rate.c_str(), count.c_str(), gross.c_str(), vat.c_str(), net.c_str(),
                accounts.c_str());
  std::string text = line;
  while (text.back() == ' ') text.pop_back();
  return text + "\n";
}

TEST_P(TaxSummary, TotalsByTaxLineWithTheVatOfEachTransactionAndTheRestApart) {
  Outcome r = run({"report", "tax", "--from", "2026-01-01", "--to", "2026-12-31"});
  ASSERT_EQ(r.status, 0) << r.err;
  // SKR03 4930 at 7 %: 107.00 holds 7.00, 0.15 holds 0.0098 = 0.01.
  // SKR03 4930 at 19 %: 119.00 holds 19.00, 45.67 holds 7.2918 = 7.29, the refund -11.90 -1.90.
  // Gifts at 20 %: 0.03 holds 0.005 = 0.01 (half a cent, away from zero), 0.09 holds 0.015 = 0.02.
  EXPECT_EQ(r.out, "Tax summary, 2026-01-01 to 2026-12-31\n\n" +
                       row("Tax line", "VAT %", "Transactions", "Gross", "VAT", "Net", "Accounts") +
                       row("SKR03 4930", "7.00", "2", "107.15", "7.01", "100.14", "210") +
                       row("SKR03 4930", "19.00", "3", "152.77", "24.39", "128.38", "200, 220") +
                       row("Schedule C line 18", "", "2", "30.50", "", "", "100") +
                       "\nWithout a tax line\n" + row("300 Meals", "", "1", "5.00", "", "", "") +
                       row("400 Gifts", "20.00", "2", "0.12", "0.03", "0.09", "") +
                       row("999 (not in ACCOUNTS.DAT)", "", "1", "1.00", "", "", "") + "\n" +
                       row("With a tax line", "", "7", "290.42", "31.40", "", "") +
                       row("Without a tax line", "", "4", "6.12", "0.03", "", "") +
                       row("Total", "", "11", "296.54", "31.43", "", ""));

  r = run({"report", "tax", "--from", "01/01/26", "--to", "12/31/26", "--format", "csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "tax_line,vat_rate,accounts,transactions,gross,vat,net\n"
            "SKR03 4930,7.00,210,2,107.15,7.01,100.14\n"
            "SKR03 4930,19.00,200 220,3,152.77,24.39,128.38\n"
            "Schedule C line 18,,100,2,30.50,,\n"
            ",,300,1,5.00,,\n"
            ",20.00,400,2,0.12,0.03,0.09\n"
            ",,999,1,1.00,,\n");
  // A copy of the books carries the tax lines: its summary is the same.
  const std::string copy = work_dir() + "/copy";
  ASSERT_EQ(run({"copy", "--to", copy}).status, 0);
  EXPECT_EQ(tool({"report", "tax", "--from", "01/01/26", "--to", "12/31/26", "--format", "csv",
                  "--dir", copy})
                .out,
            r.out);
  // The accounts' records are as they were imported: the tax lines live beside them.
  EXPECT_EQ(run({"export", "accounts"}).out,
            "number,description\n100,Office\n200,Travel\n210,Hotel\n220,Taxi\n300,Meals\n"
            "400,Gifts\n");
  EXPECT_EQ(run({"check"}).status, 0) << run({"check"}).out;
}

TEST_P(TaxSummary, ConfigShowsKeepsAndTakesAwayAnAccountsTaxLineAndRate) {
  Outcome r = run({"config", "account"});
  EXPECT_EQ(r.out,
            "account 100 tax-line \"Schedule C line 18\"\n"
            "account 200 tax-line \"SKR03 4930\" vat 19.00\n"
            "account 210 tax-line \"SKR03 4930\" vat 7.00\n"
            "account 220 tax-line \"SKR03 4930\" vat 19.00\n"
            "account 400 vat 20.00\n");
  EXPECT_EQ(run({"config", "account", "200", "vat"}).out, "19.00\n");
  EXPECT_EQ(run({"config", "account", "100", "tax-line"}).out, "Schedule C line 18\n");
  EXPECT_EQ(run({"config", "account", "300"}).out, "account 300 has no tax line and no VAT rate\n");
  r = run({"config", "account", "400", "tax-line", "Geschenke \xc3\xa4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "account 400 tax-line \"Geschenke \xc3\xa4\" vat 20.00\n");
  EXPECT_EQ(run({"config", "account", "400", "vat", "none"}).out,
            "account 400 tax-line \"Geschenke \xc3\xa4\"\n");
  EXPECT_EQ(run({"config", "account", "400", "tax-line", "none"}).out,
            "account 400 has no tax line and no VAT rate\n");
  EXPECT_EQ(run({"config", "account", "400"}).out, "account 400 has no tax line and no VAT rate\n");
  // Taking away what an account has not is no failure.
  for (const char* setting : {"tax-line", "vat"}) {
    SCOPED_TRACE(setting);
    r = run({"config", "account", "400", setting, "none"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "account 400 has no tax line and no VAT rate\n");
  }

  const struct {
    std::vector<std::string> words;
    int status;
    const char* says;
  } kRefused[] = {
      {{"555", "vat", "19"}, 1, "no account 555 in ACCOUNTS.DAT"},
      {{"100", "vat", "100"}, 2, "vat is a rate in percent from 0 to 99.99"},
      {{"100", "vat", "7.125"}, 2, "vat is a rate in percent from 0 to 99.99"},
      {{"100", "rate", "19"}, 2, "an account's settings are tax-line and vat, not \"rate\""},
      {{"x", "vat", "19"}, 2, "config account takes an account number"},
      {{"100", "tax-line", "\xe2\x82\xac 1"}, 2, "outside the PC character set"},
      {{"100", "tax-line", std::string(61, 'x')}, 2, "the tax line is longer than 60 characters"},
      {{"100", "tax-line", "a \xe2\x99\xaa"}, 2, "a printer's control code"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"config", "account"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    r = run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(run({"config", "account", "100"}).out, "account 100 tax-line \"Schedule C line 18\"\n");
}

INSTANTIATE_TEST_SUITE_P(Stores, TaxSummary, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tool_test
