// Helpers of the store tests: ITEMS records as bytes, and reading an order of a store whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/record/packed.h"
#include "runtime/storage/store.h"
#include "tests/runtime/file_fixture.h"

namespace runtime::store {

// gtest shows a status by its name.
inline void PrintTo(Status status, std::ostream* out) { *out << status_name(status); }

}  // namespace runtime::store

namespace store_test {

using runtime::store::Entry;
using runtime::store::Seek;
using runtime::store::Status;
using runtime::store::Window;
using runtime::store::Store;
using Bytes = std::vector<uint8_t>;

// An ITEMS record (file_fixture.h): NUM 5 digits at 0, GROUP 3 digits at 3, PRICE 5.2 at 5,
// NAME 3 bytes at 9.
inline Bytes item(int64_t num, int64_t group = 0, std::string_view name = "abc",
                  int64_t price = 0) {
  Bytes r(12, ' ');
  EXPECT_TRUE(runtime::pack_decimal(num, 5, r.data()));
  EXPECT_TRUE(runtime::pack_decimal(group, 3, r.data() + 3));
  EXPECT_TRUE(runtime::pack_decimal(price, 7, r.data() + 5));
  for (size_t i = 0; i < 3 && i < name.size(); ++i) r[9 + i] = static_cast<uint8_t>(name[i]);
  return r;
}

inline int64_t num_of(const Bytes& r) { return runtime::unpack_decimal(r.data(), 5); }

// The NUMs of an order, read forwards (kFirst, then kAfter) or backwards (kLast, kBefore).
inline std::vector<int64_t> walk(Store& s, int order, bool forward = true) {
  std::vector<int64_t> nums;
  Entry e;
  Bytes r(12);
  Status st = s.find(order, forward ? Seek::kFirst : Seek::kLast, {}, 0, &e, r.data());
  while (st == Status::kOk) {
    nums.push_back(num_of(r));
    if (nums.size() > 10000) break;
    const std::vector<int64_t> at = e.cols;
    st = s.find(order, forward ? Seek::kAfter : Seek::kBefore, at, 0, &e, r.data());
  }
  EXPECT_EQ(st, Status::kNotFound) << s.message();
  return nums;
}

// Adds a record; its number (0 when refused).
inline int64_t add(Store& s, const Bytes& r, Status expected = Status::kOk) {
  int64_t recno = 0;
  const Status st = s.insert(r.data(), &recno);
  EXPECT_EQ(st, expected) << s.message();
  return st == Status::kOk ? recno : 0;
}

// The record with that number (empty when there is none).
inline Bytes read(Store& s, int64_t recno) {
  Bytes r(12);
  const Status st = s.read(recno, r.data());
  EXPECT_TRUE(st == Status::kOk || st == Status::kNotFound) << s.message();
  return st == Status::kOk ? r : Bytes{};
}

inline int64_t count(Store& s) {
  int64_t n = -1;
  EXPECT_EQ(s.count(&n), Status::kOk) << s.message();
  return n;
}

}  // namespace store_test
