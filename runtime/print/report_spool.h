// The bytes of one printed report, kept for the report viewer. They go to a temporary file that
// never has a name in any directory (or loses it at once), so the system removes it however the
// program ends; only a small batch of them is held in memory. While they arrive, an index of
// marks is built: the start of every printed page (66 lines) and of any line that begins 64 KB
// or more past the last mark. Any line is then found by a look-up in the marks and a scan of at
// most one page, never by reading the report from its start.
//
// Nothing of the file is mapped into memory: the lines shown are read from it through a small
// cache of its recently read 4 KB pages, so that what the program holds stays the same whatever
// the size of the report (the system keeps the file's pages in its own cache, which it may
// drop). For the search, the pairs of bytes of every 4 KB block are noted as the bytes arrive
// (pair_filters.h): a search reads only the blocks where its text may stand, so a text that is
// nowhere is mostly answered without reading anything, and one that must read much is shared
// among a few threads (report_spool_search.cpp).
//
// A line is what lies between two LF bytes, as on the printer; the bytes after the last LF form
// a line only when they hold something that prints (a report ends with LF LF CR CR, which adds
// none). Lines and pages are counted from 0 here; the viewer shows them from 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/print/internal/pair_filters.h"

namespace runtime {

class ReportSpool {
 public:
  static constexpr int64_t kPageLines = 66;
  // A line is read (and drawn) from its first kMaxLineBytes bytes.
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr uint64_t kMarkBytes = 64 * 1024;
  static constexpr size_t kBatchBytes = 64 * 1024;

  // filter_budget: the most memory the pair sets of the search may take.
  explicit ReportSpool(size_t filter_budget = PairFilters::kDefaultBudget);
  ~ReportSpool();
  ReportSpool(const ReportSpool&) = delete;
  ReportSpool& operator=(const ReportSpool&) = delete;

  // Starts an empty spool in a new temporary file in $TMPDIR (else /var/tmp, else /tmp),
  // forgetting any earlier one. False with the printer's cause ("DISK FULL") when no file can be
  // made.
  bool open(std::string* cause);
  // Forgets the bytes; the file goes with them.
  void close();
  bool is_open() const { return fd_ >= 0; }

  // Keeps the bytes. False with the cause when they cannot be kept (the disk is full); then
  // none of them is kept, and those kept before stay as they were.
  bool append(std::string_view bytes, std::string* cause);
  // Writes the batch gathered in memory to the file. False with the cause when it cannot; the
  // bytes stay gathered (they can still be read) and a later flush tries again.
  bool flush(std::string* cause);

  // The number of bytes kept.
  uint64_t size() const { return flushed_ + batch_.size(); }
  // The number of lines, and of pages (at least 1, an empty report being one blank page).
  int64_t line_count() const { return lf_count_ + (tail_prints_ ? 1 : 0); }
  int64_t page_count() const;

  // The byte offset at which line n begins (n from 0 to line_count(); line_count() gives the
  // end of the last line or of the bytes).
  uint64_t line_start(int64_t n) const;
  // The bytes of line n without its LF, at most kMaxLineBytes of them; empty past the end.
  std::string line(int64_t n) const;
  // The line that holds the byte at offset.
  int64_t line_at(uint64_t offset) const;
  // The offset of the first place at or after `from` where the needle stands, ASCII letters
  // matching whatever their case; -1 when there is none (or the needle is empty, or the file
  // cannot be read where it might stand).
  int64_t find(std::string_view needle, uint64_t from) const;
  // Reads up to n bytes from offset into *out (fewer at the end). False when the file cannot be
  // read.
  bool read(uint64_t offset, size_t n, std::string* out) const;

  // The memory the index of marks takes, and that of the pair sets.
  size_t index_bytes() const { return marks_.capacity() * sizeof(Mark); }
  size_t filter_bytes() const { return filters_.memory(); }
  // The number of bytes the searches have read since the spool was opened.
  uint64_t bytes_searched() const { return searched_; }

