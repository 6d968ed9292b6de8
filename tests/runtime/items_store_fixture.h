// Fixture of the tests run against each kind of store: a new ITEMS file (file_fixture.h) made by
// the store maker of the test's parameter, and a store of it open for writing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/runtime/store_fixture.h"
#include "tests/support/store_makers.h"

namespace store_test {

class ItemsStoreTest : public ::testing::TestWithParam<testing_support::StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    std::string detail;
    ASSERT_EQ(maker_->create(runtime::testing::items_layout(), &detail), 0) << detail;
    reopen();
  }
  // Opens the file again (the store before closed), for reading only when asked.
  void reopen(bool read_only = false) {
    store_.reset();
    std::string detail;
    ASSERT_EQ(maker_->open(runtime::testing::items_layout(), read_only, &store_, &detail), 0)
        << detail;
  }

  std::unique_ptr<testing_support::StoreMaker> maker_;
  std::unique_ptr<Store> store_;
};

}  // namespace store_test
