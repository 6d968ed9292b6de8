// A purge or restore cut short leaves the moved transactions in the books and in the archive at
// once until a command that writes finishes it. The readers that take the archive (export all
// with or without it, export transactions and find of the archive, the reports and the tax
// summary of the archive, receipt list) count each transaction once, the books' copy, and say
// so; the note of the books' journal no longer counts the copies as left out.
#include <functional>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "tests/tool/cut_short.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

// Occurrences of `what` in `text`.
int times(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class HeldCopies : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "1991-03-01,1,100,1,2.01,Alpha paper\n"
           "1991-03-02,2,200,2,3.00,Bravo taxi\n"
           "1996-01-05,1,100,4,10.00,Delta after\n");
  }
};

TEST_F(HeldCopies, EveryReaderCountsATransactionOfAMoveCutShortOnce) {
  const struct {
    const char* name;
    std::function<void()> setup;
    std::string move;
  } kMoves[] = {
      {"a purge", [] { cut_short([] { data::purge_transactions(data::day_number(1995, 1, 1)); }); },
       "a purge of the transactions dated before 1995-01-01"},
      {"a restore",
       [] {
         ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
         ASSERT_EQ(data::purge_transactions(data::day_number(1995, 1, 1)), 2);
         data::close_books();
         cut_short([] {
           data::restore_transactions(data::day_number(1991, 1, 1), data::day_number(1991, 12, 31));
         });
       },
       "a restore of the archived transactions dated 1991-01-01 ... 1991-12-31"},
  };
  const std::string books = read_file("TRANSACT.DAT");
  for (const auto& m : kMoves) {
    SCOPED_TRACE(m.name);
    std::remove("ARCHIVE.DAT");
    std::remove("MOVES.DAT");
    write_file("TRANSACT.DAT", books);
    m.setup();
    ASSERT_NE(read_file("MOVES.DAT"), "");
    const std::string note = "expense-tool: note: " + m.move +
                             " is unfinished: 2 archived transactions the books still hold are "
                             "counted once, from TRANSACT.DAT, and not from ARCHIVE.DAT (a "
                             "command that writes the books finishes the move)\n";
    // Each reader, and the text each transaction shows in its output.
    const struct {
      std::vector<std::string> args;
      int alpha;  // how often the books and the archive together show Alpha paper
      bool noted;
    } kReaders[] = {
        {{"export", "all", "--format", "journal", "--with-archive"}, 1, true},
        {{"export", "all", "--format", "beancount", "--with-archive"}, 1, true},
        {{"export", "all", "--format", "journal", "--archive"}, 0, true},
        {{"export", "transactions", "--archive"}, 0, true},
        {{"export", "transactions", "--archive", "--format", "journal"}, 0, true},
        {{"find", "Alpha", "--archive"}, 0, true},
        {{"report", "detailed", "--from", "1991-01-01", "--to", "1991-12-31", "--archive"},
         0,
         true},
        {{"receipt", "list", "--from", "1991-01-01", "--to", "1991-12-31", "--missing"}, 1, false},
    };
    for (const auto& c : kReaders) {
      SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
      const Outcome r = tool(c.args);
      ASSERT_EQ(r.status, 0) << r.err;
      // A journal of hledger's form declares the payee once and books it once.
      const bool declared =
          c.args.size() > 3 && c.args[3] == "journal" && c.args.back() == "--with-archive";
      EXPECT_EQ(times(r.out, "Alpha paper"), declared ? 2 : c.alpha) << r.out;
      EXPECT_EQ(r.err.find(note) != std::string::npos, c.noted) << r.err;
    }
    // The books alone: the journal leaves out nothing the archive holds.
    const Outcome books_only = tool({"export", "all", "--format", "journal"});
    ASSERT_EQ(books_only.status, 0) << books_only.err;
    EXPECT_EQ(books_only.err.find("leaves out"), std::string::npos) << books_only.err;
    EXPECT_EQ(books_only.err.find("unfinished"), std::string::npos) << books_only.err;
    // The tax summary of the archive counts none of the two.
    const Outcome tax =
        tool({"report", "tax", "--from", "1991-01-01", "--to", "1991-12-31", "--archive"});
    ASSERT_EQ(tax.status, 0) << tax.err;
    EXPECT_EQ(tax.out.find("5.01"), std::string::npos) << tax.out;
    EXPECT_NE(tax.err.find(note), std::string::npos) << tax.err;
    // The reports over the books and over the archive add up to the books' 5.01 once.
    const Outcome in_books = tool({"report", "tax", "--from", "1991-01-01", "--to", "1991-12-31"});
    EXPECT_NE(in_books.out.find("5.01"), std::string::npos) << in_books.out;
  }
}

}  // namespace
}  // namespace tool_test
