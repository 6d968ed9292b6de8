// expense-tool find: the transactions that hold a text, exactly as the CSV export writes them,
// by payee (letters in any case), number, amount and the names of their account and type; of a
// period, read from its first day; and of the archive.
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

constexpr char kHeading[] = "date,type,account,reference,amount,description\n";

class Find : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();  // types 1 Cash, 2 Credit Card; accounts 100 Office Supplies, 200 Travel
    import("transactions", std::string(kHeading) +
                               "1991-03-02,2,100,1,189.00,Staples\n"
                               "1991-03-09,1,200,2,412.50,Hilton Chicago\n"
                               "1991-04-02,2,100,3,1234.56,STAPLES\n"
                               "1991-05-03,1,100,4,9.99,Caf\xC3\xA9 Noir\n");
  }
};

TEST_F(Find, ListsWhatHoldsTheText) {
  const std::string staples1 = "1991-03-02,2,100,1,189.00,Staples\n";
  const std::string hilton = "1991-03-09,1,200,2,412.50,Hilton Chicago\n";
  const std::string staples2 = "1991-04-02,2,100,3,1234.56,STAPLES\n";
  const std::string cafe = "1991-05-03,1,100,4,9.99,Caf\xC3\xA9 Noir\n";
  struct {
    std::vector<std::string> args;
    std::string out;
  } const kCases[] = {
      {{"find", "staples"}, staples1 + staples2},
      {{"find", "CAF\xC3\x89"}, cafe},  // É finds é
      {{"find", "189.00"}, staples1},
      {{"find", "1,234"}, staples2},
      {{"find", "00200"}, hilton},                     // the account number as the table shows it
      {{"find", "travel"}, hilton},                    // the name of account 200
      {{"find", "credit card"}, staples1 + staples2},  // the name of type 2
      {{"find", "staples", "--from", "1991-04-01"}, staples2},
      {{"find", "staples", "--to", "03/31/91"}, staples1},
      {{"find", "o", "--from", "1991-03-05", "--to", "1991-04-30"}, hilton + staples2},
      {{"find", "Marriott"}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[1]);
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kHeading + c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Find, TheArchiveAndAFile) {
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  ASSERT_EQ(data::purge_transactions(data::day_number(1991, 4, 1)), 2);
  data::close_books();
  Outcome books = tool({"find", "staples"});
  EXPECT_EQ(books.out, std::string(kHeading) + "1991-04-02,2,100,3,1234.56,STAPLES\n");
  Outcome archived = tool({"find", "staples", "--archive", "-o", "found.csv"});
  EXPECT_EQ(archived.status, 0) << archived.err;
  EXPECT_EQ(archived.out, "");
  EXPECT_EQ(read_file("found.csv"), std::string(kHeading) + "1991-03-02,2,100,1,189.00,Staples\n");
}

TEST_F(Find, WrongCommandLinesAreNamed) {
  struct {
    std::vector<std::string> args;
    std::string err;
  } const kCases[] = {
      {{"find"}, "find needs one TEXT (quote a text of several words)"},
      {{"find", "a", "b"}, "find needs one TEXT (quote a text of several words)"},
      {{"find", "  "}, "find needs a TEXT that is not blank"},
      {{"find", "\xE2\x82\xAC"}, "the text holds a character the PC character set lacks"},
      {{"find", "x", "--from", "13/40/91"},
       "--from \"13/40/91\" is no date (mm/dd/yy or yyyy-mm-dd)"},
      {{"find", "x", "--format", "journal"}, "--format does not go with find"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.err);
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "expense-tool: " + c.err + " (see expense-tool --help)\n");
  }
}

}  // namespace
}  // namespace tool_test
