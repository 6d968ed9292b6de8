// The report spool: the index of lines checked against the bytes themselves (pages, very long
// lines, a last line with or without print, bytes fed in pieces of every size, read before and
// after they reach the disk, a page read before it was whole), the search with letters in either
// case, across the pieces and blocks it reads and against a plain search, the few bytes it reads
// for a text that stands in few places or nowhere, the memory of its pair sets held to their
// budget, a disk that takes no more (nothing half kept), and the temporary file that has no name.
#include "runtime/print/report_spool.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "model/cp437.h"

namespace runtime {
namespace {

// The lines of the bytes as the spool should see them: split at LF, the rest a line only when
// something in it prints.
std::vector<std::pair<uint64_t, std::string>> lines_of(const std::string& bytes) {
  std::vector<std::pair<uint64_t, std::string>> out;
  uint64_t start = 0;
  for (uint64_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    out.emplace_back(start, bytes.substr(start, i - start));
    start = i + 1;
  }
  const std::string tail = bytes.substr(start);
  if (std::any_of(tail.begin(), tail.end(), [](char c) { return prints(uint8_t(c)); }))
    out.emplace_back(start, tail);
  return out;
}

std::string report_like(int pages) {
  std::string bytes = "\r";
  for (int p = 1; p <= pages; ++p)
    for (int l = 1; l <= 66; ++l)
      bytes += "Page " + std::to_string(p) + " line " + std::to_string(l) + " \xC4\xC4\n\r";
  return bytes + "\r";
}

std::string long_lines() {
  std::string bytes = "short\n" + std::string(200 * 1024, 'x') + "\nafter the long one\n";
  for (int i = 0; i < 5; ++i) bytes += std::string(40 * 1024, 'a' + i) + "\n";
  return bytes + std::string(300, '\n') + "tail without LF";
}

// Feeds the bytes in pieces of `piece` bytes.
void feed(ReportSpool& spool, const std::string& bytes, size_t piece) {
  std::string cause;
  for (size_t at = 0; at < bytes.size(); at += piece)
    ASSERT_TRUE(spool.append(std::string_view(bytes).substr(at, piece), &cause)) << cause;
}

// Every line's start and bytes, the line of sampled offsets, and the bytes read back.
void expect_index(const ReportSpool& spool, const std::string& bytes) {
  const auto lines = lines_of(bytes);
  ASSERT_EQ(spool.line_count(), static_cast<int64_t>(lines.size()));
  EXPECT_EQ(spool.page_count(), std::max<int64_t>(1, (lines.size() + 65) / 66));
  EXPECT_EQ(spool.size(), bytes.size());
  for (size_t n = 0; n < lines.size(); ++n) {
    ASSERT_EQ(spool.line_start(static_cast<int64_t>(n)), lines[n].first) << "line " << n;
    EXPECT_EQ(spool.line(static_cast<int64_t>(n)),
              lines[n].second.substr(0, ReportSpool::kMaxLineBytes))
        << "line " << n;
    const uint64_t middle = lines[n].first + lines[n].second.size() / 2;
    EXPECT_EQ(spool.line_at(middle), static_cast<int64_t>(n)) << "offset " << middle;
  }
  EXPECT_EQ(spool.line(static_cast<int64_t>(lines.size())), "");
  std::string back;
  EXPECT_TRUE(spool.read(0, bytes.size() + 10, &back));
  EXPECT_EQ(back, bytes);
}

TEST(ReportSpool, IndexesEveryLineOfTheBytes) {
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"three pages as a report prints them", report_like(3)},
      {"lines far longer than a mark's reach", long_lines()},
      {"a last line that prints", "one\r\ntwo\r\nthree"},
      {"a last line of control bytes only", "one\n\r\r\x01"},
      {"nothing at all", ""},
      {"a single CR", "\r"},
  };
  for (const auto& c : kCases) {
    for (size_t piece : {size_t{1}, size_t{79}, size_t{70000}, size_t{1} << 22}) {
      if (piece == 1 && c.bytes.size() > 20000) continue;
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      ReportSpool spool;
      std::string cause;
      ASSERT_TRUE(spool.open(&cause)) << cause;
      feed(spool, c.bytes, piece);
      expect_index(spool, c.bytes);  // partly from the batch in memory
      ASSERT_TRUE(spool.flush(&cause)) << cause;
      expect_index(spool, c.bytes);  // from the file, through the cache of pages
      // More bytes: from the file and the batch, then the last page, read before, grown.
      ASSERT_TRUE(spool.append("more\n", &cause)) << cause;
      expect_index(spool, c.bytes + "more\n");
      ASSERT_TRUE(spool.flush(&cause)) << cause;
      expect_index(spool, c.bytes + "more\n");
    }
  }
}

