// What each key of a browse table costs in the data file: the records read (a page fill reads
// at most a page, a one-line scroll one record, a key that only moves the bar none) and the
// positionings by a key value (none for any move: every move is a skip from the current
// record; one after an insert or a change, to find the written record's place).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/browse_fixture.h"

namespace browse_test {
namespace {

using runtime::FileCounters;
using testing_support::Step;

class BrowseReadsTest : public BrowseTest {};

TEST_F(BrowseReadsTest, RecordsReadPerKey) {
  struct {
    const char* what;
    std::vector<Step> before;  // keys that bring the table to where the key is measured
    Step key;
    int64_t reads;
    int64_t key_seeks;
    std::vector<FormStep> forms = {};
    const char* look = nullptr;  // the table after the key
  } const kCases[] = {
      {"PgDn to the page after", {}, "PgDn", 10, 0, {}, "11-20 @1"},
      {"PgDn to the last page", {"PgDn"}, "PgDn", 10, 0, {}, "16-25 @1"},
      {"PgDn on the last page", {"Ctrl-PgDn", "Home"}, "PgDn", 0, 0, {}, "16-25 @10"},
      {"PgUp to the page before", {"Ctrl-PgDn"}, "PgUp", 10, 0, {}, "6-15 @10"},
      {"PgUp on the first page", {"End"}, "PgUp", 0, 0, {}, "1-10 @1"},
      {"Ctrl-PgDn", {}, "Ctrl-PgDn", 10, 0, {}, "16-25 @10"},
      {"Ctrl-PgDn on the last page", {"Ctrl-PgDn", "Home"}, "Ctrl-PgDn", 0, 0, {}, "16-25 @10"},
      {"Ctrl-PgUp", {"Ctrl-PgDn"}, "Ctrl-PgUp", 10, 0, {}, "1-10 @1"},
      {"Down on the last row", {"PgDn", "End"}, "Down", 1, 0, {}, "12-21 @10"},
      {"Down on the last row of the last page", {"Ctrl-PgDn"}, "Down", 0, 0, {}, "16-25 @10"},
      {"Up on row 1", {"PgDn"}, "Up", 1, 0, {}, "10-19 @1"},
      {"Up on row 1 of the first page", {}, "Up", 0, 0, {}, "1-10 @1"},
      {"Down within the page moves only the bar", {}, "Down", 0, 0, {}, "1-10 @2"},
      {"a typed letter", {}, "x", 0, 0, {}, "1-10 @1"},
      {"Enter: the record under the bar for the form, which writes nothing",
       {"PgDn", "Down"},
       "Enter",
       1,
       0,
       {kLeave},
       "11-20 @2"},
      {"Del: the record under the bar, then the page again",
       {"PgDn", "Down"},
       "Del",
       11,
       0,
       {kWrite},
       "11 13-21 @2"},
      {"Ins: the page from the new record",
       {},
       "Ins",
       10,
       1,
       {{true,
         [] {
           TRA::DATE.set_scaled(day_of(30));
           TRA::REFERENCE.set_scaled(30);
         },
         nullptr}},
       "17-25 30 @10"},
      {"Enter: the changed record, then the page from it",
       {"Down"},
       "Enter",
       11,
       1,
       {{true, [] { TRA::AMOUNT = 1.5; }, nullptr}},
       "2-11 @1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    make(kTrans, 25);
    forms(c.forms);
    FileCounters seen;
    std::string look_after;
    std::vector<Step> keys = c.before;
    keys.push_back([] { runtime::reset_counters(TRA::FILE); });
    keys.push_back(c.key);
    keys.push_back([&] {
      seen = runtime::counters(TRA::FILE);
      look_after = look();
    });
    EXPECT_FALSE(play(kTrans, keys));
    EXPECT_EQ(seen.reads, c.reads);
    EXPECT_EQ(seen.key_seeks, c.key_seeks);
    EXPECT_EQ(look_after, c.look);
  }
}

// Opening the table reads its first page; a pick list also reads the record it starts at
// before and after the page, and finds it by its key value once.
TEST_F(BrowseReadsTest, RecordsReadOnEntry) {
  struct {
    const char* what;
    int16_t request;
    int64_t reads;
    int64_t key_seeks;
  } const kCases[] = {
      {"from a menu", 0, 10, 0},
      {"as a pick list", 4, 12, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    make(kTrans, 25);
    runtime::reset_counters(TRA::FILE);
    WRK::REQUEST = c.request;
    FileCounters seen;
    EXPECT_FALSE(play(kTrans, {[&] { seen = runtime::counters(TRA::FILE); }}));
    EXPECT_EQ(seen.reads, c.reads);
    EXPECT_EQ(seen.key_seeks, c.key_seeks);
  }
}

}  // namespace
}  // namespace browse_test
