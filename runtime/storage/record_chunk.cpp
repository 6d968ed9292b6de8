// Reading the records of a run of entries in storage order.
#include "runtime/storage/record_chunk.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "runtime/storage/batch_worker.h"
#include "runtime/storage/internal/radix_sort.h"

namespace runtime::internal {
namespace {

// The memory a chunk may hold: its records, a byte of presence and 8 bytes of sorting each
// (over half a million transactions).
constexpr size_t kChunkBytes = size_t{29} << 20;
// A chunk of this many records or more is filled beside the reading, a batch of rows at a time.
constexpr size_t kLongLoad = size_t{1} << 16;
constexpr size_t kRowsABatch = 1024;

}  // namespace

size_t RecordChunk::capacity(int record_length) {
  return kChunkBytes / (static_cast<size_t>(std::max(record_length, 1)) + 9);
}

size_t RecordChunk::next_run(size_t last, int record_length) {
  constexpr size_t kFirstRun = 32;
  constexpr size_t kLongRun = 2048;
  if (last == 0) return kFirstRun;
  return last < kLongRun ? last * 4 : capacity(record_length);
}

store::Status RecordChunk::load(store::Store& store, const EntryList& list, size_t first,
                                size_t n, const void* owner) {
  start(owner, first, n);
  // The entries by record number, the order the store reads them in: one number each, the
  // record number above the entry's place in the chunk, sorted as plain numbers.
  const int tag_bits = std::bit_width(n);
  std::vector<int64_t> numbers(n);
  for (size_t k = 0; k < n; ++k) {
    const int64_t recno = list.recno(first + k);
    if (recno < 0 || recno >= (int64_t{1} << (62 - tag_bits))) {
      clear();
      return store.damaged("an entry names record number " + std::to_string(recno) +
                           ", which no record of this program has");
    }
    numbers[k] = recno << tag_bits | static_cast<int64_t>(k);
  }
  // Never negative, so they sort as unsigned numbers.
  radix_sort_in_parallel(reinterpret_cast<uint64_t*>(numbers.data()), n, sort_threads());
  const int64_t tag_mask = (int64_t{1} << tag_bits) - 1;
  // The records of a large chunk are put in their places beside the reading, a batch at a time:
  // each row the place and the record.
  const size_t length = static_cast<size_t>(record_length_);
  BatchWorker worker(sizeof(size_t) + length, kRowsABatch, n >= kLongLoad, [&](const uint8_t* row) {
    size_t place = 0;
    std::memcpy(&place, row, sizeof place);
    put(place, row + sizeof place);
  });
  const store::Status status =
      store.read_many(numbers.data(), n, tag_bits, [&](size_t k, const uint8_t* record) {
        const size_t place = first + static_cast<size_t>(numbers[k] & tag_mask);
        uint8_t* row = worker.next_row();
        std::memcpy(row, &place, sizeof place);
        std::memcpy(row + sizeof place, record, length);
      });
  worker.finish();
  if (status != store::Status::kOk) clear();
  return status;
}

void RecordChunk::start(const void* owner, size_t first, size_t n) {
  // The bytes of the chunk before serve again when they have room: their pages are the
  // program's already, so the next chunk costs no fresh memory from the system.
  std::unique_ptr<uint8_t[]> bytes = std::move(bytes_);
  const size_t room = room_;
  clear();
  if (bytes != nullptr && room >= n) {
    bytes_ = std::move(bytes);
    room_ = room;
  } else {
    bytes.reset();
    bytes_.reset(new uint8_t[n * static_cast<size_t>(record_length_)]);
    room_ = n;
  }
  present_.assign(n, 0);
  owner_ = owner;
  first_ = first;
  count_ = n;
}

void RecordChunk::put(size_t i, const uint8_t* record) {
  const size_t length = static_cast<size_t>(record_length_);
  std::memcpy(bytes_.get() + (i - first_) * length, record, length);
  present_[i - first_] = 1;
}

void RecordChunk::adopt(const void* owner, size_t first, size_t n, std::unique_ptr<uint8_t[]> bytes,
                        const std::vector<uint32_t>& place, size_t room) {
  clear();
  // Each cycle of the permutation is followed once, one record held aside.
  const size_t length = static_cast<size_t>(record_length_);
  std::vector<uint8_t> done(n, 0);
  std::vector<uint8_t> held(length);
  uint8_t* at = bytes.get();
  for (size_t j = 0; j < n; ++j) {
    if (done[j]) continue;
    std::memcpy(held.data(), at + j * length, length);
    for (size_t k = j;;) {
      done[k] = 1;
      const size_t from = place[k];
      if (from == j) {
        std::memcpy(at + k * length, held.data(), length);
        break;
      }
      std::memcpy(at + k * length, at + from * length, length);
      k = from;
    }
  }
  bytes_ = std::move(bytes);
  room_ = std::max(room, n);
  present_ = std::move(done);  // every entry has its record
  owner_ = owner;
  first_ = first;
  count_ = n;
}

void RecordChunk::clear() {
  owner_ = nullptr;
  first_ = count_ = 0;
  bytes_.reset();
  room_ = 0;
  std::vector<uint8_t>().swap(present_);  // its memory goes back too
}

}  // namespace runtime::internal
