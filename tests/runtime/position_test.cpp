// The position rules of set, next, previous and skip, on an empty file, one record and a few,
// written as small scripts; and the page fills of a browse table built from those rules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::Items;
using testing::TempDir;

// Runs a script of operations on NUM_KEY and returns what the reads and tests gave, blank
// separated. Words: S set(key); K<v> set(key, key) at NUM v; N next; P previous; +n / -n skip;
// E eof (e1/e0); B bof (b1/b0); X erase the current record; G<v> get by key; #<r> get by
// record number; A<v> add; @ pointer. A read shows its NUM or its error code.
std::string run(Items& items, const std::string& script) {
  std::istringstream words(script);
  std::string out, w;
  auto show = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  auto read_result = [&] {
    show(errorcode() == 0 ? std::to_string(items.num.scaled()) : std::to_string(errorcode()));
  };
  while (words >> w) {
    const char op = w[0];
    const int64_t arg = w.size() > 1 ? std::stoll(w.substr(op == '+' || op == '-' ? 0 : 1)) : 0;
    switch (op) {
      case 'S': set(items.num_key); break;
      case 'K': items.num.set_scaled(arg); set(items.num_key, items.num_key); break;
      case 'N': next(items.file); read_result(); break;
      case 'P': previous(items.file); read_result(); break;
      case '+': case '-': skip(items.file, arg); break;
      case 'E': show(eof(items.file) ? "e1" : "e0"); break;
      case 'B': show(bof(items.file) ? "b1" : "b0"); break;
      case 'X': erase(items.file); if (errorcode()) show("x" + std::to_string(errorcode())); break;
      case 'G': items.num.set_scaled(arg); get(items.file, items.num_key); read_result(); break;
      case '#': get(items.file, arg); read_result(); break;
      case 'A': if (items.add_item(arg)) show("a" + std::to_string(errorcode())); break;
      case '@': show("@" + std::to_string(pointer(items.file))); break;
      default: ADD_FAILURE() << "unknown word " << w;
    }
  }
  return out;
}

struct Case {
  const char* script;
  const char* result;
};

void run_cases(int records, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    TempDir dir;
    Items items;
    for (int i = 1; i <= records; ++i) ASSERT_EQ(items.add_item(i * 10), 0);
    EXPECT_EQ(run(items, c.script), c.result) << records << " records: " << c.script;
  }
}

TEST(Position, EmptyFile) {
  run_cases(0, {
                   {"S N P E B", "33 33 e1 b1"},
                   {"S +3 N -3 P E B", "33 33 e1 b1"},
                   {"K10 N P E B", "33 33 e1 b1"},
                   {"E B @", "e1 b1 @0"},
                   {"S A10 N", "10"},
               });
}

TEST(Position, OneRecord) {
  run_cases(1, {
                   {"S E B N E B N", "e0 b1 10 e1 b1 33"},
                   {"S N P", "10 33"},
                   {"S P E B P", "10 e1 b1 33"},
                   {"S -1 N", "10"},   // back from the end past the start: before the first
                   {"S +1 E N", "e1 33"},
                   {"S +5 P", "33"},   // stopped on the last, nothing before it
                   {"K5 N", "10"},
                   {"K10 P", "10"},
                   {"K99 E N", "e1 10"},  // above every entry: the last is current, at end
                   {"S N X E B N P", "10 e1 b1 33 33"},
               });
}

