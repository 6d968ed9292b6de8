// The report spool: a nameless temporary file, a batch in memory, the index of marks and the
// pair sets, the cache of pages, and the reading and searching of lines.
#include "runtime/print/report_spool.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/print/destinations.h"

namespace runtime {
namespace {

constexpr size_t kScanChunk = 8192;
// A read of at most this many bytes goes through the cache of pages.
constexpr size_t kCachedReadBytes = 16 * 1024;

// A temporary file with no name: O_TMPFILE where the file system has it, else a file made and
// unlinked at once. -1 with errno set when no directory takes one.
int nameless_file_in(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these three errors mean the file system or kernel lacks O_TMPFILE and lead to the named
  // file; any other failure returns with errno untouched for nameless_file to report.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string path = dir + "/vnx-report-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  // Only the name goes; the data lives until the descriptor is closed, so nothing is left in the
  // directory even when the program dies later.
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

int nameless_file(int* error) {
  std::vector<std::string> dirs;
  const char* tmpdir = ::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') dirs.emplace_back(tmpdir);
  dirs.emplace_back("/var/tmp");
  dirs.emplace_back("/tmp");
  *error = 0;
  for (const std::string& dir : dirs) {
    const int fd = nameless_file_in(dir);
    if (fd >= 0) return fd;
    // The first directory's error is the one kept, since later failures do not replace it.
    if (*error == 0) *error = errno;
  }
  return -1;
}

}  // namespace

ReportSpool::ReportSpool(size_t filter_budget) : filters_(filter_budget) {}

ReportSpool::~ReportSpool() { close(); }

bool ReportSpool::open(std::string* cause) {
  close();
  // aligned_alloc needs a size that is a multiple of the alignment, which a whole number of pages
  // is.
  cache_bytes_.reset(static_cast<char*>(std::aligned_alloc(kPageBytes, kCachedPages * kPageBytes)));
  if (cache_bytes_ == nullptr) {
    *cause = printer_cause(ENOMEM);
    return false;
  }
  int error = 0;
  fd_ = nameless_file(&error);
  if (fd_ < 0) {
    *cause = printer_cause(error);
    return false;
  }
  marks_.push_back({0, 0});
  batch_.reserve(2 * kBatchBytes);
  return true;
}

void ReportSpool::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  flushed_ = 0;
  batch_.clear();
  batch_.shrink_to_fit();
  lf_count_ = 0;
  tail_prints_ = false;
  marks_.clear();
  marks_.shrink_to_fit();
  filters_.clear();
  // Slots are found by page number alone, so a slot left from the old file could answer for the
  // same page of the next one.
  cached_.fill(CachedPage{});
  cache_bytes_.reset();
  search_bytes_.reset();
  search_capacity_ = 0;
  searched_ = 0;
}

bool ReportSpool::append(std::string_view bytes, std::string* cause) {
  if (fd_ < 0) {
    *cause = "PRINTER NOT READY";
    return false;
  }
  const size_t gathered = batch_.size();
  const uint64_t base = size();
  batch_.append(bytes);
  if (batch_.size() >= kBatchBytes) {
    // Whole batches at offsets that are multiples of their size: the system then keeps the
    // file's pages in large pieces, which a search reads back much faster.
    const uint64_t whole = (flushed_ + batch_.size()) / kBatchBytes * kBatchBytes;
    // The remainder left in memory is shorter than one batch. If a batch were 100 bytes, with 130
    // flushed and 120 gathered, whole would be 200: 70 bytes go out and 50 stay, and the file ends
    // on a multiple again.
    if (!write_out(static_cast<size_t>(whole - flushed_), cause)) {
      // The refused bytes leave the batch and were not indexed yet, so the same append can be
      // tried again without doubling them.
      batch_.resize(gathered);
      return false;
    }
  }
  index(bytes, base);
  return true;
}

bool ReportSpool::flush(std::string* cause) { return write_out(batch_.size(), cause); }

bool ReportSpool::write_out(size_t n, std::string* cause) {
  if (fd_ < 0 || n == 0) return true;
  size_t done = 0;
  while (done < n) {
    // At its own offset: bytes that went out in part are written over when they go again.
    const ssize_t w =
        ::pwrite(fd_, batch_.data() + done, n - done, static_cast<off_t>(flushed_ + done));
    if (w > 0) {
      done += static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      *cause = printer_cause(w < 0 ? errno : ENOSPC);
      // flushed_ and the batch are unchanged here even if some bytes went out, so the next attempt
      // starts again from the same offset.
      return false;
    }
  }
  catch_up();
  flushed_ += n;
  batch_.erase(0, n);
  return true;
}

// Marks are added in rising order of both line and offset, which the binary searches rely on. Each
// one stands just after an LF: with base 100 and an LF at index 4, the next line starts at 105. A
// line longer than kMarkBytes therefore gets no mark inside it.
void ReportSpool::index(std::string_view bytes, uint64_t base) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
    const char* lf = static_cast<const char*>(found);
    ++lf_count_;
    const uint64_t next = base + static_cast<uint64_t>(lf + 1 - bytes.data());
    if (lf_count_ % kPageLines == 0 || next - marks_.back().offset >= kMarkBytes) {
      marks_.push_back({lf_count_, next});
    }
    tail_prints_ = false;
    p = lf + 1;
  }
  // Once true, the flag stays until the next LF, so a last line that arrives over several appends
  // is judged as a whole.
  for (; !tail_prints_ && p < end; ++p) tail_prints_ = prints(static_cast<uint8_t>(*p));
}

int64_t ReportSpool::page_count() const {
  // Rounds up: kPageLines lines make one page, one line more makes two, and an empty spool still
  // counts as one.
  return std::max<int64_t>(1, (line_count() + kPageLines - 1) / kPageLines);
}

