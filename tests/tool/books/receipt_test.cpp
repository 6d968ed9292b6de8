// expense-tool receipt on both stores: files attached to a transaction by its key, listed with
// their transactions, the transactions without one found, the bytes written back out exactly;
// the same bytes attached twice kept once; what cannot be kept refused whole (a file above
// 25 MB, one that cannot be read, a key of no transaction, a day of several); the inbox's
// matching by the date and amount in a file's name (one match, none, several); receipts kept
// through a purge and a restore, deleted by prune only once their transaction is gone; check
// finding damaged bytes; copy carrying the receipts with their bytes.
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "runtime/files/history.h"
#include "runtime/files/kept_contents.h"
#include "runtime/pg/pg_connection.h"
#include "tests/tool/store_books_fixture.h"

namespace tool_test {
namespace {

using testing_support::StoreKind;

// Drives the receipt commands of expense-tool end to end on a small set of books, once for each
// kind of store, and compares exit status and printed text with what a user should see. SetUp
// loads five transactions that the tests share as their starting point, and add and hurt_receipt
// attach files to them and damage what was kept. Where a transaction must be purged, deleted or
// corrected, a test opens the same books in its own process, makes the change and closes them
// before it runs the tool again. The expected texts spell out amounts and byte counts in full, so
// a change to the loaded transactions or to a file's size changes them too.
class Receipts : public StoreBooksTest<> {
 protected:
  // The five transactions are chosen for their clashes. Staples and Taxi have the same amount a
  // day apart, so a file name with 45.67 can match both. Pens and Printer share date, type and
  // account, so their references 0 and 1 alone tell them apart. Dates, amounts and references are
  // repeated in the expected texts of the tests below.
  void SetUp() override {
    StoreBooksTest::SetUp();
    // An ASSERT that fails in the base's SetUp returns from that function alone, so this one has
    // to ask before it goes on.
    if (stopped()) return;
    // The day is later than the date of each transaction loaded below, and the history clock used
    // further down is set against it.
    clock_.set(data::day_number(2027, 1, 15), 0);
    // With the window from 1950 a two-digit year 26 is read as 2026; the first test attaches with
    // the date 12/05/26 and finds the receipt under 2026-12-05.
    ASSERT_EQ(run({"config", "date-window", "1950"}).status, 0);
    // Types and accounts go in ahead of the transactions that name them.
    load("types", "code,description\n1,Cash\n2,Card\n");
    load("accounts", "number,description\n100,Office\n200,Travel\n");
    load("transactions",
         "date,type,account,reference,amount,description\n"
         "2026-12-04,2,100,1,45.67,Staples\n"
         "2026-12-05,2,200,0,45.67,Taxi\n"
         "2026-12-20,2,200,0,120.00,Hotel\n"
         "2026-12-21,1,100,0,9.99,Pens\n"
         "2026-12-21,1,100,1,80.00,Printer\n");
  }
  // A file of `size` bytes that no other file of the test has.
  static std::string bytes_of(size_t size, char seed) {
    // The same size and seed give the same bytes again, so a test can call this a second time to
    // compare or to compute a content's name instead of keeping the string.
    std::string bytes(size, '\0');
    // The step of 31 alone would repeat after 256 bytes; adding i / 97 shifts the pattern as it
    // goes on. For seed 'a' (97) the first bytes are 97, 128 and 159, the last two wrapping where
    // char is signed.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31 + i / 97);
    return bytes;
  }
  // Names no reference, so it suits a date, type and account that belong to one transaction. For
  // 2026-12-21, type 1, account 100 there are two, and the tests that want one of them build the
  // command line themselves with --reference.
  Outcome add(const std::vector<std::string>& files, const std::string& date,
              const std::string& type, const std::string& account) {
    std::vector<std::string> args = {"receipt", "add"};
    args.insert(args.end(), files.begin(), files.end());
    // The options come after the files, so that all files stand directly behind "add".
    args.insert(args.end(), {"--date", date, "--type", type, "--account", account});
    return run(args);
  }

