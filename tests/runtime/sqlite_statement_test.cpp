// The prepared statement every part of the storage uses: what a failed preparation, a query of
// one value and a run leave behind, and that a statement moved away is finalized with its new
// owner.
#include "runtime/sqlite/internal/sqlite_statement.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace runtime::internal {
namespace {

class StatementTest : public ::testing::Test {
 protected:
  StatementTest() {
    sqlite3_open(":memory:", &db_);
    sqlite3_exec(db_, "CREATE TABLE t(n INTEGER, s TEXT)", nullptr, nullptr, nullptr);
  }
  ~StatementTest() override { EXPECT_EQ(sqlite3_close(db_), SQLITE_OK) << "a statement left"; }
  sqlite3* db_ = nullptr;
};

TEST_F(StatementTest, AFailedPreparationHoldsNoStatementAndItsCode) {
  Statement bad(db_, "SELECT nothing FROM nowhere");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.prepare_rc(), SQLITE_ERROR);
  Statement none;
  EXPECT_FALSE(none.ok());
}

TEST_F(StatementTest, QueriesOfOneValueTellNoRowAndNullFromAValue) {
  Statement insert(db_, "INSERT INTO t(n, s) VALUES(?1, ?2)");
  ASSERT_TRUE(insert.ok());
  EXPECT_EQ(insert.run({7, 8}), SQLITE_DONE);
  EXPECT_EQ(insert.run({9}), SQLITE_DONE);  // the bindings of the run before are cleared

  struct {
    const char* sql;
    int rc;
    int64_t value;
  } const kCases[] = {
      {"SELECT max(n) FROM t", SQLITE_ROW, 9},
      {"SELECT n FROM t WHERE n = 100", SQLITE_DONE, -1},       // no row
      {"SELECT max(n) FROM t WHERE n > 100", SQLITE_DONE, -1},  // NULL
      {"SELECT s FROM t WHERE n = 9", SQLITE_DONE, -1},  // the NULL that the cleared binding left
      {"SELECT s FROM t WHERE n = 7", SQLITE_ROW, 8},
  };
  for (const auto& c : kCases) {
    Statement query(db_, c.sql);
    ASSERT_TRUE(query.ok()) << c.sql;
    int64_t value = -1;
    EXPECT_EQ(query.number(&value), c.rc) << c.sql;
    EXPECT_EQ(value, c.value) << c.sql;
    EXPECT_EQ(query.number(&value), c.rc) << c.sql << " (asked again: reset after the step)";
  }
  Statement text(db_, "SELECT s FROM t ORDER BY n");
  std::string s = "x";
  EXPECT_EQ(text.text(&s), SQLITE_ROW);
  EXPECT_EQ(s, "8");
}

TEST_F(StatementTest, AMovedStatementIsFinalizedOnce) {
  Statement first(db_, "SELECT 1");
  Statement second(std::move(first));
  EXPECT_FALSE(first.ok());
  ASSERT_TRUE(second.ok());
  Statement third(db_, "SELECT 2");
  third = std::move(second);  // the statement third held is finalized here
  int64_t value = 0;
  EXPECT_EQ(third.number(&value), SQLITE_ROW);
  EXPECT_EQ(value, 1);
}  // the fixture's close fails should any statement be left unfinalized

}  // namespace
}  // namespace runtime::internal
