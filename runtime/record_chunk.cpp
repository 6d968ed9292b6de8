// Reading the records of a run of entries in storage order.
#include "runtime/record_chunk.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "runtime/sqlite_store.h"

namespace runtime::detail {
namespace {

// The memory a chunk may hold: its records, a byte of presence and 4 bytes of sorting each
// (half a million transactions).
constexpr size_t kChunkBytes = size_t{26} << 20;

}  // namespace

size_t RecordChunk::capacity(int record_length) {
  return kChunkBytes / (static_cast<size_t>(std::max(record_length, 1)) + 5);
}

int RecordChunk::load(Store& store, const EntryList& list, size_t first, size_t n,
                      const void* owner) {
  start(owner, first, n);
  // The entries by record number: the order the store reads them in.
  std::vector<uint32_t> by_number(n);
  std::iota(by_number.begin(), by_number.end(), uint32_t{0});
  std::sort(by_number.begin(), by_number.end(), [&](uint32_t a, uint32_t b) {
    return list.recno(first + a) < list.recno(first + b);
  });
  const auto number = [&](size_t k) { return list.recno(first + by_number[k]); };
  const int rc = store.read_many(n, number, [&](size_t k, const uint8_t* record) {
    put(first + by_number[k], record);
  });
  if (rc != SQLITE_DONE) clear();
  return rc;
}

void RecordChunk::start(const void* owner, size_t first, size_t n) {
  clear();
  bytes_.resize(n * static_cast<size_t>(record_length_));
  present_.assign(n, 0);
  owner_ = owner;
  first_ = first;
  count_ = n;
}

void RecordChunk::put(size_t i, const uint8_t* record) {
  const size_t length = static_cast<size_t>(record_length_);
  std::memcpy(bytes_.data() + (i - first_) * length, record, length);
  present_[i - first_] = 1;
}

void RecordChunk::clear() {
  owner_ = nullptr;
  first_ = count_ = 0;
  bytes_ = {};
  present_ = {};
}

}  // namespace runtime::detail