  // Changes the bytes of a kept receipt behind the programs' backs, as damage would.
  void hurt_receipt(const std::string& content) {
    // The row keeps its name and gets four other bytes, so the name no longer fits the data and
    // the length no longer fits the one the receipt records. The name is put into the statement as
    // it is, which suits a value from runtime::content_name and not a text with a quote in it.
    const std::string sql =
        "UPDATE contents SET data = CAST('hurt' AS bytea) WHERE name = '" + content + "'";
    // The one statement is adapted to each store: the server needs the table qualified by the
    // schema named after the data file, and the file store needs its own word for the binary type.
    // Both replacements rely on the first match in the text, "contents" after UPDATE and "bytea"
    // in the CAST.
    if (maker_->location().is_server()) {
      std::string why;
      // For books on a server dir_ holds what is needed to connect, not a directory.
      auto conn = runtime::pg::Connection::connect(dir_, &why);
      ASSERT_NE(conn, nullptr) << why;
      std::string on_server = sql;
      on_server.replace(on_server.find("contents"), 8, "\"RECEIPTS.DAT\".contents");
      // The second run of the statement is part of the failure message and happens just when the
      // first one failed.
      ASSERT_TRUE(conn->run(on_server).ok()) << conn->run(on_server).message();
    } else {
      std::string in_file = sql;
      in_file.replace(in_file.find("bytea"), 5, "BLOB");
      run_sql(dir_ + "/RECEIPTS.DAT", in_file);
    }
  }
};

TEST_P(Receipts, AttachedListedWrittenBackAndTheSameBytesKeptOnce) {
  // Kept in a variable because the same bytes go into two files and are compared again after
  // receipt get.
  const std::string pdf = bytes_of(70000, 'a');
  write_file("scan.pdf", pdf);
  write_file("copy.pdf", pdf);
  write_file("back.jpg", bytes_of(1234, 'b'));
  // The command names no reference; the output shows that the tool found reference 1 as the one
  // transaction of that date, type and account.
  Outcome r = add({"scan.pdf", "back.jpg"}, "2026-12-04", "2", "100");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, work_dir() +
                       "/scan.pdf: attached to 2026-12-04 type 2 account 100 reference 1"
                       " (45.67 Staples), 70,000 bytes\n" +
                       work_dir() +
                       "/back.jpg: attached to 2026-12-04 type 2 account 100"
                       " reference 1 (45.67 Staples), 1,234 bytes\n");
  // The same bytes on another transaction are kept once; on the same one, not attached again.
  r = add({"copy.pdf"}, "12/05/26", "2", "200");
  // Attaching bytes that are kept already is a success, and the receipt still gets its own entry
  // under the Taxi transaction.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("(the same bytes are kept already: stored once)"), std::string::npos)
      << r.out;
  r = add({"scan.pdf"}, "2026-12-04", "2", "100");
  // Attaching again what the transaction has is no failure either: the status is 0 and the output
  // names the receipt that is there.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("already attached to 2026-12-04 type 2 account 100 reference 1 (45.67"
                       " Staples) as scan.pdf"),
            std::string::npos)
      << r.out;
  // Other bytes under a name the transaction holds get a number.
  write_file("scan.pdf", "other bytes");
  // The name is taken by different bytes, so the number goes before the extension: scan.pdf
  // becomes scan (2).pdf. The receipt attached earlier keeps its name.
  r = add({"scan.pdf"}, "2026-12-04", "2", "100");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" as scan (2).pdf, 11 bytes"), std::string::npos) << r.out;

  r = run({"receipt", "list"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string staples = "2026-12-04 type 2 account 100 reference 1 (45.67 Staples): ";
  // The two totals differ by the shared file: 70,000 + 1,234 + 11 + 70,000 = 141,245 bytes as
  // receipts, and 71,245 kept, since the 70,000 of scan.pdf and copy.pdf are stored once.
  EXPECT_EQ(r.out, staples + "scan.pdf (70,000 bytes)\n" + staples + "back.jpg (1,234 bytes)\n" +
                       staples + "scan (2).pdf (11 bytes)\n" +
                       "2026-12-05 type 2 account 200 reference 0 (45.67 Taxi): copy.pdf (70,000"
                       " bytes)\n"
                       "4 receipts of 2 transactions, 141,245 bytes (71,245 bytes kept)\n");
  r = run({"receipt", "list", "--from", "2026-12-05", "--to", "2026-12-31"});
  // The range begins a day after Staples, so the output has to start with the Taxi line.
  EXPECT_EQ(r.out.substr(0, 10), "2026-12-05") << r.out;

  // Missing: every transaction without one, and above an amount.
  r = run({"receipt", "list", "--missing"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Staples and Taxi have receipts and drop out; the rest add up to 120.00 + 9.99 + 80.00 =
  // 209.99.
  EXPECT_EQ(r.out,
            "2026-12-20 type 2 account 200 reference 0 (120.00 Hotel)\n"
            "2026-12-21 type 1 account 100 reference 0 (9.99 Pens)\n"
            "2026-12-21 type 1 account 100 reference 1 (80.00 Printer)\n"
            "3 transactions without a receipt, 209.99 in all\n");
  r = run({"receipt", "list", "--missing", "--over", "80"});
  // The limit itself does not count as above it: Printer is exactly 80.00 and is left out, which
  // leaves Hotel.
  EXPECT_EQ(r.out,
            "2026-12-20 type 2 account 200 reference 0 (120.00 Hotel)\n"
            "1 transaction without a receipt above 80.00, 120.00 in all\n");

  // Written back out exactly, never over a file that is there.
  r = run(
      {"receipt", "get", "--date", "2026-12-04", "--type", "2", "--account", "100", "-o", "out"});
  // Without a file name the command writes out all receipts of the transaction, under the names
  // they are kept by, the numbered one included.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("out/scan.pdf"), pdf);
  EXPECT_EQ(read_file("out/back.jpg"), bytes_of(1234, 'b'));
  EXPECT_EQ(read_file("out/scan (2).pdf"), "other bytes");
  // Different bytes are put in place of the file just written, so that an overwrite would show in
  // the comparison below.
  write_file("out/scan.pdf", "mine");
  r = run({"receipt", "get", "scan.pdf", "--date", "2026-12-04", "--type", "2", "--account", "100",
           "--reference", "1", "-o", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is there already: nothing was written over it"), std::string::npos)
      << r.err;
  EXPECT_EQ(read_file("out/scan.pdf"), "mine");
  EXPECT_EQ(run({"check"}).status, 0) << run({"check"}).out;
}

// Cases that fail for a file pair it with good.pdf in front, apart from the folder, so a tool that
// attached files one by one would leave good.pdf behind. The list after the loop would then show
// it.
TEST_P(Receipts, WhatCannotBeKeptIsRefusedWholeAndNamed) {
  write_file("good.pdf", "a good receipt");
  write_file("empty.pdf", "");
  // 25 MB is the most a receipt may be: a byte more is refused, with everything named with it.
  write_file("largest.pdf", std::string(26214400, 'x'));
  // 25 x 1024 x 1024 is 26,214,400; this file has one byte more, while largest.pdf has exactly
  // that many and is attached at the end of the test.
  write_file("too-large.pdf", std::string(26214401, 'y'));
  std::filesystem::create_directory("folder");
  const struct {
    std::vector<std::string> files;
    const char* date;
    const char* account;
    const char* says;
  } kCases[] = {
      {{"good.pdf", "too-large.pdf"}, "2026-12-04", "100", "is larger than a receipt may be"},
      {{"good.pdf", "missing.pdf"}, "2026-12-04", "100", "missing.pdf: cannot be read (No such"},
      {{"folder"}, "2026-12-04", "100", "is a directory"},
      {{"good.pdf", "empty.pdf"}, "2026-12-04", "100", "empty.pdf: is empty: no receipt is in it"},
      {{"good.pdf"}, "2026-12-06", "100", "no transaction dated 2026-12-06 of type 2 and account"},
      {{"good.pdf"}, "2026-12-04", "300", "no transaction dated 2026-12-04 of type 2 and account"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.says);
    const Outcome r = add(c.files, c.date, "2", c.account);
    // Status 1 stands for a command that was understood and refused; a wrong command line gives 2,
    // as the last test checks.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing attached"), std::string::npos) << r.err;
  }
  Outcome r = run({"receipt", "list"});
  // Checked after all cases at once: none of them may have left a receipt or any bytes.
  EXPECT_EQ(r.out, "0 receipts of 0 transactions, 0 bytes (0 bytes kept)\n");
  // Two transactions of one day, type and account: the reference tells them apart.
  r = add({"good.pdf"}, "2026-12-21", "1", "100");
  // Nothing is guessed when two transactions fit: the command fails and lists the references to
  // choose from.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("2 transactions of 2026-12-21 type 1 account 100 (references 0, 1): name"
                       " one with --reference N"),
            std::string::npos)
      << r.err;
  r = run({"receipt", "add", "largest.pdf", "--date", "2026-12-21", "--type", "1", "--account",
           "100", "--reference", "1"});
  // A file of exactly the limit goes in, and the reference settles which of the two transactions
  // gets it.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("reference 1 (80.00 Printer), 26,214,400 bytes"), std::string::npos)
      << r.out;
}

// A name matches when its amount equals the transaction's and its date lies within three days.
// Hotel at 2026-12-18 is two days from 2026-12-20 and fits one transaction; 45.67 at 2026-12-03 is
// one day from Staples and two from Taxi, so it fits two and is attached to neither.
TEST_P(Receipts, TheInboxAttachesAFileToTheOneTransactionItsNameMatches) {
  std::filesystem::create_directory("inbox");
  write_file("inbox/2026-12-21 Pens 9,99.pdf", "pens");
  write_file("inbox/Hotel 120.00 2026-12-18.jpg", "hotel");   // two days before the stay
  write_file("inbox/20261203_45.67.jpg", "staples or taxi");  // two transactions of 45.67
  write_file("inbox/2026-12-01 5.00.png", "none");
  write_file("inbox/notes.txt", "no date");
  write_file("inbox/.hidden 2026-12-21 9.99.pdf", "passed over");
  Outcome r = run({"receipt", "inbox", "inbox", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Five files are counted, 2 and 3; the hidden one appears in neither number although its name
  // would match Pens.
  EXPECT_NE(r.out.find("dry run: 2 would be attached, 3 left; nothing was changed"),
            std::string::npos)
      << r.out;
  // A dry run may report matches but must leave the books without receipts, or the real run below
  // would find its files attached already.
  EXPECT_EQ(run({"receipt", "list"}).out, "0 receipts of 0 transactions, 0 bytes (0 bytes kept)\n");

  r = run({"receipt", "inbox", "inbox", "--move"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string in = work_dir() + "/inbox/";
  // The whole output is compared, so the order counts as well: by the characters of the name, with
  // '-' before digits ("2026-12-21" before "20261203") and capitals before small letters.
  EXPECT_EQ(r.out,
            in +
                "2026-12-01 5.00.png: no transaction of 5.00 within three days of 2026-12-01;"
                " left where it is\n" +
                in +
                "2026-12-21 Pens 9,99.pdf: attached to 2026-12-21 type 1 account 100"
                " reference 0 (9.99 Pens), 4 bytes; moved into the books\n" +
                in +
                "20261203_45.67.jpg: 2 transactions of 45.67 within three days of"
                " 2026-12-03; 2026-12-04 type 2 account 100 reference 1 (45.67 Staples);"
                " 2026-12-05 type 2 account 200 reference 0 (45.67 Taxi); left where it"
                " is\n" +
                in +
                "Hotel 120.00 2026-12-18.jpg: attached to 2026-12-20 type 2 account 200"
                " reference 0 (120.00 Hotel), 5 bytes; moved into the books\n" +
                in + "notes.txt: no date in the name; left where it is\n" + "2 attached, 3 left\n");
  // With --move an attached file leaves the inbox, while an ambiguous or hidden one has to stay on
  // disk.
  EXPECT_FALSE(std::filesystem::exists("inbox/2026-12-21 Pens 9,99.pdf"));
  EXPECT_TRUE(std::filesystem::exists("inbox/20261203_45.67.jpg"));
  EXPECT_TRUE(std::filesystem::exists("inbox/.hidden 2026-12-21 9.99.pdf"));
  // A file found again after it was attached (a run cut short before the move) just leaves.
  write_file("inbox/again 2026-12-21 9.99.pdf", "pens");
  r = run({"receipt", "inbox", "inbox", "--move"});
  // The file has a new name but the bytes "pens", and it is by those that it is known as attached.
  // It may be removed because the books hold the same content under the earlier name.
  EXPECT_NE(r.out.find("again 2026-12-21 9.99.pdf: already attached to 2026-12-21 type 1"
                       " account 100 reference 0 (9.99 Pens) as 2026-12-21 Pens 9,99.pdf; moved"
                       " into the books"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(std::filesystem::exists("inbox/again 2026-12-21 9.99.pdf"));
  // An empty file (a scan that failed) is no receipt, though its name matches.
  write_file("inbox/empty 2026-12-21 9.99.pdf", "");
  r = run({"receipt", "inbox", "inbox", "--move"});
  // The name fits Pens, yet the file stays, even with --move: only a file whose bytes the books
  // hold leaves the inbox.
  EXPECT_NE(r.out.find("empty 2026-12-21 9.99.pdf: is empty: no receipt is in it; left where it "
                       "is\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(std::filesystem::exists("inbox/empty 2026-12-21 9.99.pdf"));
}

// Sets two receipts side by side whose transactions both leave the current books: Hotel goes to
// the archive by a purge and can come back, Pens is deleted for good. Prune may take the second
// and must keep the first.
TEST_P(Receipts, KeptThroughPurgeAndRestoreAndPrunedOnlyWhenTheTransactionIsGone) {
  write_file("hotel.pdf", "hotel");
  write_file("pens.pdf", "pens");
  ASSERT_EQ(add({"hotel.pdf"}, "2026-12-20", "2", "200").status, 0);
  // Pens shares its date, type and account with Printer, so add would be refused here for want of
  // a reference.
  ASSERT_EQ(run({"receipt", "add", "pens.pdf", "--date", "2026-12-21", "--type", "1", "--account",
                 "100", "--reference", "0"})
                .status,
            0);
  runtime::BooksLocation location;
  std::string why;
  ASSERT_TRUE(runtime::BooksLocation::parse(dir_, &location, &why)) << why;
  ASSERT_EQ(data::open_books(location), "");
  // The purge takes what is dated before the given day: Staples, Taxi and Hotel make 3, and the
  // two of 2026-12-21 stay.
  ASSERT_EQ(data::purge_transactions(data::day_number(2026, 12, 21)), 3);
  // The pens are deleted in the program.
  TRA::DATE.set_scaled(data::day_number(2026, 12, 21));
  // Date, type, account and reference together make up TRANS_KEY. All four are set before the get
  // looks the record up, and the erase then follows on the record that was read.
  TRA::TYPE.set_scaled(1);
  TRA::ACCOUNT.set_scaled(100);
  TRA::REFERENCE.set_scaled(0);
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
  runtime::erase(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  // Closed here so that the tool opens the books afresh and sees the purge and the deletion.
  data::close_books();

  Outcome r = run({"receipt", "list"});
  // An archived transaction is still described in full, while for a deleted one the amount noted
  // at the time of attaching is all that can be shown.
  EXPECT_EQ(r.out,
            "2026-12-20 type 2 account 200 reference 0 (120.00 Hotel, archived): hotel.pdf (5"
            " bytes)\n"
            "2026-12-21 type 1 account 100 reference 0 (no such transaction; 9.99 when attached):"
            " pens.pdf (4 bytes)\n"
            "2 receipts of 2 transactions, 9 bytes (9 bytes kept)\n");
  EXPECT_NE(run({"check"}).out.find("note: 1 receipt names a transaction in neither the books"
                                    " nor the archive; receipt prune deletes them"),
            std::string::npos);
  r = run({"receipt", "prune", "--dry-run"});
  // The 4 bytes count as freed because no other receipt shares them; the dry run names the receipt
  // and the next command deletes it.
  EXPECT_EQ(r.out,
            "would delete pens.pdf of 2026-12-21 type 1 account 100 reference 0 (no such"
            " transaction; 9.99 when attached)\n"
            "dry run: 1 receipt would be deleted, 4 bytes would be freed (1 file no receipt names"
            " any more); nothing was changed\n");
  r = run({"receipt", "prune"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 receipt deleted, 4 bytes freed"), std::string::npos) << r.out;
  r = run({"restore", "--from", "2026-12-01", "--to", "2026-12-31"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run({"receipt", "list"});
  // After the restore the Hotel line loses the word "archived": the receipt was found by its key
  // all along and needed no restoring of its own.
  EXPECT_EQ(r.out,
            "2026-12-20 type 2 account 200 reference 0 (120.00 Hotel): hotel.pdf (5 bytes)\n"
            "1 receipt of 1 transaction, 5 bytes (5 bytes kept)\n");
  r = run({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
}

// The time of the history's entries: noon of 16 January 2027 UTC, the day after the receipts'.
int64_t a_day_after_the_receipts() { return 1800100800LL * 1000000; }

// A transaction deleted in the program leaves its receipts under its key; a new transaction
// entered there with another amount does not take them as its own.
TEST_P(Receipts, AReceiptOfADeletedTransactionIsNotTakenByANewOneOfItsKey) {
  // The receipt is attached while the transaction of this key is Pens at 9.99, and that amount is
  // what later tells it from the Chair at 500.00.
  write_file("pens.pdf", "pens");
  ASSERT_EQ(run({"receipt", "add", "pens.pdf", "--date", "2026-12-21", "--type", "1", "--account",
                 "100", "--reference", "0"})
                .status,
            0);
  runtime::BooksLocation location;
  std::string why;
  ASSERT_TRUE(runtime::BooksLocation::parse(dir_, &location, &why)) << why;
  ASSERT_EQ(data::open_books(location), "");
  TRA::DATE.set_scaled(data::day_number(2026, 12, 21));
  TRA::TYPE.set_scaled(1);
  TRA::ACCOUNT.set_scaled(100);
  TRA::REFERENCE.set_scaled(0);
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
  runtime::erase(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  data::close_books();
  // The new row has the very key of the deleted one, reference 0 included; only amount and
  // description differ.
  load("transactions",
       "date,type,account,reference,amount,description\n"
       "2026-12-21,1,100,0,500.00,Chair\n");

  const std::string receipt =
      "2026-12-21 type 1 account 100 reference 0 (500.00 Chair): pens.pdf (4 bytes; attached "
      "when the transaction of its key was 9.99: perhaps that of one deleted since)\n";
  Outcome r = run({"receipt", "list"});
  EXPECT_EQ(r.out, receipt + "1 receipt of 1 transaction, 4 bytes (4 bytes kept)\n");
  r = run({"receipt", "list", "--missing", "--from", "2026-12-21", "--to", "2026-12-21"});
  // The Chair counts as without a receipt although one lies under its key, because the amounts
  // disagree: 500.00 + 80.00 = 580.00.
  EXPECT_EQ(r.out,
            "2026-12-21 type 1 account 100 reference 0 (500.00 Chair)\n"
            "2026-12-21 type 1 account 100 reference 1 (80.00 Printer)\n"
            "2 transactions without a receipt, 580.00 in all\n");
  r = run({"check"});
  // A doubtful receipt is a note, not a problem, so check still ends with status 0.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("note: receipt 1 of 2026-12-21, type 1, account 100, reference 0 "
                       "(pens.pdf) was attached when the transaction of its key was 9.99, and "
                       "that transaction is 500.00 now: perhaps the receipt of one deleted since\n"
                       "note: receipt list marks it; receipt prune --amount-changed deletes it\n"),
            std::string::npos)
      << r.out;
  // Kept unless asked for.
  r = run({"receipt", "prune"});
  // A plain prune reports the receipt and keeps it, since a different amount makes it doubtful but
  // its key does name a transaction.
  EXPECT_EQ(r.out,
            "0 receipts deleted, 0 bytes freed; 1 receipt was attached when the transaction of its "
            "key had another amount, kept (--amount-changed deletes it)\n");
  r = run({"receipt", "prune", "--amount-changed"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "deleted pens.pdf of 2026-12-21 type 1 account 100 reference 0 (500.00 Chair) "
            "(attached when the transaction of its key was 9.99: perhaps that of one deleted "
            "since)\n"
            "1 receipt deleted, 4 bytes freed (1 file no receipt names any more)\n");
  EXPECT_EQ(run({"receipt", "list"}).out, "0 receipts of 0 transactions, 0 bytes (0 bytes kept)\n");

  // A transaction whose amount is corrected keeps its receipts as its own: the history tells
  // (its entries dated after the receipt's day, as the clocks of one machine have them).
  runtime::set_history_clock(&a_day_after_the_receipts);
  write_file("printer.pdf", "printer");
  // Attached while Printer is still 80.00, so that the correction below comes after it.
  ASSERT_EQ(run({"receipt", "add", "printer.pdf", "--date", "2026-12-21", "--type", "1",
                 "--account", "100", "--reference", "1"})
                .status,
            0);
  ASSERT_EQ(data::open_books(location), "");
  TRA::DATE.set_scaled(data::day_number(2026, 12, 21));
  TRA::TYPE.set_scaled(1);
  TRA::ACCOUNT.set_scaled(100);
  TRA::REFERENCE.set_scaled(1);
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
  // Amounts are set in cents: 8500 is 85.00. The get above has filled the other fields, so the put
  // writes the record back with the amount alone changed.
  TRA::AMOUNT.set_scaled(8500);
  runtime::put(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  data::close_books();
  // The amount differs from the one at attaching, as with the Chair, yet the line carries no
  // remark: here the history records a change of the same transaction and not a deletion followed
  // by a new entry.
  EXPECT_EQ(run({"receipt", "list"}).out,
            "2026-12-21 type 1 account 100 reference 1 (85.00 Printer): printer.pdf (7 bytes)\n"
            "1 receipt of 1 transaction, 7 bytes (7 bytes kept)\n");
  // The entire output is compared, so a note about the receipt would fail the test too.
  EXPECT_EQ(run({"check"}).out, "the books are sound\n");
  runtime::set_history_clock(nullptr);
}

TEST_P(Receipts, CheckFindsDamagedBytesAndCopyCarriesTheReceipts) {
  write_file("hotel.pdf", bytes_of(5000, 'h'));
  write_file("pens.pdf", "pens");
  ASSERT_EQ(add({"hotel.pdf", "pens.pdf"}, "2026-12-20", "2", "200").status, 0);
  const std::string copy = work_dir() + "/copy";
  Outcome r = run({"copy", "--to", copy});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("RECEIPTS.DAT: 2 records copied"), std::string::npos) << r.out;
  // The two listings must be equal to the letter. tool is given the directory of the copy, while
  // run works on the books of the test.
  EXPECT_EQ(tool({"receipt", "list", "--dir", copy}).out, run({"receipt", "list"}).out);
  r = tool({"receipt", "get", "--date", "2026-12-20", "--type", "2", "--account", "200", "-o",
            "out", "--dir", copy});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("out/hotel.pdf"), bytes_of(5000, 'h'));
  EXPECT_EQ(tool({"check", "--dir", copy}).status, 0);

  // The damage is done after the first copy was made and checked. The content is addressed by the
  // name computed from its bytes, the same name under which the store keeps it.
  hurt_receipt(runtime::content_name(bytes_of(5000, 'h')));
  r = run({"check"});
  EXPECT_EQ(r.status, 1);
  // One damaged content shows up in two ways: its bytes do not fit the hash in its name, and at 4
  // bytes ("hurt") it is shorter than the 5000 the receipt records. The first message also names
  // the receipt that uses it.
  EXPECT_NE(r.out.find("RECEIPTS.DAT: content " + runtime::content_name(bytes_of(5000, 'h')) +
                       " is damaged: its bytes are not those its hash names; it is the bytes of "
                       "receipt 1 of 2026-12-20, type 2, account 200, reference 0 (hotel.pdf)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("RECEIPTS.DAT: receipt 1 of 2026-12-20, type 2, account 200, reference 0"
                       " (hotel.pdf): its bytes are 4 long where it says 5000"),
            std::string::npos)
      << r.out;
  // Damaged bytes are never handed on as a receipt, nor copied as sound.
  r = run({"receipt", "get", "hotel.pdf", "--date", "2026-12-20", "--type", "2", "--account", "200",
           "-o", "again"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
  // The refusal must come before anything is written, so not even a partial file may be there.
  EXPECT_FALSE(std::filesystem::exists("again/hotel.pdf"));
  // A directory of its own, as the first copy is still in the other one.
  r = run({"copy", "--to", work_dir() + "/second"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
  // A RECEIPTS.DAT that is no data file at all is one problem, named once.
  if (!maker_->location().is_server()) {
    // Possible on the file store alone, where RECEIPTS.DAT is a file that can be replaced whole.
    write_file(dir_ + "/RECEIPTS.DAT", "garbage\n");
    r = run({"check"});
    EXPECT_EQ(r.status, 1);
    // The file's name must not be put in front of a message that begins with it already, and the
    // count below must be exactly 1.
    EXPECT_EQ(r.out.find("RECEIPTS.DAT: RECEIPTS.DAT"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n1 problem found: the books are damaged\n"), std::string::npos) << r.out;
  }
}

// Derives from ToolTest and so runs once, without a store: these mistakes are found in the command
// line itself. The error text is compared whole, with the program's name in front and the pointer
// to --help behind.
TEST_F(ToolTest, WrongReceiptCommandLinesAreNamed) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"receipt"}, "receipt is followed by add, list, get, inbox or prune"},
      {{"receipt", "add", "--date", "2026-12-04", "--type", "2", "--account", "100"},
       "receipt add needs one or more files"},
      {{"receipt", "add", "x.pdf", "--type", "2", "--account", "100"}, "receipt needs --date DATE"},
      {{"receipt", "add", "x.pdf", "--date", "2026-12-04", "--account", "100"},
       "receipt add needs --type N"},
      {{"receipt", "get", "--date", "2026-12-04", "--type", "2", "--account", "100"},
       "receipt get needs -o DIR, the directory to write into"},
      {{"receipt", "list", "--over", "5"}, "--over goes with --missing"},
      {{"receipt", "list", "--missing", "--over", "5.555"},
       "--over \"5.555\" is no amount (such as 75.00)"},
      {{"receipt", "inbox"}, "receipt inbox needs one directory"},
      {{"receipt", "prune", "--move"}, "--move does not go with receipt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    const Outcome r = tool(c.args);
    // Status 2 marks a wrong command line, apart from the 1 of a command that could not be carried
    // out.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("expense-tool: ") + c.message + " (see expense-tool --help)\n");
  }
}

// Without this the TEST_P tests above would not run at all; it makes one run of each for every
// kind of store that store_kinds returns.
INSTANTIATE_TEST_SUITE_P(Stores, Receipts, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           // The store's name ends up in the name of the test, where GoogleTest
                           // wants it unique and made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tool_test
