// The history of the books (data/history.h): the entries of the three files, newest first, one
// line each. A change made by a form shows the record before and after as the CSV export writes
// it; bulk work what it did in words. The books are only read; a file that is not there has no
// history to show.
//
//   2026-03-16 14:03:12  clerk  expense  transactions 12  change
//       1991-03-16,1,200,7,-5.00,Refund taxi -> 1991-03-16,1,200,7,-6.00,Refund taxi
//
// is one line (wrapped here): the time, the person, the program, the file and the entry's
// number in it, the action, then the record before and after ("" for none: an add has no
// record before). --format csv writes one row an entry under a header, for spreadsheets.
#include "data/history.h"

#include <string>
#include <vector>

#include "tool/books/books.h"
#include "tool/common/csv.h"
#include "tool/common/data_files.h"
#include "tool/common/record_csv.h"

namespace tool {
namespace {

Table table_of(data::BookFile file) {
  switch (file) {
    case data::BookFile::kAccounts:
      return Table::kAccounts;
    case data::BookFile::kTypes:
      return Table::kTypes;
    case data::BookFile::kTransactions:
      break;
  }
  return Table::kTransactions;
}

bool one_record(const runtime::store::HistoryEntry& e) {
  return !e.before.empty() || !e.after.empty();
}

// The entry is of the record of that key: its key as the export writes it is the value, or
// begins with it and a comma (a transaction's date, or date and type, ...).
bool of_key(const data::BooksEntry& be, const std::string& key) {
  if (!one_record(be.entry)) return false;
  for (const std::string* bytes : {&be.entry.before, &be.entry.after}) {
    const std::string k = record_key_csv(table_of(be.file), *bytes);
    if (k == key ||
        (k.size() > key.size() && k.compare(0, key.size(), key) == 0 && k[key.size()] == ',')) {
      return true;
    }
  }
  return false;
}

// What the entry did, past the record: "" for a change of a record, else its words.
std::string words_of(const data::BooksEntry& be) {
  if (!one_record(be.entry)) return data::entry_words(be);
  if (be.entry.undoes > 0) return "takes back entry " + std::to_string(be.entry.undoes);
  return "";
}

std::string line_of(const data::BooksEntry& be) {
  const runtime::store::HistoryEntry& e = be.entry;
  std::string line = data::local_time(e.at) + "  " + e.person + "  " + e.program + "  " +
                     data::book_file_word(be.file) + " " + std::to_string(e.seq) + "  " + e.action;
  if (one_record(e)) {
    const Table t = table_of(be.file);
    line += "  " + record_csv(t, e.before) + " -> " + record_csv(t, e.after);
    if (e.undoes > 0) line += "  (" + words_of(be) + ")";
  } else {
    line += "  " + words_of(be);
  }
  return line + "\n";
}

std::string csv_of(const data::BooksEntry& be) {
  const runtime::store::HistoryEntry& e = be.entry;
  const Table t = table_of(be.file);
  const std::string seq = std::to_string(e.seq),
                    undoes = e.undoes > 0 ? std::to_string(e.undoes) : "";
  std::string row;
  const std::string time = data::local_time(e.at), before = record_csv(t, e.before),
                    after = record_csv(t, e.after), words = words_of(be);
  append_csv_record({time, e.person, e.program, data::book_file_word(be.file), seq, e.action, words,
                     before, after, e.added, e.removed, undoes},
                    &row);
  return row;
}

}  // namespace

int show_history(const HistoryQuery& query, Io io) {
  for (data::BookFile f : data::kBookFiles) {
    runtime::KeyedFile& file = data::book_file(f);
    if (query.table && table_of(f) != *query.table) continue;
    if (!runtime::file_exists(file)) continue;
    std::string error;
    if (!open_file(file, Access::kRead, false, nullptr, &error)) {
      std::fprintf(io.err, "expense-tool: history: %s\n", error.c_str());
      close_books();
      return 1;
    }
  }
  std::vector<data::BooksEntry> entries;
  const int64_t from = query.from == 0 ? INT64_MIN : data::day_start(query.from);
  const int64_t to = query.to == 0 ? INT64_MAX : data::day_end(query.to);
  const std::string why = data::read_books_history(from, to, &entries);
  close_books();
  if (!why.empty()) {
    std::fprintf(io.err, "expense-tool: history: %s\n", why.c_str());
    return 1;
  }
  if (query.csv) {
    std::fputs("time,person,program,file,entry,action,what,before,after,added,removed,takes_back\n",
               io.out);
  }
  for (const data::BooksEntry& be : entries) {
    if (!query.key.empty() && !of_key(be, query.key)) continue;
    std::fputs((query.csv ? csv_of(be) : line_of(be)).c_str(), io.out);
  }
  return 0;
}

}  // namespace tool
