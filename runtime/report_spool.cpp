// The report spool: a nameless temporary file, a batch in memory, the index of marks, and the
// reading and searching of lines.
#include "runtime/report_spool.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/printers.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace runtime {
namespace {

constexpr size_t kSearchChunk = 128 * 1024;  // within the processor's second-level cache
constexpr size_t kScanChunk = 8192;
constexpr uint64_t kPopulateBytes = 256 << 20;

// A temporary file with no name: O_TMPFILE where the file system has it, else a file made and
// unlinked at once. -1 with errno set when no directory takes one.
int nameless_file_in(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these three errors lead to the fallback: they are what open gives where O_TMPFILE is not
  // supported, EISDIR coming from kernels that do not know the flag and see a directory opened for
  // writing. Another error, such as a missing directory or a full disk, goes back to the caller at
  // once.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string path = dir + "/vnx-report-XXXXXX";
  // mkostemp writes the chosen name over the X's in path, so the unlink after it removes the file
  // really made.
  fd = ::mkostemp(path.data(), O_CLOEXEC);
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
    // The error of the first directory tried is the one kept, since the later ones are only
    // substitutes for it.
    if (*error == 0) *error = errno;
  }
  return -1;
}

uint8_t fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }
bool is_letter(uint8_t c) { return fold(c) >= 'a' && fold(c) <= 'z'; }

// True when the m bytes at h are the folded needle, letters taken whatever their case.
bool equal_folded(const uint8_t* h, const uint8_t* needle, size_t m) {
  for (size_t k = 0; k < m; ++k)
    if (fold(h[k]) != needle[k]) return false;
  return true;
}

#if defined(__x86_64__)
// How rarely a byte stands in a printed report, roughly: blanks fill most of it, figures and
// their signs much of the rest, letters less, anything else seldom.
int rarity(uint8_t c) {
  if (c == ' ') return 0;
  if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',' || c == ':') return 1;
  if (c >= 'a' && c <= 'z') return 2;
  return 3;
}

// The two bytes of the needle every place is first tried by: the rarest of them, the first and
// the last of those (one byte for a needle of one).
struct Probes {
  size_t first = 0, second = 0;
};
Probes probes_of(const uint8_t* n, size_t m) {
  int best = -1;
  Probes p;
  for (size_t k = 0; k < m; ++k) {
    if (rarity(n[k]) > best) {
      best = rarity(n[k]);
      p.first = p.second = k;
    } else if (rarity(n[k]) == best) {
      p.second = k;
    }
  }
  return p;
}

// The places from *i on, below `end`, where the two probe bytes of the folded needle stand, 32
// at a time (a letter compared with its case bit set); each place where both agree is compared
// in full. Answers the match, or npos with *i at the first place not tried.
__attribute__((target("avx2"))) size_t scan_avx2(const uint8_t* h, const uint8_t* n, size_t m,
                                                 Probes p, size_t end, size_t* i) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(n[p.first]));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(n[p.second]));
  const __m256i first_case = _mm256_set1_epi8(is_letter(n[p.first]) ? 0x20 : 0);
  const __m256i second_case = _mm256_set1_epi8(is_letter(n[p.second]) ? 0x20 : 0);
  for (; *i + 32 <= end; *i += 32) {
    const __m256i a = _mm256_or_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + *i + p.first)), first_case);
    const __m256i b = _mm256_or_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + *i + p.second)), second_case);
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
    while (mask != 0) {
      const size_t at = *i + static_cast<size_t>(__builtin_ctz(mask));
      if (equal_folded(h + at, n, m)) return at;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}

// The same, 16 places at a time, on every x86-64 processor.
size_t scan_sse2(const uint8_t* h, const uint8_t* n, size_t m, Probes p, size_t end, size_t* i) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(n[p.first]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(n[p.second]));
  const __m128i first_case = _mm_set1_epi8(is_letter(n[p.first]) ? 0x20 : 0);
  const __m128i second_case = _mm_set1_epi8(is_letter(n[p.second]) ? 0x20 : 0);
  for (; *i + 16 <= end; *i += 16) {
    const __m128i a = _mm_or_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + *i + p.first)), first_case);
    const __m128i b = _mm_or_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + *i + p.second)), second_case);
    auto mask = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
    while (mask != 0) {
      const size_t at = *i + static_cast<size_t>(__builtin_ctz(mask));
      if (equal_folded(h + at, n, m)) return at;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}
#endif

// Where the folded needle first stands in hay, or npos. The processor's vector instructions try
// many places at once by two rare bytes of the needle; the rest is tried one place at a time.
size_t find_folded(std::string_view hay, std::string_view folded) {
  const size_t m = folded.size();
  if (m == 0 || hay.size() < m) return std::string_view::npos;
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
  const auto* n = reinterpret_cast<const uint8_t*>(folded.data());
  const size_t end = hay.size() - m + 1;  // places a match can start at
  size_t i = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const Probes p = probes_of(n, m);
  const size_t found = avx2 ? scan_avx2(h, n, m, p, end, &i) : scan_sse2(h, n, m, p, end, &i);
  if (found != std::string_view::npos) return found;
#endif
  for (; i < end; ++i)
    if (fold(h[i]) == n[0] && equal_folded(h + i, n, m)) return i;
  return std::string_view::npos;
}

}  // namespace

