// The history of the books as one: the entries each of the three data files keeps of its own
// changes (runtime/files/history.h) read together, newest first, and told in words. What the
// bulk work of the books says of itself lives in its entry's detail, in the forms written here:
// a purge and a restore name the period they moved ("dated 1989-01-03 ... 1991-03-15"), an
// import the file it read, a copy the books it was made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/files/history.h"
#include "runtime/files/keyed_file.h"

namespace data {

// The files of the books that keep a history, in the order the history names them.
enum class BookFile { kAccounts, kTypes, kTransactions };
inline constexpr BookFile kBookFiles[] = {BookFile::kAccounts, BookFile::kTypes,
                                          BookFile::kTransactions};
runtime::KeyedFile& book_file(BookFile file);
// "accounts", "types", "transactions": as the tool's commands name the tables.
const char* book_file_word(BookFile file);

// The names of the books' bulk work, as their entries keep them.
inline constexpr const char* kImportWork = "import";
inline constexpr const char* kStatementWork = "import statement";
inline constexpr const char* kPurgeWork = "purge";
inline constexpr const char* kRestoreWork = "restore";
inline constexpr const char* kCopyWork = "copy";
inline constexpr const char* kRecurWork = "recur post";
inline constexpr const char* kUndoWork = "undo";

struct BooksEntry {
  BookFile file = BookFile::kTransactions;
  runtime::store::HistoryEntry entry;
};

// The entries of the books' files that are open (a file that is not has none to give) made
// within from ... to (microseconds since 1970 UTC, both included), newest first: by time, and
// of one time by the file's order and the entry's number. "" or why a file could not be read.
std::string read_books_history(int64_t from, int64_t to, std::vector<BooksEntry>* entries);

// The record of an entry named by its key: "the transaction of 1991-03-16, type 1, account 200,
// reference 7", "account 200", "type 2".
std::string record_words(BookFile file, const std::string& bytes);
// What an entry did, in a few words: "added the transaction of ...", "changed account 200",
// "imported 1000 transactions from /home/clerk/bank.csv", "took back entry 12 of transactions".
std::string entry_words(const BooksEntry& entry);
// When, as the user's clock reads it: "2026-03-16 14:03:12".
std::string local_time(int64_t at);
// The microseconds of local midnight of a day number, and of the last moment of that day.
int64_t day_start(int64_t day);
int64_t day_end(int64_t day);

// The detail of a purge or restore: "dated 1989-01-03 ... 1991-03-15"; and the period back from
// it (false when the text is no such detail).
std::string period_detail(int64_t from, int64_t to);
bool parse_period_detail(const std::string& detail, int64_t* from, int64_t* to);
// A day as yyyy-mm-dd ("" for none).
std::string iso_day(int64_t day);

}  // namespace data
