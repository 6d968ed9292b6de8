// Keys made at the commit of many adds in no order of them (see
// SqliteStore::defer_unique_keys): a random add into a key's SQLite index larger than the page
// cache reads a page back from the log for nearly every add, so that ten million of them take
// many times ten times a million; dropped inside the transaction and made again by one sort at
// its commit, the index costs the same for every add. Adds in the key's order keep the index:
// they append to it at no cost. Another program reads the file as it was, index and all, until
// the commit, and sees the new index with the new records.
#include <sqlite3.h>

#include <algorithm>

#include "runtime/record/packed.h"
#include "runtime/sqlite/sqlite_store.h"

namespace runtime::internal {
namespace {

// The adds seen before the indexes may go: about what the page cache holds of an index.
constexpr int64_t kAddsBeforeDrop = int64_t{256} << 10;
// Adds out of order: more than one in this many.
constexpr int64_t kOutOfOrder = 100;
// The page cache of deferred work (a key index grows in the cache only until it goes) and of
// the sort that makes an index again, with the threads that sort beside the connection's own.
constexpr const char* kDeferredCache = "PRAGMA cache_size = -8192";
constexpr const char* kSortThreads = "PRAGMA threads = 2";
constexpr const char* kNoSortThreads = "PRAGMA threads = 0";

}  // namespace

void SqliteStore::defer_unique_keys() {
  if (!write_open_ || format_ < kCountedFormat) return;
  defer_keys_ = true;
  keys_dropped_ = false;
  deferred_adds_ = 0;
  out_of_order_ = 0;
  last_key_.clear();
  int64_t held = 0;
  held_before_ = count_rc(&held) == SQLITE_OK ? held : 0;
  exec(kDeferredCache);
}

int SqliteStore::note_deferred_add(const uint8_t* record) {
  if (!defer_keys_ || keys_dropped_) return SQLITE_OK;
  // The order of the first key that is not an index tells how the adds come.
  const KeyDef* first = nullptr;
  for (const KeyDef& key : def_.keys) {
    if (!key.is_index) {
      first = &key;
      break;
    }
  }
  if (first == nullptr) return SQLITE_OK;
  std::vector<int64_t> value;
  value.reserve(first->components.size());
  for (const KeyComponent& c : first->components) {
    value.push_back(unpack_decimal(record + c.offset, c.digits));
  }
  if (!last_key_.empty() && value < last_key_) ++out_of_order_;
  last_key_.swap(value);
  ++deferred_adds_;
  // A file that holds many records already costs a sort of them all to index again: its
  // indexes go only once the adds come to a share of it.
  if (deferred_adds_ < std::max(kAddsBeforeDrop, held_before_ / 4) ||
      out_of_order_ * kOutOfOrder <= deferred_adds_) {
    return SQLITE_OK;
  }
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    if (def_.keys[k].is_index) continue;
    const std::string drop = "DROP INDEX key_" + std::to_string(k);
    const int rc = sqlite3_exec(db_, drop.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  keys_dropped_ = true;
  return SQLITE_OK;
}

int SqliteStore::restore_keys() {
  if (!keys_dropped_) return SQLITE_OK;
  // The statements kept were made with the indexes: they are made again as they are used.
  exec(kDeferredCache);
  exec(kSortThreads);
  int rc = SQLITE_OK;
  for (size_t k = 0; k < def_.keys.size() && rc == SQLITE_OK; ++k) {
    if (def_.keys[k].is_index) continue;
    rc = sqlite3_exec(db_, key_index_sql(def_, k).c_str(), nullptr, nullptr, nullptr);
  }
  exec(kNoSortThreads);
  if (rc == SQLITE_OK) keys_dropped_ = false;
  return rc;
}

void SqliteStore::end_deferral() {
  defer_keys_ = false;
  keys_dropped_ = false;
  last_key_.clear();
}

}  // namespace runtime::internal