TEST(ReportSpool, FindsTextWhateverTheCaseOfItsLetters) {
  // A needle placed across the edge of the pieces the search reads (128 KB) and of its blocks,
  // at the very start and at the very end.
  std::string bytes(3 * 1024 * 1024, '.');
  const std::string needle = "Total [x]";
  bytes.replace(0, needle.size(), "TOTAL [X]");
  bytes.replace((1 << 20) - 4, needle.size(), "total [x]");
  bytes.replace(bytes.size() - needle.size(), needle.size(), needle);
  bytes.replace(2000000, needle.size(), "Total {x}");  // brackets are not letters
  // The letters of the PC character set beyond A to Z fold too: É Ü Σ are é ü σ.
  bytes.replace(2500000, 12, "CAF\x90 M\x9ALLER\xE4");
  const struct {
    const char* needle;
    uint64_t from;
    int64_t found;
  } kCases[] = {
      {"total [x]", 0, 0},
      {"TOTAL [X]", 1, (1 << 20) - 4},
      {"ToTaL [x]", (1 << 20) - 4, (1 << 20) - 4},
      {"total [x]", (1 << 20) - 3, static_cast<int64_t>(bytes.size() - needle.size())},
      {"total {x}", 0, 2000000},
      {"caf\x82 m\x81ller\xE5", 0, 2500000},
      {"Caf\x90 M\x9Aller\xE4", 2000000, 2500000},
      {"cafe", 0, -1},  // no accent folding: é is not e
      {"total [x]!", 0, -1},
      {"", 0, -1},
      {"x]", bytes.size() - 1, -1},
  };
  // With blocks of 4 KB, and of 256 KB when the pair sets may take no more than 768 bytes.
  for (size_t budget : {PairFilters::kDefaultBudget, size_t{768}}) {
    ReportSpool spool(budget);
    std::string cause;
    ASSERT_TRUE(spool.open(&cause)) << cause;
    feed(spool, bytes, 100000);
    for (bool flushed : {false, true}) {
      if (flushed) {
        ASSERT_TRUE(spool.flush(&cause)) << cause;
      }
      for (const auto& c : kCases) {
        EXPECT_EQ(spool.find(c.needle, c.from), c.found)
            << c.needle << " from " << c.from << ", budget " << budget
            << (flushed ? "" : ", the last bytes in memory");
      }
    }
    EXPECT_LE(spool.filter_bytes(), budget);
  }
}

// Words and figures in lines of a report, with pairs of bytes as varied as a report has.
std::string words_like_a_report(std::mt19937& random, size_t size) {
  const char* const kWords[] = {"Total", "account",  "PAYEE",   "Expense", "of",
                                "the",   "page:",    "1/01/91", "00042",   "123.45",
                                "-",     "\xC4\xC4", "zebra",   "Quiz"};
  std::string bytes;
  while (bytes.size() < size) {
    bytes += kWords[random() % std::size(kWords)];
    bytes += random() % 9 == 0 ? "\n\r" : (random() % 3 == 0 ? "    " : " ");
  }
  return bytes;
}

