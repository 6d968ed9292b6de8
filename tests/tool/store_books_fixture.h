// Fixture of the tool's tests run against each kind of store (tests/support/store_makers.h):
// the books live where the store maker of the test's parameter puts them, and run() and load()
// work on those books. A store the machine cannot make (no server) skips the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/store_makers.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {

template <typename Base = ToolTest>
class StoreBooksTest : public Base,
                       public ::testing::WithParamInterface<testing_support::StoreKind> {
 protected:
  // Makes the store of the parameter ready, then the base's set-up. A fixture's own SetUp calls
  // this first and returns when the test is skipped or failed.
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    Base::SetUp();
    dir_ = maker_->location().text();
  }
  // Whether the fixture's own set-up stops after SetUp() above.
  static bool stopped() {
    return ::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure();
  }

  // Runs the tool on the books of the store.
  Outcome run(std::vector<std::string> args) {
    args.insert(args.end(), {"--dir", dir_});
    return this->tool(args);
  }
  // Imports a CSV text into a table of the books of the store; the import must succeed.
  void load(const std::string& table, const std::string& csv) {
    this->write_file(table + ".csv", csv);
    const Outcome r = run({"import", table, table + ".csv"});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::unique_ptr<testing_support::StoreMaker> maker_;
  std::string dir_;
};

}  // namespace tool_test
