// The bytes of one printed report, kept for the report viewer. They go to a temporary file that
// never has a name in any directory (or loses it at once), so the system removes it however the
// program ends; only a small batch of them is held in memory. While they arrive, an index of
// marks is built: the start of every printed page (66 lines) and of any line that begins 64 KB
// or more past the last mark. Any line is then found by a look-up in the marks and a scan of at
// most one page, never by reading the report from its start.
//
// A line is what lies between two LF bytes, as on the printer; the bytes after the last LF form
// a line only when they hold something that prints (a report ends with LF LF CR CR, which adds
// none). Lines and pages are counted from 0 here; the viewer shows them from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class ReportSpool {
 public:
  static constexpr int64_t kPageLines = 66;
  // A line is read (and drawn) from its first kMaxLineBytes bytes.
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr uint64_t kMarkBytes = 64 * 1024;
  static constexpr size_t kBatchBytes = 64 * 1024;

  ReportSpool() = default;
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
  // Once the bytes are all kept: maps the file into memory, read-only and shared with the
  // system's cache of it, so that reading and searching take the bytes from there without a
  // copy. Nothing happens when some are still gathered or the file cannot be mapped; reading
  // then goes on from the file. Appending drops the map.
  void map();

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
  // matching whatever their case; -1 when there is none (or the needle is empty).
  int64_t find(std::string_view needle, uint64_t from) const;
  // Reads up to n bytes from offset into *out (fewer at the end). False when the file cannot be
  // read.
  bool read(uint64_t offset, size_t n, std::string* out) const;

  // The memory the index of marks takes.
  size_t index_bytes() const { return marks_.capacity() * sizeof(Mark); }

 private:
  struct Mark {
    int64_t line;
    uint64_t offset;
  };
  // Adds the bytes just kept at `base` to the index.
  void index(std::string_view bytes, uint64_t base);
  // Reads into buf from offset, from the file and the batch; the number of bytes read.
  size_t read_at(uint64_t offset, char* buf, size_t n) const;
  // The last mark at or before line n.
  const Mark& mark_for_line(int64_t n) const;

  // Drops the map.
  void unmap();

  int fd_ = -1;
  const char* map_ = nullptr;  // the file's bytes when mapped
  uint64_t mapped_ = 0;        // the number of bytes mapped
  uint64_t flushed_ = 0;       // bytes in the file
  std::string batch_;          // bytes after them, not written yet
  int64_t lf_count_ = 0;
  bool tail_prints_ = false;  // the bytes after the last LF hold a printing byte
  std::vector<Mark> marks_;
  mutable std::string scratch_;
};

// True for a byte that prints as a character (not a control byte such as CR, LF, ESC or DEL).
inline bool prints(uint8_t byte) { return byte >= 0x20 && byte != 0x7F; }

}  // namespace runtime
