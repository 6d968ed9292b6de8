// The history of a keyed file: every change of a record of a file whose definition keeps a
// history (FileDef::history) is an entry of the history kept inside the file itself, written in
// the transaction of the change, so that the file never holds a change without its entry nor an
// entry without its change, whatever happens in between (a full disk, a killed process).
//
// What an entry says (store.h, HistoryEntry): when (the clock of the entries), who (the login
// name; on a server the server's user), which program (program_name()), and what:
//  - an add, put or erase outside bulk work is one entry, "add", "change" or "delete", with the
//    record's number and its bytes before and after (a write named by name_next_write says what
//    the caller named it instead, an undo);
//  - bulk work is one entry for all of it, written as its last step when it commits (nothing when
//    it changed no record): the name the caller gave it (name_bulk_work; "bulk" without one),
//    the numbers of the records it added and removed as runs ("1-1000000"), and a check sum of
//    the records it added (record_digest summed), so that a million adds cost one entry of a few
//    dozen bytes and an undo can still tell what to take back and whether it is as it was left.
// A file of an older format that could not be brought up to date refuses every write that would
// keep an entry (89), writing nothing.
//
// Threads: as the keyed files (keyed_file.h), the thread that runs the procedures alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/storage/store.h"

namespace runtime {

// The person the entries of this program name: the user's login name from the system's user
// database, else $LOGNAME, else $USER, else the user's number ("uid 1000").
std::string login_name();

// The time of the entries, in microseconds since 1970-01-01 00:00 UTC: the system's clock, or a
// clock of the tests' (nullptr puts the system's back).
using HistoryClock = int64_t (*)();
void set_history_clock(HistoryClock clock);
int64_t history_now();

// What a write or a piece of bulk work is, for its entry: its action ("undo", "import"), what it
// was given ("transactions.csv"), and the entry it takes back (an undo; 0 for none).
struct WorkName {
  std::string action;
  std::string detail;
  int64_t undoes = 0;
};

// Names the next add, put or erase of the open file (outside bulk work): its entry says so in
// place of "add", "change" or "delete". It holds for that one write, made or refused. 33 when
// the file is closed.
void name_next_write(KeyedFile& file, WorkName name);
// Names the bulk work of the open file: each bulk commit of the file's from now on writes its
// entry under that name, until forget_bulk_name (or the file closes). 33 when it is closed.
void name_bulk_work(KeyedFile& file, WorkName name);
void forget_bulk_name(KeyedFile& file);

// The number of the entry the last add, put, erase or bulk commit of the open file kept in its
// history (0 when none did since the file was opened).
int64_t last_history_entry(KeyedFile& file);

// An entry this program wrote since it started: its file's location and name (as the file was
// placed and named), and its number there.
struct OwnEntry {
  std::string location;
  std::string file;
  int64_t seq = 0;
};
// Every entry the writes and bulk work of this program have kept since it started, oldest first.
const std::vector<OwnEntry>& own_entries();
// Forgets them, as a program that has just started (tests of a fresh program state).
void forget_own_entries();

// Reads the entries of the open file numbered below `below` (all when 0) made within from ... to
// (microseconds, both included), newest first, each handed to `each` until it answers false;
// each must not use the file. True, or false with the error left (33 closed, 80 or 89 when the
// storage fails). A file of an older format read as it is has none.
bool read_history(KeyedFile& file, int64_t below, int64_t from, int64_t to,
                  const store::EachHistory& each);

// Keeps an entry of another file's history in the open file, as it was, number and person
// included (the copy of books carries their history): one step of the bulk work under way, or
// a write of its own. 40 when the file has an entry of that number, else as a write fails.
void carry_history_entry(KeyedFile& file, const store::HistoryEntry& entry);

// A check sum of one record as bulk work keeps it: its number and bytes hashed (64-bit FNV-1a).
// The entry of bulk work holds the sum, wrapping, of those of the records it added.
uint64_t record_digest(int64_t recno, const uint8_t* bytes, int length);

// For benchmarks that measure what the history costs: false keeps no entry for any file, true
// (the default) for every file whose definition asks for one.
void keep_histories(bool keep);

// ---- Runs of record numbers ----

// A set of record numbers, kept as a bitmap over the numbers seen so that bulk work over
// millions of records keeps it in a few megabytes whatever the order of the numbers.
class RecordSet {
 public:
  void add(int64_t recno);
  bool empty() const { return count_ == 0; }
  int64_t count() const { return count_; }
  // The runs, lowest first: "1-3,7,9-12" ("" when empty).
  std::string runs() const;

 private:
  std::vector<uint64_t> bits_;
  int64_t count_ = 0;
};

// The runs of a text as runs() writes it, lowest first; false for a text that is none (numbers
// out of order, a run that ends before it begins, anything but digits, '-' and ',').
bool parse_runs(const std::string& text, std::vector<std::pair<int64_t, int64_t>>* runs);
// The count of the numbers in runs.
int64_t runs_count(const std::vector<std::pair<int64_t, int64_t>>& runs);

}  // namespace runtime