ReportSpool::~ReportSpool() { close(); }

bool ReportSpool::open(std::string* cause) {
  close();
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
  unmap();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  flushed_ = 0;
  batch_.clear();
  batch_.shrink_to_fit();
  lf_count_ = 0;
  tail_prints_ = false;
  marks_.clear();
  marks_.shrink_to_fit();
  scratch_.clear();
  scratch_.shrink_to_fit();
}

bool ReportSpool::append(std::string_view bytes, std::string* cause) {
  if (fd_ < 0) {
    *cause = "PRINTER NOT READY";
    return false;
  }
  unmap();
  const size_t gathered = batch_.size();
  const uint64_t base = size();
  batch_.append(bytes);
  if (batch_.size() >= kBatchBytes && !flush(cause)) {
    batch_.resize(gathered);
    return false;
  }
  index(bytes, base);
  return true;
}

bool ReportSpool::flush(std::string* cause) {
  if (fd_ < 0 || batch_.empty()) return true;
  size_t done = 0;
  while (done < batch_.size()) {
    // At its own offset: a batch that went out in part is written over when it goes again.
    const ssize_t n = ::pwrite(fd_, batch_.data() + done, batch_.size() - done,
                               static_cast<off_t>(flushed_ + done));
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      *cause = printer_cause(n < 0 ? errno : ENOSPC);
      return false;
    }
  }
  flushed_ += batch_.size();
  batch_.clear();
  return true;
}

void ReportSpool::map() {
  if (fd_ < 0 || !batch_.empty() || flushed_ == 0 || mapped_ == flushed_) return;
  unmap();
  // A report of ordinary size is mapped page by page at once: its pages are in the system's cache,
  // having just been written, and the first search then finds them mapped.
  const int populate = flushed_ <= kPopulateBytes ? MAP_POPULATE : 0;
  void* at = ::mmap(nullptr, flushed_, PROT_READ, MAP_SHARED | populate, fd_, 0);
  if (at == MAP_FAILED) return;
  map_ = static_cast<const char*>(at);
  mapped_ = flushed_;
}

void ReportSpool::unmap() {
  if (map_ != nullptr) ::munmap(const_cast<char*>(map_), mapped_);
  map_ = nullptr;
  mapped_ = 0;
}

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
  // Looks only at what follows the last LF. The flag carries over from one append to the next, so
  // a tail that arrives in parts is not scanned again once a printing byte was seen.
  for (; !tail_prints_ && p < end; ++p) tail_prints_ = prints(static_cast<uint8_t>(*p));
}

int64_t ReportSpool::page_count() const {
  return std::max<int64_t>(1, (line_count() + kPageLines - 1) / kPageLines);
}

size_t ReportSpool::read_at(uint64_t offset, char* buf, size_t n) const {
  if (offset >= size()) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size() - offset));
  if (offset + n <= mapped_) {
    std::memcpy(buf, map_ + offset, n);
    return n;
  }
  size_t got = 0;
  while (got < n && offset + got < flushed_) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n - got, flushed_ - offset - got));
    const ssize_t r = ::pread(fd_, buf + got, want, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return got;
    got += static_cast<size_t>(r);
  }
  if (got < n) {
    const uint64_t in_batch = offset + got - flushed_;
    std::memcpy(buf + got, batch_.data() + in_batch, n - got);
    got = n;
  }
  return got;
}

bool ReportSpool::read(uint64_t offset, size_t n, std::string* out) const {
  out->resize(n);
  const size_t got = read_at(offset, out->data(), n);
  // Fewer bytes than asked for at the end of the report are no failure; only a shortfall against
  // what the spool holds is.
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
    // Short of line n the whole chunk is passed over; once it is reached, only the bytes up to and
    // including the LF before it.
    offset += static_cast<uint64_t>(line < n ? got : static_cast<size_t>(p - buf));
  }
  return offset;
}

std::string ReportSpool::line(int64_t n) const {
  if (n < 0 || n >= line_count()) return {};
  std::string out;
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

int64_t ReportSpool::find(std::string_view needle, uint64_t from) const {
  if (needle.empty()) return -1;
  std::string folded(needle);
  for (char& c : folded) c = static_cast<char>(fold(static_cast<uint8_t>(c)));
  const size_t m = folded.size();
  if (mapped_ == size()) {
    if (from >= mapped_) return -1;
    const size_t found = find_folded(std::string_view(map_ + from, mapped_ - from), folded);
    return found == std::string_view::npos ? -1 : static_cast<int64_t>(from + found);
  }
  scratch_.resize(kSearchChunk + m - 1);
  for (uint64_t at = from; at + m <= size(); at += kSearchChunk) {
    // The chunk holds every place from `at` to `at + kSearchChunk` with the bytes after it.
    const size_t got = read_at(at, scratch_.data(), scratch_.size());
    const size_t found = find_folded(std::string_view(scratch_.data(), got), folded);
    if (found != std::string_view::npos) return static_cast<int64_t>(at + found);
    if (got < scratch_.size()) break;
  }
  return -1;
}

}  // namespace runtime