TEST(Position, AFewRecords) {
  run_cases(5, {
      // Reading along the key and back.
      {"S N N N N N N", "10 20 30 40 50 33"},
      {"S P P P", "50 40 30"},
      {"S N N P N", "10 20 10 20"},
      {"S N N N N N N P", "10 20 30 40 50 33 40"},  // a failed next leaves the position
      // set(key): a backward skip counts from the end.
      {"S -2 N N N", "40 50 33"},
      {"S -5 N B", "10 b1"},
      {"S -9 B N", "b1 10"},  // past the start: before the first
      {"S +2 N", "30"},
      {"S +9 E N P", "e1 33 40"},  // past the end: on the last, at end
      {"S +4 E +1 E", "e0 e1"},
      // Skips from a record stop at the ends.
      {"S N N N -2 N", "10 20 30 20"},
      {"S N N N -3 B N", "10 20 30 b1 10"},
      {"S N N N -7 P N", "10 20 30 33 10"},
      {"S N +3 N +7 E N", "10 50 e1 33"},
      {"S N N -1 P", "10 20 33"},
      // set(key, key): the first entry not below the value is current but unread.
      {"K30 N N", "30 40"},
      {"K30 P", "30"},
      {"K35 N", "40"},
      {"K35 P", "30"},  // the last entry not above the value
      {"K35 -1 N", "40"},  // as the browse does after an insert: back one, then the page
      {"K35 +1 N", "33"},  // skips count from the current entry
      {"K5 N", "10"},
      {"K5 -1 B N", "b1 10"},
      {"K-100 N", "10"},
      {"K99 N", "50"},
      {"K99 E -1 N", "e1 50"},
      {"K50 E B", "e1 b0"},
      {"K10 B", "b1"},
      // eof and bof.
      {"S E B", "e0 b1"},
      {"S N B E", "10 b1 e0"},
      {"S N N B", "10 20 b0"},
      {"S P E B", "50 e1 b0"},
      // After a delete, skip counts from the deleted record's place.
      {"S N N N X -1 N", "10 20 30 40"},
      {"S N N N X +1 N", "10 20 30 50"},
      {"S N N N X N", "10 20 30 40"},
      {"S N N N X P", "10 20 30 20"},
      {"S N N N X E B @", "10 20 30 e0 b0 @0"},
      {"S P X E -1 N", "50 e1 33"},
      {"S N X B N", "10 b1 20"},
      {"S N N N X -2 N N N", "10 20 30 20 40 50"},
      // get and add move no position; set and skip leave no current record.
      {"S N N G50 N", "10 20 50 30"},
      {"S N #5 N P", "10 50 20 10"},
      {"S N A15 N", "10 15"},
      {"S N N A15 P", "10 20 15"},
      {"S N N G99 N", "10 20 35 30"},
      {"S N @ +1 @ X", "10 @1 @0 x33"},
      {"K30 @ X", "@0 x33"},
      {"#2 @ X S N N", "20 @2 10 30"},
      // Reading on with eof between the reads; a write between them is seen by the next read.
      {"S N E N E N E N E N E", "10 e0 20 e0 30 e0 40 e0 50 e1"},
      {"S N E A15 N N", "10 e0 15 20"},
      {"S N N E X N E N", "10 20 e0 30 e0 40"},
      {"S N N N N N E A60 E N E", "10 20 30 40 50 e1 e0 60 e1"},
      {"S N N E G10 X N", "10 20 e0 10 30"},
      {"S N N E S N N", "10 20 e0 10 20"},
  });
}

// The page fill of a browse table, written with the operations exactly as the table uses them:
// the records after the position, or the last page when fewer follow.
std::vector<int64_t> fill_page(Items& items, int rows) {
  skip(items.file, rows - 1);
  if (eof(items.file)) {
    set(items.num_key);
    skip(items.file, -rows);
  } else {
    skip(items.file, -(rows - 1));
  }
  std::vector<int64_t> page;
  for (int row = 1; row <= rows; ++row) {
    if (eof(items.file)) break;
    next(items.file);
    EXPECT_EQ(errorcode(), 0);
    page.push_back(items.num.scaled() / 10);
  }
  return page;
}

std::vector<int64_t> range(int64_t first, int64_t last) {
  std::vector<int64_t> v;
  for (int64_t i = first; i <= last; ++i) v.push_back(i);
  return v;
}

class BrowsePages : public ::testing::Test {
 protected:
  void make(int n) {
    for (int i = 1; i <= n; ++i) ASSERT_EQ(items_.add_item(i * 10), 0);
  }
  TempDir dir_;
  Items items_;
};

TEST_F(BrowsePages, FirstAndLastPages) {
  const struct {
    int records;
    std::vector<int64_t> first, last;
  } kCases[] = {
      {0, {}, {}},
      {3, range(1, 3), range(1, 3)},
      {10, range(1, 10), range(1, 10)},
      {11, range(1, 10), range(2, 11)},
      {25, range(1, 10), range(16, 25)},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    Items items;
    for (int i = 1; i <= c.records; ++i) ASSERT_EQ(items.add_item(i * 10), 0);
    set(items.num_key);  // Ctrl-PgUp
    EXPECT_EQ(fill_page(items, 10), c.first) << c.records;
    set(items.num_key);  // Ctrl-PgDn: back a page from the start counts from the end
    skip(items.file, -10);
    EXPECT_EQ(fill_page(items, 10), c.last) << c.records;
  }
}

