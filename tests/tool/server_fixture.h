// Tests of the tool on books on the tests' PostgreSQL server (tests/support/pg_server.h): each
// test has a fresh database of its own; where PostgreSQL is not installed the tests skip.
#pragma once

#include <string>

#include "tests/support/pg_server.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {

class ServerToolTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    std::string why;
    bool installed = false;
    server_ = testing_support::PgServer::get(&why, &installed);
    if (!installed) GTEST_SKIP() << why;
    ASSERT_NE(server_, nullptr) << why;
    static int databases = 0;
    database_ = "tool_" + std::to_string(++databases);
    ASSERT_EQ(server_->fresh_database(database_), "");
    uri_ = server_->uri(database_);
  }

  testing_support::PgServer* server_ = nullptr;
  std::string database_;
  std::string uri_;
};

}  // namespace tool_test
