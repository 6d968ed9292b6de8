// Building an index after every kind of change, for small values and for values far beyond 32
// bits; an index whose components are too wide to pack into 16 bytes an entry, and one whose
// stored key values lie beyond their digits (damage from outside), still read in order; and
// reading on with next while the file changes under the position; an index built inside a
// moment of reading, which keeps its records sorted (in memory or in runs of a temporary file),
// reads in every way as one built outside it, before and after the file changes under it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"
#include "runtime/sqlite/sqlite_store.h"
#include "runtime/storage/record_sort.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

// BIG.DAT, 12 bytes: ID decimal 5 at 0, VALUE decimal 15 at 3 (far beyond 32 bits); ID_KEY is
// a unique key, VALUE_INDEX an index on VALUE.
struct Big {
  static FileDef layout() {
    FieldDef id = decimal_field("ID", 0, 5, 0);
    FieldDef value = decimal_field("VALUE", 3, 15, 0);
    FileDef def{"BIG", 12, {id, value}, {}};
    def.keys.push_back(KeyDef{"ID_KEY", {component(id)}, true, false});
    def.keys.push_back(KeyDef{"VALUE_INDEX", {component(value)}, false, true});
    return def;
  }
  Big()
      : file(layout()),
        id(file.buffer(), 0, 5, 0),
        value(file.buffer(), 3, 15, 0),
        id_key(file, 0),
        value_index(file, 1) {
    create(file);
  }
  void add_record(int64_t i, int64_t v) {
    clear(file);
    id.set_scaled(i);
    value.set_scaled(v);
    add(file);
    ASSERT_EQ(errorcode(), 0);
  }
  // The ids in the order of the index.
  std::vector<int64_t> by_value() {
    std::vector<int64_t> ids;
    set(value_index);
    for (next(file); errorcode() == 0; next(file)) ids.push_back(id.scaled());
    return ids;
  }
  KeyedFile file;
  DecimalField id, value;
  Key id_key, value_index;
};

class IndexBuild : public ::testing::Test {
 protected:
  testing::TempDir dir_;
};

TEST_F(IndexBuild, ReflectsAddsChangesAndDeletesForSmallAndLargeValues) {
  struct {
    const char* name;
    int64_t scale;  // the values are multiples of it
  } kCases[] = {{"32-bit values", 1}, {"values beyond 32 bits", 100000000000LL}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Big big;
    const int64_t kValues[] = {-1, 0, -2, 2, -1, -2};  // of ids 1 ... 6
    for (int64_t i = 1; i <= 6; ++i) big.add_record(i, kValues[i - 1] * c.scale);
    build(big.value_index);
    ASSERT_EQ(errorcode(), 0);
    // values: 1->-1, 2->0, 3->-2, 4->2, 5->-1, 6->-2: ties go by record number.
    EXPECT_EQ(big.by_value(), (std::vector<int64_t>{3, 6, 1, 5, 2, 4}));
    build(big.value_index);  // a rebuild of a current index changes nothing
    EXPECT_EQ(big.by_value(), (std::vector<int64_t>{3, 6, 1, 5, 2, 4}));

    big.id.set_scaled(6);
    get(big.file, big.id_key);
    erase(big.file);
    big.id.set_scaled(4);
    get(big.file, big.id_key);
    big.value.set_scaled(-3 * c.scale);
    put(big.file);
    big.add_record(7, 1 * c.scale);
    // Until it is built the index holds what it held: record 7 took the deleted record's number.
    EXPECT_EQ(big.by_value(), (std::vector<int64_t>{3, 7, 1, 5, 2, 4}));
    build(big.value_index);
    EXPECT_EQ(big.by_value(), (std::vector<int64_t>{4, 3, 1, 5, 2, 7}));
    EXPECT_EQ(records(big.value_index), 6);
    close(big.file);
  }
}

// A file far larger than a batch of rows, its values in no order: the index, built beside
// its reading, reads every record once in the index's order, from the first entry and after a
// jump into the middle.
TEST_F(IndexBuild, ALargeFileReadsInOrder) {
  Big big;
  constexpr int64_t kRecords = 70000;
  begin_bulk(big.file);
  for (int64_t i = 1; i <= kRecords; ++i) big.add_record(i, (i * 7919) % 1000 - 500);
  commit_bulk(big.file);
  ASSERT_EQ(errorcode(), 0);
  build(big.value_index);
  ASSERT_EQ(errorcode(), 0);
  std::vector<std::pair<int64_t, int64_t>> expected;  // value, id
  for (int64_t i = 1; i <= kRecords; ++i) expected.emplace_back((i * 7919) % 1000 - 500, i);
  std::sort(expected.begin(), expected.end());
  std::vector<std::pair<int64_t, int64_t>> read;
  set(big.value_index);
  for (next(big.file); errorcode() == 0; next(big.file)) {
    read.emplace_back(big.value.scaled(), big.id.scaled());
  }
  EXPECT_EQ(read, expected);
  close(big.file);
}