TEST_F(BrowsePages, PageDownAndUpOverElevenRecords) {
  make(11);
  set(items_.num_key);
  ASSERT_EQ(fill_page(items_, 10), range(1, 10));
  EXPECT_FALSE(eof(items_.file));
  EXPECT_EQ(fill_page(items_, 10), range(2, 11));  // PgDn: the last page
  EXPECT_TRUE(eof(items_.file));
  skip(items_.file, -9);  // PgUp
  EXPECT_FALSE(bof(items_.file));
  skip(items_.file, -11);
  EXPECT_EQ(fill_page(items_, 10), range(1, 10));
}

TEST_F(BrowsePages, InsertAndPickListStartAtTheValue) {
  make(25);
  items_.add_item(265);  // sorts after every other record
  const int64_t mark = pointer(items_.file);
  set(items_.num_key, items_.num_key);
  skip(items_.file, -1);
  std::vector<int64_t> page = fill_page(items_, 10);
  ASSERT_EQ(page.size(), 10u);
  EXPECT_EQ(page.front(), 17);
  EXPECT_EQ(page.back(), 26);  // the new record, on the last row
  EXPECT_EQ(pointer(items_.file), mark);

  items_.num = 125;  // a pick list started at a value no record has
  set(items_.num_key, items_.num_key);
  next(items_.file);
  EXPECT_EQ(items_.num.scaled(), 130);
  skip(items_.file, -1);
  EXPECT_EQ(fill_page(items_, 10), range(13, 22));
}

TEST_F(BrowsePages, DeleteInTheMiddleAndOnTheLastPage) {
  make(30);
  set(items_.num_key);
  skip(items_.file, 10);
  ASSERT_EQ(fill_page(items_, 10), range(11, 20));
  // Fetch the record on row 4 (bar row 4 of 10 rows used), delete it, refill from row 1.
  skip(items_.file, -(10 - 4 + 1));
  next(items_.file);
  ASSERT_EQ(items_.num.scaled(), 140);
  erase(items_.file);
  skip(items_.file, -4);
  EXPECT_EQ(fill_page(items_, 10), (std::vector<int64_t>{11, 12, 13, 15, 16, 17, 18, 19, 20, 21}));

  // On the last page the page keeps its last record and the one before the page enters.
  set(items_.num_key);
  skip(items_.file, -10);
  ASSERT_EQ(fill_page(items_, 10), range(21, 30));
  skip(items_.file, -(10 - 4 + 1));
  next(items_.file);
  ASSERT_EQ(items_.num.scaled(), 240);
  erase(items_.file);
  skip(items_.file, -4);
  EXPECT_EQ(fill_page(items_, 10), (std::vector<int64_t>{20, 21, 22, 23, 25, 26, 27, 28, 29, 30}));
}

// The counters: every record read into the buffer and every positioning by a key value, and
// nothing for a read that found no record, a skip, eof, bof or a count.
TEST(Position, CountersCountReadsAndKeySeeks) {
  struct {
    const char* script;
    int64_t reads, key_seeks;
  } const kCases[] = {
      {"S N N N", 3, 0},
      {"S P -2 N", 2, 0},
      {"S +9 N P", 1, 0},  // next from the last record finds none and reads nothing
      {"K30 N -1 N", 2, 1},
      {"K30 K99 E", 0, 2},
      {"G20 G25 #1 #99", 2, 0},  // a get that finds nothing reads nothing
  };
  for (const auto& c : kCases) {
    TempDir dir;
    Items items;
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(items.add_item(i * 10), 0);
    reset_counters(items.file);
    run(items, c.script);
    EXPECT_EQ(counters(items.file).reads, c.reads) << c.script;
    EXPECT_EQ(counters(items.file).key_seeks, c.key_seeks) << c.script;
    EXPECT_EQ(records(items.file), 5);
    EXPECT_EQ(counters(items.file).reads, c.reads) << "a count reads no record";
  }
}

}  // namespace
}  // namespace runtime
