// Bulk work of many adds in no order with the unique key deferred to the commit, as an import
// does it: the adds go in, another program reads the file as it was until the commit, and the
// commit makes the key as the layout says (a check finds nothing); a value added twice fails
// the commit, which leaves the file as it was before the bulk work, key and all. Before the key
// is deferred for good (the first adds) a value twice is refused at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::TempDir;

// IDS.DAT, 8 bytes: ID decimal 7 at 0 (ID_KEY, unique), VALUE decimal 5 at 4.
FileDef ids_layout() {
  FieldDef id = decimal_field("ID", 0, 7, 0);
  FieldDef value = decimal_field("VALUE", 4, 5, 0);
  FileDef def{"IDS", 8, {id, value}, {}};
  def.keys.push_back(KeyDef{"ID_KEY", {component(id)}, true, false});
  return def;
}

struct Ids {
  Ids() : file(ids_layout()), id(file.buffer(), 0, 7, 0), id_key(file, 0) {}
  int add_id(int64_t n) {
    clear(file);
    id.set_scaled(n);
    add(file);
    return errorcode();
  }
  KeyedFile file;
  DecimalField id;
  Key id_key;
};

// More adds in no order than the store takes before it defers its keys.
constexpr int64_t kAdds = 300000;

std::vector<int64_t> shuffled_ids() {
  std::vector<int64_t> ids(kAdds);
  for (int64_t i = 0; i < kAdds; ++i) ids[static_cast<size_t>(i)] = 1000 + i;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(11));
  return ids;
}

int64_t problems_of(KeyedFile& file) {
  return verify(file, [](const std::string& line) { ADD_FAILURE() << line; });
}

TEST(DeferredKeys, ManyAddsInNoOrderAreKeyedAtTheCommit) {
  TempDir dir;
  Ids ids;
  create(ids.file);
  for (int64_t n : {1, 2, 3}) ASSERT_EQ(ids.add_id(n), 0);
  begin_bulk(ids.file);
  defer_unique_keys(ids.file);
  ASSERT_EQ(errorcode(), 0);
  for (int64_t n : shuffled_ids()) ASSERT_EQ(ids.add_id(n), 0) << n;
  // Another program reads the file as it was, its key too.
  Ids other;
  open_read_only(other.file);
  EXPECT_EQ(records(other.file), 3);
  other.id.set_scaled(1000);
  get(other.file, other.id_key);
  EXPECT_EQ(errorcode(), kRecordNotFound);
  close(other.file);
  commit_bulk(ids.file);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(problems_of(ids.file), 0);
  EXPECT_EQ(records(ids.file), kAdds + 3);
  // In the key's order, every id once.
  set(ids.id_key);
  int64_t expected = 1, read = 0;
  for (next(ids.file); errorcode() == 0; next(ids.file), ++read) {
    ASSERT_EQ(ids.id.scaled(), expected) << "entry " << read;
    expected = expected == 3 ? 1000 : expected + 1;
  }
  EXPECT_EQ(read, kAdds + 3);
  open_read_only(other.file);
  EXPECT_EQ(records(other.file), kAdds + 3);
  close(other.file);
}

TEST(DeferredKeys, AValueAddedTwiceFailsTheCommitAndLeavesTheFileAsItWas) {
  TempDir dir;
  Ids ids;
  create(ids.file);
  for (int64_t n : {1, 2, 3}) ASSERT_EQ(ids.add_id(n), 0);
  begin_bulk(ids.file);
  defer_unique_keys(ids.file);
  // While the key is still kept, a value twice is refused at once.
  ASSERT_EQ(ids.add_id(2), kDuplicateKey);
  const std::vector<int64_t> shuffled = shuffled_ids();
  for (int64_t n : shuffled) ASSERT_EQ(ids.add_id(n), 0) << n;
  ASSERT_EQ(ids.add_id(shuffled.front()), 0) << "past the first adds the commit refuses it";
  commit_bulk(ids.file);
  EXPECT_EQ(errorcode(), kDuplicateKey) << last_error_detail();
  EXPECT_FALSE(in_bulk(ids.file));
  EXPECT_EQ(records(ids.file), 3);
  EXPECT_EQ(problems_of(ids.file), 0) << "the key is there, made as the layout says";
  ASSERT_EQ(ids.add_id(3), kDuplicateKey);
  ASSERT_EQ(ids.add_id(4), 0);
  close(ids.file);
}

}  // namespace
}  // namespace runtime
