// An output named on the command line that is one of the books' own files (a data file, one
// kept beside them, their logs, the list of the books), by its name, through a link, under a
// hard link or before it is made, is refused as a wrong command line, and nothing is written:
// the books stay sound. A receipt whose name is that of one of the books' files is not written
// beside them either. The same names elsewhere are ordinary outputs.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

class BooksFiles : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "1991-03-01,1,100,1,2.01,Paper\n"
           "1991-04-01,2,200,2,40.00,Train\n");
  }

  static std::string refusal(const std::string& path, const std::string& file) {
    return "expense-tool: --output " + fs::current_path().string() + "/" + path +
           ": it is the books' " + file +
           ", and writing there would destroy them (see expense-tool --help)\n";
  }
};

TEST_F(BooksFiles, AnOutputIntoTheBooksIsRefused) {
  ASSERT_EQ(::symlink("TRANSACT.DAT", "x.csv"), 0);
  ASSERT_EQ(::symlink("ACCOUNTS.DAT", "picture.svg"), 0);
  ASSERT_EQ(::link("TYPES.DAT", "hard.txt"), 0);
  fs::create_directory("sub");
  const struct {
    std::vector<std::string> args;
    std::string output;
    std::string file;
  } kCases[] = {
      {{"export", "transactions"}, "TRANSACT.DAT", "TRANSACT.DAT"},
      {{"export", "accounts"}, "x.csv", "TRANSACT.DAT"},
      {{"report", "by-type", "--from", "1991-01-01", "--to", "1991-12-31"},
       "hard.txt",
       "TYPES.DAT"},
      {{"chart", "--from", "1991-01-01", "--to", "1991-12-31"}, "picture.svg", "ACCOUNTS.DAT"},
      {{"export", "all", "--format", "journal"}, "MOVES.DAT", "MOVES.DAT"},  // not made yet
      {{"find", "Paper"}, "sub/../TRANSACT.DAT-wal", "TRANSACT.DAT-wal"},
      {{"report", "tax", "--from", "1991-01-01", "--to", "1991-12-31"},
       "TAXLINES.DAT",
       "TAXLINES.DAT"},
      {{"export", "types"}, "RECEIPTS.DAT-journal", "RECEIPTS.DAT-journal"},
      {{"export", "types"}, "COMPANY.DAT", "COMPANY.DAT"},
  };
  const std::string books = dump_books();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", c.output});
    const bool there = fs::exists(c.output);
    const Outcome r = tool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, refusal(c.output, c.file));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fs::exists(c.output), there);
  }
  EXPECT_EQ(dump_books(), books);
  EXPECT_TRUE(fs::is_symlink("x.csv"));
  const Outcome check = tool({"check"});
  EXPECT_EQ(check.status, 0) << check.out;

  // Books in another directory: their files are refused there, and the names here are free.
  fs::create_directory("other");
  import("types", "code,description\n1,Cash\n", "other");
  EXPECT_EQ(tool({"export", "types", "--dir", "other", "-o", "other/TYPES.DAT"}).err,
            refusal("other/TYPES.DAT", "TYPES.DAT"));
  const Outcome free = tool({"export", "types", "--dir", "other", "-o", "sub/TRANSACT.DAT"});
  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(read_file("sub/TRANSACT.DAT"), "code,description\n1,Cash\n");
}

TEST_F(BooksFiles, AReceiptNamedAsABooksFileIsNotWrittenBesideThem) {
  fs::create_directory("scans");
  write_file("scans/MOVES.DAT", "%PDF one\n");
  write_file("scans/bill.pdf", "%PDF two\n");
  const Outcome add = tool({"receipt", "add", "scans/MOVES.DAT", "scans/bill.pdf", "--date",
                            "1991-03-01", "--type", "1", "--account", "100"});
  ASSERT_EQ(add.status, 0) << add.err;
  const std::string here = fs::current_path().string();
  const Outcome get = tool(
      {"receipt", "get", "--date", "1991-03-01", "--type", "1", "--account", "100", "-o", here});
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.err, "expense-tool: receipt: " + here +
                         "/MOVES.DAT: it is the books' MOVES.DAT, and writing there would "
                         "destroy them; not written\n");
  EXPECT_EQ(get.out, here + "/bill.pdf: 9 bytes\n");
  EXPECT_FALSE(fs::exists("MOVES.DAT"));
  EXPECT_EQ(read_file("bill.pdf"), "%PDF two\n");
  // Into a directory of its own it is an ordinary file.
  const Outcome out = tool({"receipt", "get", "MOVES.DAT", "--date", "1991-03-01", "--type", "1",
                            "--account", "100", "-o", "out"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(read_file("out/MOVES.DAT"), "%PDF one\n");
}

}  // namespace
}  // namespace tool_test
