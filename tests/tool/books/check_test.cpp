// Checking the books: sound books pass without a byte of them changing; every kind of damage
// is named, and a damaged file never stops the check of the others.
#include <sqlite3.h>

#include <filesystem>
#include <map>

#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

class Check : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "01/05/91,1,100,17,12.38,Office Depot\n"
           "01/06/91,2,200,18,1234.50,Flight\n");
  }

  // Runs SQL straight on a data file, as damage from outside would change it.
  static void damage(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }
};

TEST_F(Check, SoundBooksPassAndStayAsTheyWere) {
  const std::string before = read_file("TRANSACT.DAT") + read_file("TYPES.DAT");
  Outcome r = tool({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "the books are sound\n");
  EXPECT_EQ(read_file("TRANSACT.DAT") + read_file("TYPES.DAT"), before);
}

// A text holding the glyph of a control code (books from before the import refused one, or
// imported as stored) is sound, but a printed report sends the code to the printer: a warning
// names the record and the field.
TEST_F(Check, TextsHoldingAControlCodeAreWarningsOfSoundBooks) {
  write_file("a.csv", "number,description\n400,Note \xe2\x99\xaa\n");
  ASSERT_EQ(tool({"import", "accounts", "a.csv", "--as-stored"}).status, 0);
  write_file("t.csv",
             "date,type,account,reference,amount,description\n"
             "01/07/91,1,100,19,1.00,Pay\xe2\x97\x99"
             "ee\n"
             "2026-12-22,1,100,20,1.00,Hotel\n");
  ASSERT_EQ(tool({"import", "transactions", "t.csv", "--as-stored"}).status, 0);
  Outcome r = tool({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "ACCOUNTS.DAT: record 4 (account 400): warning: the description holds "
            "\"\xe2\x99\xaa\", a character whose code in the PC character set is a printer's "
            "control code\n"
            "TRANSACT.DAT: record 3 (date 1991-01-07, type 1, account 100, reference 19): "
            "warning: the description holds \"\xe2\x97\x99\", a character whose code in the PC "
            "character set is a printer's control code\n"
            "TRANSACT.DAT: record 4 (date 2026-12-22, type 1, account 100, reference 20): "
            "warning: dated 2026-12-22, outside the date window legacy (01/01/89 ... 12/31/99)\n"
            "the books are sound; 1 transaction is dated outside the date window; 2 texts hold a "
            "printer's control code\n");
}

TEST_F(Check, DamageIsNamed) {
  struct {
    const char* name;
    const char* file;
    const char* sql;  // the damage; "text" to write text over the file
    const char* found;
  } kCases[] = {
      {"bad digit", "TRANSACT.DAT",
       "UPDATE records SET data = x'0F' || substr(data, 2) WHERE recno = 1",
       "TRANSACT.DAT: record 1 (day 9069404, type 1, account 100, reference 17): field DATE holds "
       "no valid number"},
      {"short record", "ACCOUNTS.DAT", "UPDATE records SET data = x'0001' WHERE recno = 2",
       "ACCOUNTS.DAT: record 2: 2 bytes, 23 expected"},
      {"stored key", "TRANSACT.DAT", "UPDATE records SET c0 = c0 + 1 WHERE recno = 2",
       "TRANSACT.DAT: record 2 (1991-01-06, type 2, account 200, reference 18): a stored key "
       "value differs from the record"},
      {"duplicate key", "TYPES.DAT",
       "DROP INDEX key_0; CREATE INDEX key_0 ON records(c0);"
       "UPDATE records SET data = (SELECT data FROM records WHERE recno = 1), c0 = 1 "
       "WHERE recno = 2",
       "TYPES.DAT: record 1 and record 2 share one value of TYPE_KEY"},
      {"free and used", "ACCOUNTS.DAT", "INSERT INTO free_numbers VALUES(1)",
       "ACCOUNTS.DAT: record 1: its number is also listed as free"},
      {"type code", "TYPES.DAT",
       "UPDATE records SET data = x'0000' || substr(data, 3), c0 = 0 WHERE recno = 1",
       "TYPES.DAT: record 1 (type 0): type code outside 1 ... 9"},
      {"no database", "TYPES.DAT", "text", "TYPES.DAT: INVALID DATA FILE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string saved = read_file(c.file);
    if (std::string(c.sql) == "text") {
      write_file(c.file, "date,type\n");
    } else {
      damage(c.file, c.sql);
    }
    Outcome r = tool({"check"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.found), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the books are damaged"), std::string::npos) << r.out;
    // The other files were checked too: their records were read without complaint.
    EXPECT_EQ(r.out.find("TRANSACT.DAT") == std::string::npos,
              std::string(c.file) != "TRANSACT.DAT")
        << r.out;
    for (const char* side : {"-wal", "-shm"}) std::remove((std::string(c.file) + side).c_str());
    write_file(c.file, saved);
    ASSERT_EQ(tool({"check"}).status, 0) << "the books are sound again";
  }
}

// Every stored field is held to the rules of the forms and the import; each problem is one line
// naming the file, the record number and the record's key, a problem the storage finds too.
TEST_F(Check, StoredFieldsKeepTheFormsRules) {
  struct {
    const char* name;
    const char* file;
    const char* sql;
    const char* found;
  } kCases[] = {
      {"a NUL in a description", "TRANSACT.DAT",
       "UPDATE records SET data = substr(data, 1, 20) || x'00' || substr(data, 22) WHERE recno = 1",
       "TRANSACT.DAT: record 1 (1991-01-05, type 1, account 100, reference 17): field DESC holds a "
       "NUL byte at character 5 (a text the import refuses)"},
      {"a NUL in an account's name", "ACCOUNTS.DAT",
       "UPDATE records SET data = substr(data, 1, 3) || x'00' || substr(data, 5) WHERE recno = 2",
       "ACCOUNTS.DAT: record 2 (account 200): field ACCT_DESC holds a NUL byte at character 1"},
      {"a negative reference", "TRANSACT.DAT",
       "UPDATE records SET data = substr(data, 1, 6) || x'80' || substr(data, 8), c3 = -c3 "
       "WHERE recno = 2",
       "TRANSACT.DAT: record 2 (1991-01-06, type 2, account 200, reference -18): field REFERENCE "
       "holds -18, a negative number where the forms take digits only"},
      {"digits that are no digits", "TRANSACT.DAT",
       "UPDATE records SET data = substr(data, 1, 13) || x'AA' || substr(data, 15) WHERE recno = 2",
       "TRANSACT.DAT: record 2 (1991-01-06, type 2, account 200, reference 18): field AMOUNT holds "
       "no valid number"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string saved = read_file(c.file);
    damage(c.file, c.sql);
    Outcome r = tool({"check"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.rfind(c.found, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n1 problem found: the books are damaged\n"), std::string::npos)
        << "one line for the one problem:\n"
        << r.out;
    for (const char* side : {"-wal", "-shm"}) std::remove((std::string(c.file) + side).c_str());
    write_file(c.file, saved);
  }
}

// STMTIDS.DAT, made by the first statement import, is checked as the other files are: the
// storage's own verification and the rules of a remembered id, each problem named by the file,
// the record and its key (the id's hash and serial). An id still being imported is sound.
TEST_F(Check, TheStatementIdsAreCheckedWhenThere) {
  write_file("bank.csv",
             "date,type,account,amount,description,id\n"
             "01/07/91,1,100,3.00,Paper,A1\n"
             "01/08/91,2,200,4.00,Taxi,A2\n");
  ASSERT_EQ(tool({"import", "statement", "bank.csv", "--format", "csv", "--type", "1", "--account",
                  "100"})
                .status,
            0);
  ASSERT_EQ(tool({"check"}).out, "the books are sound\n");
  // The hash of each record's id, as its key names it.
  std::map<int64_t, std::string> hash;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("STMTIDS.DAT", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT recno, c0 FROM records", -1, &stmt, nullptr),
              SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      hash[sqlite3_column_int64(stmt, 0)] = std::to_string(sqlite3_column_int64(stmt, 1));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  ASSERT_EQ(hash.size(), 2u);
  struct {
    const char* name;
    const char* sql;  // the damage; "text" to write text over the file
    int record;       // the record whose key the line names, 0 for none
    const char* line;
    const char* serial = "0";  // the serial its key holds
    const char* also = "";     // a second problem the damage brings with it
  } kCases[] = {
      {"a state that is none",
       "UPDATE records SET data = substr(data, 1, 11) || x'07' || substr(data, 13) WHERE recno = 1",
       1, "state 7 is neither 1 (being imported) nor 2 (imported)"},
      {"no date and no type",
       "UPDATE records SET data = substr(data, 1, 12) || x'000000000000' || substr(data, 19) "
       "WHERE recno = 2",
       2, "no date; type code outside 1 ... 9"},
      {"a negative serial",
       "UPDATE records SET data = substr(data, 1, 9) || x'8001' || substr(data, 12), c1 = -1 "
       "WHERE recno = 2",
       2, "field SERIAL holds -1, which is never negative", "-1"},
      {"a NUL in the id",
       "UPDATE records SET data = substr(data, 1, 29) || x'00' || substr(data, 31) WHERE recno = 1",
       1, "field ID holds a NUL byte at character 2 (a text the import refuses)"},
      {"digits that are no digits, named once",
       "UPDATE records SET data = substr(data, 1, 11) || x'AA' || substr(data, 13) WHERE recno = 2",
       2, "field STATE holds no valid number"},
      {"duplicate key, its ordering no longer refusing duplicates",
       "DROP INDEX key_0; CREATE INDEX key_0 ON records(c0, c1);"
       "UPDATE records SET data = (SELECT data FROM records WHERE recno = 1), "
       "c0 = (SELECT c0 FROM records WHERE recno = 1) WHERE recno = 2",
       0, "the ordering of ID_KEY is not made as the layout says", "0",
       "STMTIDS.DAT: record 1 and record 2 share one value of ID_KEY\n"},
      {"no database", "text", 0, "INVALID DATA FILE"},
  };
  const std::string saved = read_file("STMTIDS.DAT");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.sql) == "text") {
      write_file("STMTIDS.DAT", "date,type\n");
    } else {
      damage("STMTIDS.DAT", c.sql);
    }
    std::string line = "STMTIDS.DAT: ";
    if (c.record != 0) {
      line += "record " + std::to_string(c.record) + " (id hash " + hash[c.record] + ", serial " +
              c.serial + "): ";
    }
    line += c.line;
    Outcome r = tool({"check"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.rfind(line, 0), 0u) << line << " first in:\n" << r.out;
    EXPECT_EQ(r.out.substr(r.out.find('\n')), std::string("\n") + c.also +
                                                  (*c.also == '\0' ? "1 problem" : "2 problems") +
                                                  " found: the books are damaged\n")
        << r.out;
    for (const char* side : {"-wal", "-shm"})
      std::remove((std::string("STMTIDS.DAT") + side).c_str());
    write_file("STMTIDS.DAT", saved);
  }
  // An import cut off between its two commits leaves an id being imported: no damage.
  damage(
      "STMTIDS.DAT",
      "UPDATE records SET data = substr(data, 1, 11) || x'01' || substr(data, 13) WHERE recno = 1");
  EXPECT_EQ(tool({"check"}).out, "the books are sound\n");
}

// Books whose files are not all there yet are not damaged: the missing files are named, and the
// check passes when every file that is there is sound. A link to a file that is not there is
// another matter: the books it leads to are out of reach.
TEST_F(Check, MissingFilesAreNamedNotCalledDamage) {
  struct {
    const char* name;
    std::vector<const char*> removed;
    bool dangling_link;
    int status;
    std::vector<const char*> lines;
  } kCases[] = {
      {"no transactions yet",
       {"TRANSACT.DAT"},
       false,
       0,
       {"TRANSACT.DAT is not there yet: the program makes it empty when it next starts",
        "the books are sound"}},
      {"nothing yet",
       {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"},
       false,
       0,
       {"ACCOUNTS.DAT is not there yet: the program makes it empty when it next starts",
        "TYPES.DAT is not there yet: the program makes it empty when it next starts",
        "TRANSACT.DAT is not there yet: the program makes it empty when it next starts",
        "the books are sound"}},
      {"a link to a disk that is not there",
       {"TRANSACT.DAT"},
       true,
       1,
       {"TRANSACT.DAT: FILE NOT FOUND", "1 problem found: the books are damaged"}},
  };
  const std::string binary = EXPENSE_TOOL_BINARY;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("books");
    std::filesystem::create_directory("books");
    for (const char* f : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
      std::filesystem::copy_file(f, std::string("books/") + f);
    }
    for (const char* f : c.removed) std::filesystem::remove(std::string("books/") + f);
    if (c.dangling_link) {
      std::filesystem::create_symlink("/mnt/not-mounted/TRANSACT.DAT", "books/TRANSACT.DAT");
    }
    const int status = std::system((binary + " check --dir books > out.txt").c_str());
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    const std::string out = read_file("out.txt");
    size_t at = 0;
    for (const char* line : c.lines) {
      at = out.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << " in order in:\n" << out;
    }
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(c.lines.size())) << out;
  }
}

// A file damaged deep inside (pages of its records overwritten) is reported, and the check goes
// on: the other files are read and their problems listed too.
TEST_F(Check, AMalformedFileDoesNotStopTheCheckOfTheOthers) {
  std::string csv = "number,description\n";
  for (int n = 1000; n < 4000; ++n)
    csv += std::to_string(n) + ",Account number " + std::to_string(n) + "\n";
  import("accounts", csv);
  damage("TYPES.DAT",
         "UPDATE records SET data = x'0000' || substr(data, 3), c0 = 0 WHERE recno = 2");
  damage(
      "TRANSACT.DAT",
      "UPDATE records SET data = substr(data, 1, 20) || x'00' || substr(data, 22) WHERE recno = 1");
  // The leaf pages of the records' table, but for the first and the last, are overwritten.
  std::vector<int64_t> pages;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("ACCOUNTS.DAT", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT pageno FROM dbstat WHERE name = 'records' AND pagetype = 'leaf'"
                           " ORDER BY pageno",
                           -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  if (pages.size() < 3) GTEST_SKIP() << "this SQLite has no dbstat table";
  std::string bytes = read_file("ACCOUNTS.DAT");
  for (size_t i = 1; i + 1 < pages.size(); ++i) {
    bytes.replace(static_cast<size_t>(pages[i] - 1) * 4096, 4096, std::string(4096, '\xAB'));
  }
  write_file("ACCOUNTS.DAT", bytes);
  const std::string binary = EXPENSE_TOOL_BINARY;
  const int status = std::system((binary + " check > out.txt 2> err.txt").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string out = read_file("out.txt");
  EXPECT_EQ(read_file("err.txt"), "") << "the check was not ended from inside the files";
  for (const char* found : {"ACCOUNTS.DAT: storage: ", "ACCOUNTS.DAT: cannot be read to its end",
                            "TYPES.DAT: record 2 (type 0): type code outside 1 ... 9",
                            "TRANSACT.DAT: record 1 (1991-01-05, type 1, account 100, "
                            "reference 17): field DESC holds a NUL byte",
                            "the books are damaged"}) {
    EXPECT_NE(out.find(found), std::string::npos) << found << " in:\n" << out;
  }
}

}  // namespace
}  // namespace tool_test