 private:
  static constexpr size_t kPageBytes = 4096;
  static constexpr size_t kCachedPages = 32;
  struct Mark {
    int64_t line;
    uint64_t offset;
  };
  struct CachedPage {
    uint64_t page = UINT64_MAX;  // the number of the file's page held, UINT64_MAX: none
    size_t held = 0;             // the bytes of it held
    uint64_t used = 0;           // when it was last used
  };
  struct FreeBytes {
    void operator()(char* p) const { std::free(p); }
  };
  using AlignedBytes = std::unique_ptr<char, FreeBytes>;

  // Adds the bytes just kept at `base` to the index.
  void index(std::string_view bytes, uint64_t base);
  // Writes the first n bytes of the batch to the file; false with the cause when it cannot, all
  // of them staying gathered.
  bool write_out(size_t n, std::string* cause);
  // Reads into buf from offset, from the file and the batch; the number of bytes read. A few
  // bytes are read through the cache of pages, many straight from the file.
  size_t read_at(uint64_t offset, char* buf, size_t n) const;
  // The same, through the cache or not. Straight from the file, it may be called from several
  // threads at once while nothing is appended.
  size_t read_from(uint64_t offset, char* buf, size_t n, bool through_cache) const;
  // Reads n bytes of the file from offset into buf; the number read (fewer when it fails).
  size_t read_file(uint64_t offset, char* buf, size_t n) const;
  // The same through the cache of pages.
  size_t read_cached(uint64_t offset, char* buf, size_t n) const;
  // The bytes the file holds of its page number `page`, *held of them; null when they cannot be
  // read.
  const char* cached_page(uint64_t page, size_t* held) const;
  // The last mark at or before line n.
  const Mark& mark_for_line(int64_t n) const;
  // Gives the pair sets the bytes they have not taken yet (those of the batch).
  void catch_up() const;
  // The first place from `begin` to before `end` where the folded text begins, reading only
  // the blocks the query lets through into buf (piece_bytes of the text) and adding the number
  // of bytes read to *read; -1 when there is none. May run in several threads at once.
  int64_t find_in(const PairFilters::Query& query, std::string_view text, uint64_t begin,
                  uint64_t end, char* buf, uint64_t* read) const;
  // The same over places that are all read, piece by piece.
  int64_t find_between(std::string_view text, uint64_t begin, uint64_t end, char* buf,
                       uint64_t* read) const;
  // find_in over the places from `begin` (the start of a segment) to `end`, the segments shared
  // among this thread and a few others.
  int64_t find_together(const PairFilters::Query& query, std::string_view text, uint64_t begin,
                        uint64_t end) const;
  // The size of the piece a search for a text of m bytes reads into, and a new one; null when
  // there is no memory for it.
  static size_t piece_bytes(size_t m);
  static AlignedBytes new_piece(size_t m);

  int fd_ = -1;
  uint64_t flushed_ = 0;  // bytes in the file
  std::string batch_;     // bytes after them, not written yet
  int64_t lf_count_ = 0;
  bool tail_prints_ = false;  // the bytes after the last LF hold a printing byte
  std::vector<Mark> marks_;
  // The pair sets: they take the bytes written to the file at once, those of the batch when a
  // search needs them.
  mutable PairFilters filters_;
  mutable std::array<CachedPage, kCachedPages> cached_;
  mutable uint64_t clock_ = 0;
  AlignedBytes cache_bytes_;            // kCachedPages pages
  mutable AlignedBytes search_bytes_;   // a piece of the bytes a search reads
  mutable size_t search_capacity_ = 0;  // the size of that piece
  mutable uint64_t searched_ = 0;
};

// True for a byte that prints as a character (not a control byte such as CR, LF, ESC or DEL).
inline bool prints(uint8_t byte) { return byte >= 0x20 && byte != 0x7F; }

}  // namespace runtime