TEST(ReportSpool, FindsWhatAPlainSearchFinds) {
  std::mt19937 random(7);
  const char kLetters[] = "abcABC \n\r-1\x82\x90\xE4\xE5";  // é É Σ σ among them
  std::string few_bytes;
  for (int i = 0; i < 300000; ++i) few_bytes += kLetters[random() % (sizeof kLetters - 1)];
  // Megabytes where a text of seven or eight bytes stands seldom, so that most searches read
  // far enough to be shared among threads, and find the earliest place all the same.
  std::string megabytes;
  for (int i = 0; i < 6000000; ++i) megabytes += kLetters[random() % (sizeof kLetters - 1)];
  const std::string words = words_like_a_report(random, 400000);
  const struct {
    const char* what;
    const std::string& bytes;
    size_t budget;
    int searches;
    size_t shortest, longest;  // the lengths of the texts searched for
  } kCases[] = {
      {"eleven bytes, every pair in every block", few_bytes, PairFilters::kDefaultBudget, 400, 1,
       8},
      {"words, pairs of their own in each block", words, PairFilters::kDefaultBudget, 400, 1, 8},
      {"words, blocks joined to 32 KB", words, 1024, 400, 1, 8},
      {"megabytes of eleven bytes", megabytes, PairFilters::kDefaultBudget, 40, 7, 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.bytes;
    std::string lower = bytes;
    for (char& ch : lower) ch = static_cast<char>(model::fold_case(static_cast<uint8_t>(ch)));
    ReportSpool spool(c.budget);
    std::string cause;
    ASSERT_TRUE(spool.open(&cause)) << cause;
    feed(spool, bytes, 4096);
    ASSERT_TRUE(spool.append("tail", &cause)) << cause;  // half of the searches before the flush
    bytes += "tail";
    lower += "tail";
    for (int k = 0; k < c.searches; ++k) {
      if (k == c.searches / 2) {
        ASSERT_TRUE(spool.flush(&cause)) << cause;
      }
      // Texts from the bytes (across line ends too), half of them turned round or with a byte
      // changed, so that many stand nowhere.
      const size_t length = c.shortest + random() % (c.longest - c.shortest + 1);
      std::string needle = lower.substr(random() % (lower.size() - length), length);
      if (k % 4 == 1) std::reverse(needle.begin(), needle.end());
      if (k % 4 == 2) needle[random() % length] = "xyz19 \n"[random() % 7];
      if (k % 8 == 3)
        needle[0] = static_cast<char>(model::capital_of(static_cast<uint8_t>(needle[0])));
      const uint64_t from = k % 5 == 0 ? 0 : random() % bytes.size();
      std::string plain_needle = needle;
      for (char& ch : plain_needle)
        ch = static_cast<char>(model::fold_case(static_cast<uint8_t>(ch)));
      const size_t plain = lower.find(plain_needle, from);
      EXPECT_EQ(spool.find(needle, from), plain == std::string::npos ? -1 : int64_t(plain))
          << "'" << needle << "' from " << from;
    }
    EXPECT_LE(spool.filter_bytes(), c.budget);
  }
}

TEST(ReportSpool, SearchReadsOnlyBlocksWhereTheTextMayStand) {
  // About 2.8 MB in 690 blocks, with one line of its own on page 1500.
  std::string bytes = report_like(2000);
  const uint64_t zebra = bytes.find("Page 1500 line 7 ");
  bytes.insert(zebra, "Zebra crossing\n");
  ReportSpool spool;
  std::string cause;
  ASSERT_TRUE(spool.open(&cause)) << cause;
  feed(spool, bytes, 70000);
  ASSERT_TRUE(spool.flush(&cause)) << cause;
  const struct {
    const char* needle;
    int64_t found;
    uint64_t most_read;  // the most bytes the search may read
  } kCases[] = {
      // The blocks around the line, and at most a few others whose bits agree by chance.
      {"ZEBRA CROSSING", static_cast<int64_t>(zebra), 64 * 1024},
      {"no such text", -1, 64 * 1024},
      // Every pair stands on every page, and a text of one byte cannot be told by its pairs:
      // all is read, once (with the few bytes each piece shares with the next).
      {"page line", -1, bytes.size() + 4096},
      {"@", -1, bytes.size()},
  };
  for (const auto& c : kCases) {
    const uint64_t before = spool.bytes_searched();
    EXPECT_EQ(spool.find(c.needle, 0), c.found) << c.needle;
    EXPECT_LE(spool.bytes_searched() - before, c.most_read) << c.needle;
  }
}

TEST(ReportSpool, ALongSearchSharedAmongThreadsFindsTheEarliestPlace) {
  // 8 MB of lines holding every pair of the text, the text itself only where it is put. A
  // search reads its first megabyte alone; after that each thread takes the next megabyte.
  constexpr uint64_t kMB = 1 << 20;
  const std::string line = "  Description of the payee\n\r";
  std::string bytes;
  while (bytes.size() < 8 * kMB) bytes += line;
  const std::string text = "the payee of description";
  const uint64_t places[] = {
      2 * kMB + 10,  // early in the second megabyte shared, found before a later one ends
      4 * kMB - 20,  // late in one megabyte, its end in the next
      7 * kMB - 3,   // the same, found by the threads
      bytes.size() - text.size(),  // the last place there is
  };
  bytes.replace(places[0], text.size(), "The Payee of DESCRIPTION");
  bytes.replace(places[1], text.size(), "the payee of description");
  bytes.replace(places[2], text.size(), "THE PAYEE OF DESCRIPTION");
  bytes.replace(places[3], text.size(), "The payee of description");
  ReportSpool spool;
  std::string cause;
  ASSERT_TRUE(spool.open(&cause)) << cause;
  feed(spool, bytes, 100000);
  ASSERT_TRUE(spool.flush(&cause)) << cause;
  uint64_t from = 0;
  for (uint64_t place : places) {
    EXPECT_EQ(spool.find(text, from), static_cast<int64_t>(place)) << "from " << from;
    from = place + 1;
  }
  EXPECT_EQ(spool.find(text, from), -1);
}

// A limit on the size of files the process writes stands in for a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

TEST(ReportSpool, KeepsNoPartOfBytesTheDiskDidNotTake) {
  ReportSpool spool;
  std::string cause;
  ASSERT_TRUE(spool.open(&cause)) << cause;
  const std::string bytes = report_like(200);
  std::string kept;
  {
    FileSizeLimit limit(100000);
    for (size_t at = 0; at < bytes.size(); at += 79) {
      const std::string_view piece = std::string_view(bytes).substr(at, 79);
      if (!spool.append(piece, &cause)) break;
      kept += piece;
    }
    EXPECT_EQ(cause, "DISK FULL");
    ASSERT_LT(kept.size(), bytes.size());
    expect_index(spool, kept);
  }
  // Once the disk takes bytes again, what was gathered goes out with the next ones.
  const std::string more = "and more\n";
  ASSERT_TRUE(spool.append(more, &cause)) << cause;
  ASSERT_TRUE(spool.flush(&cause)) << cause;
  expect_index(spool, kept + more);
}

TEST(ReportSpool, ItsFileHasNoNameInAnyDirectory) {
  const std::string dir = ::testing::TempDir() + "/spool-dir-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const char* old = ::getenv("TMPDIR");
  const std::string saved = old == nullptr ? "" : old;
  ::setenv("TMPDIR", dir.c_str(), 1);
  {
    ReportSpool spool;
    std::string cause;
    ASSERT_TRUE(spool.open(&cause)) << cause;
    feed(spool, report_like(2), 1000);
    ASSERT_TRUE(spool.flush(&cause)) << cause;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    expect_index(spool, report_like(2));
  }
  // A TMPDIR that is not there: the spool is made in the system's temporary directory.
  ::setenv("TMPDIR", (dir + "/missing").c_str(), 1);
  {
    ReportSpool spool;
    std::string cause;
    EXPECT_TRUE(spool.open(&cause)) << cause;
  }
  if (old == nullptr) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", saved.c_str(), 1);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace runtime