// An index built from a window holds the records of the window, whether the window takes in
// every value of a key's first component (the records are then read without a test each), a
// part of them, or lies over a component no key leads with (whose share cannot be measured).
TEST_F(IndexBuild, AWindowHoldsItsRecordsWhateverItsShare) {
  FieldDef id = decimal_field("ID", 0, 5, 0);
  FieldDef value = decimal_field("VALUE", 3, 9, 0);
  FileDef def{"SHARE", 8, {id, value}, {}};
  def.keys.push_back(KeyDef{"ID_KEY", {component(id)}, true, false});
  def.keys.push_back(KeyDef{"BY_VALUE", {component(value), component(id)}, false, true});
  KeyedFile file(def);
  DecimalField id_field(file.buffer(), 0, 5, 0);
  DecimalField value_field(file.buffer(), 3, 9, 0);
  Key by_value(file, 1);
  create(file);
  constexpr int64_t kRecords = 3000;  // enough for the build to read the records themselves
  const auto value_of = [](int64_t i) { return (i * 7919) % 1000; };
  begin_bulk(file);
  for (int64_t i = 1; i <= kRecords; ++i) {
    clear(file);
    id_field.set_scaled(i);
    value_field.set_scaled(value_of(i));
    add(file);
  }
  commit_bulk(file);
  ASSERT_EQ(errorcode(), 0);
  const KeyComponent ids = component(id);
  const KeyComponent values = component(value);
  const struct {
    const char* name;
    KeyComponent over;
    int64_t lo, hi;
  } kCases[] = {
      {"every id", ids, 1, kRecords},
      {"wider than every id", ids, -5, 99999},
      {"all ids but the first", ids, 2, kRecords},
      {"a tenth of the ids", ids, 1001, 1300},
      {"values no key leads with", values, 100, 699},
      {"every value", values, 0, 999},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int64_t, int64_t>> expected;  // value, id
    for (int64_t i = 1; i <= kRecords; ++i) {
      const int64_t v = c.over == ids ? i : value_of(i);
      if (v >= c.lo && v <= c.hi) expected.emplace_back(value_of(i), i);
    }
    std::sort(expected.begin(), expected.end());
    build(by_value, c.over, c.lo, c.hi);
    ASSERT_EQ(errorcode(), 0);
    EXPECT_EQ(records(by_value), static_cast<int64_t>(expected.size()));
    std::vector<std::pair<int64_t, int64_t>> read;
    set(by_value);
    for (next(file); errorcode() == 0; next(file)) {
      read.emplace_back(value_field.scaled(), id_field.scaled());
    }
    EXPECT_EQ(read, expected);
  }
  close(file);
}

// WIDE.DAT, 30 bytes: three decimals of 18 digits and a key over them in reverse: entries of
// 3 x 61 bits and a record number do not fit 16 bytes, and are kept as rows of numbers.
TEST_F(IndexBuild, WideEntriesAndValuesBeyondTheirDigitsReadInOrder) {
  FieldDef a = decimal_field("A", 0, 18, 0), b = decimal_field("B", 10, 18, 0),
           c = decimal_field("C", 20, 18, 0);
  FileDef def{"WIDE", 30, {a, b, c}, {}};
  def.keys.push_back(KeyDef{"A_KEY", {component(a)}, true, false});
  def.keys.push_back(KeyDef{"CBA_INDEX", {component(c), component(b), component(a)}, false, true});
  KeyedFile file(def);
  DecimalField fa(file.buffer(), a), fb(file.buffer(), b), fc(file.buffer(), c);
  Key cba(file, 1);
  create(file);
  const int64_t big = 999999999999999999;  // 18 nines
  const struct {
    int64_t a, b, c;
  } kRecords[] = {{1, 5, big}, {2, -big, 7}, {3, big, 7}, {4, 0, -big}, {5, 1, 7}};
  for (const auto& r : kRecords) {
    clear(file);
    fa.set_scaled(r.a);
    fb.set_scaled(r.b);
    fc.set_scaled(r.c);
    add(file);
    ASSERT_EQ(errorcode(), 0);
  }
  auto in_order = [&] {
    std::vector<int64_t> as;
    set(cba);
    for (next(file); errorcode() == 0; next(file)) as.push_back(fa.scaled());
    return as;
  };
  build(cba);
  EXPECT_EQ(in_order(), (std::vector<int64_t>{4, 2, 5, 3, 1}));

  // An index of BIG.DAT whose stored value of record 2 lies beyond its 15 digits.
  Big big_file;
  for (int64_t i = 1; i <= 4; ++i) big_file.add_record(i, 10 * i);
  sqlite3_exec(runtime::internal::sqlite_connection(big_file.file),
               "UPDATE records SET c1 = -9223372036854775807 WHERE recno = 2", nullptr, nullptr,
               nullptr);
  build(big_file.value_index);
  EXPECT_EQ(big_file.by_value(), (std::vector<int64_t>{2, 1, 3, 4}));
}

