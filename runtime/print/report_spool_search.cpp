// The report spool's search. The pair sets tell the blocks where the text may begin; only those
// are read, in pieces straight from the file (never through the cache of pages, which keeps the
// lines on the screen), into memory aligned as the system's pages are: a copy from the system's
// cache to an address that is not takes several times as long. Runs of such blocks are read
// together, a few at first and up to 128 KB, a piece that stays in the processor's second-level
// cache while it is searched.
//
// A search that has read a megabyte and not ended (a text whose pairs stand everywhere, the text
// itself nowhere) goes on in a few threads: each takes the next megabyte of places in turn and
// stops at its first match, and the match of the earliest megabyte is the answer, the place a
// plain search from the start would find.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/print/internal/folded_find.h"
#include "runtime/print/report_spool.h"

namespace runtime {
namespace {

constexpr uint64_t kFirstRunBytes = 16 * 1024;
constexpr uint64_t kSearchChunk = 128 * 1024;
constexpr uint64_t kSegmentBytes = 1 << 20;
constexpr uint64_t kAloneBytes = 1 << 20;  // read by the calling thread before others help
constexpr unsigned kMostHelpers = 3;

}  // namespace

void ReportSpool::catch_up() const {
  if (filters_.size() < size())
    filters_.add(std::string_view(batch_).substr(filters_.size() - flushed_));
}

size_t ReportSpool::piece_bytes(size_t m) {
  // A piece of places from the start of the page that holds the first, with the bytes after.
  return (kPageBytes + kSearchChunk + m + kPageBytes - 1) / kPageBytes * kPageBytes;
}

ReportSpool::AlignedBytes ReportSpool::new_piece(size_t m) {
  return AlignedBytes(static_cast<char*>(std::aligned_alloc(kPageBytes, piece_bytes(m))));
}

int64_t ReportSpool::find(std::string_view needle, uint64_t from) const {
  const size_t m = needle.size();
  if (m == 0 || from >= size() || size() - from < m) return -1;
  catch_up();
  const std::string text = folded(needle);
  const PairFilters::Query query = filters_.query(text);
  if (piece_bytes(m) > search_capacity_) {
    search_bytes_ = new_piece(m);
    search_capacity_ = search_bytes_ == nullptr ? 0 : piece_bytes(m);
    if (search_bytes_ == nullptr) return -1;
  }
  const uint64_t places = size() - m + 1;  // the places a match can begin at
  uint64_t read = 0;
  uint64_t at = from;
  while (at < places && read < kAloneBytes) {
    const uint64_t end = std::min(places, (at / kSegmentBytes + 1) * kSegmentBytes);
    const int64_t found = find_in(query, text, at, end, search_bytes_.get(), &read);
    if (found >= 0) {
      searched_ += read;
      return found;
    }
    at = end;
  }
  searched_ += read;
  return at < places ? find_together(query, text, at, places) : -1;
}

int64_t ReportSpool::find_in(const PairFilters::Query& query, std::string_view text, uint64_t begin,
                             uint64_t end, char* buf, uint64_t* read) const {
  const uint64_t block = filters_.block_bytes();
  const uint64_t last_block = (end - 1) / block;
  uint64_t run_bytes = kFirstRunBytes;  // a match is mostly near: a few blocks are read first
  for (uint64_t k = begin / block; k <= last_block;) {
    if (!query.may_begin_in(k)) {
      ++k;
      continue;
    }
    // The blocks from k to before j may hold it.
    uint64_t j = k + 1;
    while (j <= last_block && (j - k) * block < run_bytes && query.may_begin_in(j)) ++j;
    const int64_t found =
        find_between(text, std::max(begin, k * block), std::min(j * block, end), buf, read);
    if (found >= 0) return found;
    run_bytes = std::min(kSearchChunk, 2 * run_bytes);
    k = j;
  }
  return -1;
}

int64_t ReportSpool::find_between(std::string_view text, uint64_t begin, uint64_t end, char* buf,
                                  uint64_t* read) const {
  const size_t m = text.size();
  for (uint64_t at = begin; at < end;) {
    const uint64_t piece_end = std::min(end, at + kSearchChunk);
    const uint64_t page_start = at / kPageBytes * kPageBytes;
    const auto want = static_cast<size_t>(piece_end - page_start + m - 1);
    const size_t got = read_from(page_start, buf, want, /*through_cache=*/false);
    *read += got;
    if (got < want) return -1;  // the file cannot be read
    const auto skip = static_cast<size_t>(at - page_start);
    const size_t found = find_folded(std::string_view(buf + skip, got - skip), text);
    if (found != std::string_view::npos) return static_cast<int64_t>(at + found);
    at = piece_end;
  }
  return -1;
}

int64_t ReportSpool::find_together(const PairFilters::Query& query, std::string_view text,
                                   uint64_t begin, uint64_t end) const {
  const uint64_t segments = (end - begin + kSegmentBytes - 1) / kSegmentBytes;
  std::atomic<uint64_t> next{0};
  std::atomic<uint64_t> earliest{segments};  // the earliest segment the text was found in
  std::atomic<uint64_t> read{0};
  std::vector<int64_t> found(segments, -1);  // each written by the thread that searched it
  const auto work = [&](char* buf) {
    uint64_t mine = 0;
    for (uint64_t s = next++; s < segments && s < earliest; s = next++) {
      const uint64_t from = begin + s * kSegmentBytes;
      found[s] = find_in(query, text, from, std::min(end, from + kSegmentBytes), buf, &mine);
      if (found[s] >= 0) {
        uint64_t seen = earliest;
        while (s < seen && !earliest.compare_exchange_weak(seen, s)) {
        }
        break;  // every later segment of this thread's would come after it
      }
    }
    read += mine;
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const auto helpers = static_cast<unsigned>(
      std::min<uint64_t>({kMostHelpers, cores > 1 ? cores - 1 : 0, segments - 1}));
  std::vector<AlignedBytes> pieces;
  std::vector<std::thread> threads;
  for (unsigned h = 0; h < helpers; ++h) {
    pieces.push_back(new_piece(text.size()));
    if (pieces.back() == nullptr) break;
    try {
      threads.emplace_back(work, pieces.back().get());
    } catch (const std::system_error&) {
      break;  // no more threads: those there are do the work
    }
  }
  work(search_bytes_.get());
  for (std::thread& t : threads) t.join();
  searched_ += read;
  return earliest < segments ? found[earliest] : -1;
}

}  // namespace runtime