size_t ReportSpool::read_at(uint64_t offset, char* buf, size_t n) const {
  return read_from(offset, buf, n, n <= kCachedReadBytes);
}

// Joins the file's part and the batch's part of a range. With 1000 bytes flushed and 1200 in all,
// 400 bytes asked at 900 are cut to 300: 100 come from the file and 200 from the start of the
// batch.
size_t ReportSpool::read_from(uint64_t offset, char* buf, size_t n, bool through_cache) const {
  if (offset >= size()) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size() - offset));
  const size_t in_file =
      offset < flushed_ ? static_cast<size_t>(std::min<uint64_t>(n, flushed_ - offset)) : 0;
  const size_t got =
      through_cache ? read_cached(offset, buf, in_file) : read_file(offset, buf, in_file);
  // Bytes of the batch after a short file read would leave a gap, so only the unbroken beginning
  // is returned.
  if (got < in_file) return got;
  std::memcpy(buf + got, batch_.data() + (offset + got - flushed_), n - got);
  return n;
}

size_t ReportSpool::read_file(uint64_t offset, char* buf, size_t n) const {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, buf + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

size_t ReportSpool::read_cached(uint64_t offset, char* buf, size_t n) const {
  size_t got = 0;
  while (got < n) {
    const uint64_t at = offset + got;
    size_t held = 0;
    const char* page = cached_page(at / kPageBytes, &held);
    const size_t in = at % kPageBytes;
    if (page == nullptr || held <= in) break;
    const size_t take = std::min(n - got, held - in);
    std::memcpy(buf + got, page + in, take);
    got += take;
  }
  return got;
}

// The page must begin below flushed_, or the subtraction wraps; read_cached keeps to that because
// its range ends within the file. The pointer holds only until the next call, which may reuse the
// slot.
const char* ReportSpool::cached_page(uint64_t page, size_t* held) const {
  const uint64_t start = page * kPageBytes;
  // What the file holds of the page: a page that was the last one may have grown since it was
  // read, and then it is read again.
  const auto in_file = static_cast<size_t>(std::min<uint64_t>(kPageBytes, flushed_ - start));
  CachedPage* slot = &cached_[0];
  for (CachedPage& c : cached_) {
    if (c.page == page) {
      slot = &c;
      break;
    }
    // Without a hit, the slot used longest ago is replaced.
    if (c.used < slot->used) slot = &c;
  }
  char* bytes = cache_bytes_.get() + (slot - cached_.data()) * kPageBytes;
  slot->used = ++clock_;
  if (slot->page != page || slot->held != in_file) {
    slot->page = page;
    slot->held = read_file(start, bytes, in_file);
    if (slot->held < in_file) {
      slot->page = UINT64_MAX;  // read again next time
      return nullptr;
    }
  }
  *held = slot->held;
  return bytes;
}

bool ReportSpool::read(uint64_t offset, size_t n, std::string* out) const {
  out->resize(n);
  const size_t got = read_at(offset, out->data(), n);
  // Reaching the end of the spool is no failure: a range cut short there, or one wholly past it,
  // answers true with fewer or no bytes.
  const size_t expected = offset >= size() ? 0 : std::min<uint64_t>(n, size() - offset);
  out->resize(got);
  return got == expected;
}

const ReportSpool::Mark& ReportSpool::mark_for_line(int64_t n) const {
  auto it = std::upper_bound(marks_.begin(), marks_.end(), n,
                             [](int64_t line, const Mark& m) { return line < m.line; });
  return *(it - 1);
}

uint64_t ReportSpool::line_start(int64_t n) const {
  if (n <= 0 || marks_.empty()) return 0;
  // n equal to lf_count_ goes on, as it is the start of the text after the last LF.
  if (n > lf_count_) return size();
  const Mark& mark = mark_for_line(n);
  int64_t line = mark.line;
  uint64_t offset = mark.offset;
  char buf[kScanChunk];
  while (line < n) {
    const size_t got = read_at(offset, buf, sizeof buf);
    if (got == 0) return size();
    const char* p = buf;
    const char* const end = buf + got;
    while (line < n) {
      const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
      if (found == nullptr) break;
      p = static_cast<const char*>(found) + 1;
      ++line;
    }
    // A chunk that ends before line n is skipped whole; otherwise the offset stops just after the
    // LF that line n follows.
    offset += static_cast<uint64_t>(line < n ? got : static_cast<size_t>(p - buf));
  }
  return offset;
}

std::string ReportSpool::line(int64_t n) const {
  if (n < 0 || n >= line_count()) return {};
  std::string out;
  // A line longer than kMaxLineBytes is cut there, and a failed read gives just the bytes that
  // were got.
  read(line_start(n), kMaxLineBytes, &out);
  const size_t lf = out.find('\n');
  if (lf != std::string::npos) out.resize(lf);
  return out;
}

int64_t ReportSpool::line_at(uint64_t offset) const {
  if (marks_.empty()) return 0;
  offset = std::min(offset, size());
  auto it = std::upper_bound(marks_.begin(), marks_.end(), offset,
                             [](uint64_t at, const Mark& m) { return at < m.offset; });
  const Mark& mark = *(it - 1);
  int64_t line = mark.line;
  uint64_t at = mark.offset;
  char buf[kScanChunk];
  while (at < offset) {
    const size_t got =
        read_at(at, buf, static_cast<size_t>(std::min<uint64_t>(sizeof buf, offset - at)));
    if (got == 0) break;
    line += std::count(buf, buf + got, '\n');
    at += got;
  }
  return line;
}

}  // namespace runtime