// Every way of reading an index, as one text: through it forward and backward, from positions
// below, on, between and above its values (on and back), skips either way from the start and
// from the middle, and gets by value.
std::string walk(Big& big) {
  std::string t;
  const auto id = [&] {
    t += errorcode() == 0 ? std::to_string(big.id.scaled()) : "e" + std::to_string(errorcode());
    t += ' ';
  };
  set(big.value_index);
  for (next(big.file); errorcode() == 0; next(big.file)) id();
  t += "| ";
  set(big.value_index);
  for (previous(big.file); errorcode() == 0; previous(big.file)) id();
  for (int64_t v : {-9000, -500, -3, 0, 7, 250, 499, 500, 9000}) {
    t += "| at " + std::to_string(v) + ": ";
    clear(big.file);
    big.value.set_scaled(v);
    set(big.value_index, big.value_index);
    for (int i = 0; i < 3; ++i) {
      next(big.file);
      id();
    }
    t += eof(big.file) ? "eof " : "";
    for (int i = 0; i < 5; ++i) {
      previous(big.file);
      id();
    }
    t += bof(big.file) ? "bof " : "";
    clear(big.file);
    big.value.set_scaled(v);
    get(big.file, big.value_index);
    id();
  }
  for (int64_t n : {1, 100, 1999, 2999, 5000}) {
    t += "| skip " + std::to_string(n) + ": ";
    set(big.value_index);
    skip(big.file, n);
    next(big.file);
    id();
    skip(big.file, -n / 2);
    next(big.file);
    id();
    set(big.value_index);
    skip(big.file, -n);
    previous(big.file);
    id();
  }
  return t;
}

TEST_F(IndexBuild, AnIndexBuiltInAMomentReadsAsOneBuiltOutsideIt) {
  constexpr int64_t kRecords = 3000;  // enough for the build to read the records themselves
  const auto fill = [&](Big& big) {
    begin_bulk(big.file);
    for (int64_t i = 1; i <= kRecords; ++i) big.add_record(i, (i * 7919) % 1000 - 500);
    commit_bulk(big.file);
    ASSERT_EQ(errorcode(), 0);
  };
  // Under the index: a record deleted, one changed to another value, one added.
  const auto change = [&](Big& big) {
    for (int64_t i : {17, 1500}) {
      big.id.set_scaled(i);
      get(big.file, big.id_key);
      erase(big.file);
    }
    big.id.set_scaled(99);
    get(big.file, big.id_key);
    big.value.set_scaled(7);
    put(big.file);
    big.add_record(kRecords + 1, 0);
    ASSERT_EQ(errorcode(), 0);
  };
  std::string before, after;
  {
    Big big;
    fill(big);
    build(big.value_index);
    before = walk(big);
    change(big);
    after = walk(big);
    close(big.file);
  }
  const struct {
    const char* name;
    size_t budget;  // of the sorter
  } kCases[] = {{"in memory", 0}, {"in fifty runs of a temporary file", 4096}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    internal::set_sort_budget(c.budget);
    Big big;
    fill(big);
    begin_read(big.file);
    build(big.value_index);
    reset_counters(big.file);
    EXPECT_EQ(walk(big), before);
    EXPECT_EQ(counters(big.file).storage_reads, 0) << "the records come with the index";
    change(big);  // the moment ends with the first write
    EXPECT_EQ(walk(big), after);
    end_read(big.file);
    close(big.file);
  }
  internal::set_sort_budget(0);
}

TEST_F(IndexBuild, ReadingOnSeesWritesMadeOnTheWay) {
  Big big;
  for (int64_t i = 1; i <= 3; ++i) big.add_record(i * 10, 0);
  set(big.id_key);
  next(big.file);
  EXPECT_FALSE(eof(big.file));
  EXPECT_EQ(big.id.scaled(), 10);
  big.add_record(15, 0);  // right after the current record
  next(big.file);
  EXPECT_EQ(big.id.scaled(), 15);
  big.id.set_scaled(20);
  get(big.file, big.id_key);
  erase(big.file);  // the next record goes
  next(big.file);
  EXPECT_EQ(big.id.scaled(), 30);
  EXPECT_TRUE(eof(big.file));
}

}  // namespace
}  // namespace runtime
