// Checking the books: sound books pass without a byte of them changing; every kind of damage
// is named, and a damaged file never stops the check of the others.
#include <sqlite3.h>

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

TEST_F(Check, DamageIsNamed) {
  struct {
    const char* name;
    const char* file;
    const char* sql;  // the damage; "" to remove the file, "text" to write text over it
    const char* found;
  } kCases[] = {
      {"bad digit", "TRANSACT.DAT",
       "UPDATE records SET data = x'0F' || substr(data, 2) WHERE recno = 1",
       "TRANSACT.DAT: record 1: field DATE holds no valid number"},
      {"short record", "ACCOUNTS.DAT", "UPDATE records SET data = x'0001' WHERE recno = 2",
       "ACCOUNTS.DAT: record 2: 2 bytes, 23 expected"},
      {"stored key", "TRANSACT.DAT", "UPDATE records SET c0 = c0 + 1 WHERE recno = 2",
       "TRANSACT.DAT: record 2: a stored key value differs from the record"},
      {"duplicate key", "TYPES.DAT",
       "DROP INDEX key_0; CREATE INDEX key_0 ON records(c0);"
       "UPDATE records SET data = (SELECT data FROM records WHERE recno = 1), c0 = 1 "
       "WHERE recno = 2",
       "TYPES.DAT: record 1 and record 2 share one value of TYPE_KEY"},
      {"free and used", "ACCOUNTS.DAT", "INSERT INTO free_numbers VALUES(1)",
       "ACCOUNTS.DAT: record 1: its number is also listed as free"},
      {"type code", "TYPES.DAT",
       "UPDATE records SET data = x'0000' || substr(data, 3), c0 = 0 WHERE recno = 1",
       "TYPES.DAT: record 1: type code outside 1 ... 9"},
      {"no database", "TYPES.DAT", "text", "TYPES.DAT: INVALID DATA FILE"},
      {"missing", "ACCOUNTS.DAT", "", "ACCOUNTS.DAT: FILE NOT FOUND"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string saved = read_file(c.file);
    if (std::string(c.sql).empty()) {
      std::remove(c.file);
    } else if (std::string(c.sql) == "text") {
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

}  // namespace
}  // namespace tool_test
