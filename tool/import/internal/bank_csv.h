// A CSV file of transactions as an import reads it: the books' own export (the header
// date,type,account,reference,amount,description) or a bank's file. The columns are found by
// the names in the header, in any order, other columns ignored; --columns gives other names
// for them (date=Buchungstag). The date and the amount must be there; the type and the account
// unless the whole file's options or the rules give them; the reference (0 when absent or
// empty), the description and a statement id are optional, but a column --columns names must
// be there whatever its field, and one it names empty ("type=") is read for no field. The type
// and the account are read from no column when --type and --account give them; a statement
// reads its type, account and reference from a column only when --columns names it (a bank's
// own Type column holds the bank's codes). Each row becomes an Entry, its values read in the
// file's dialect (tool/import/import.h).
//
// Two things stop the reading with one message rather than a refusal of every row: a header
// that names no date or amount (with a hint when it holds another delimiter: "the header holds
// semicolons: try --delimiter ';'"), and text that is not in the file's encoding ("the file is
// not UTF-8 text"). A quoted field that holds a line break refuses its row, naming the lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tool/common/common.h"
#include "tool/common/csv.h"
#include "tool/common/text_decode.h"
#include "tool/import/import.h"
#include "tool/import/internal/entries.h"
#include "tool/import/internal/transaction_import.h"

namespace tool {

// The hint for a header read with the wrong delimiter ("the header holds semicolons: try
// --delimiter ';'"); "" when the header holds no other delimiter.
std::string delimiter_hint(const std::vector<std::string>& header, char delimiter);

class TransactionCsv {
 public:
  // Reads from an open file (not closed here); name is the file as messages name it.
  TransactionCsv(std::FILE* file, const std::string& name, const ImportOptions& options,
                 bool statement);

  // Reads the header and finds the columns. False with the reason written to err.
  bool start(Io io);
  // Gives every row to the sink as an Entry (an EntryReader). False when the sink stopped it,
  // or a text was not in the file's encoding or the file could not be read on (the entry then
  // handed over carries the message in its `stop`).
  bool read(const EntrySink& sink);

 private:
  // The index of each field's column in the header, -1 for none.
  struct Columns {
    int date = -1;
    int type = -1;
    int account = -1;
    int reference = -1;
    int amount = -1;
    int description = -1;
    int id = -1;
  };
  std::string map_columns(const std::vector<std::string>& header);
  // Reads the row into the entry; false with *not_text set when a field is not text of the
  // file's encoding.
  bool read_row(const std::vector<std::string>& row, Entry* e, std::string* not_text);
  // The UTF-8 text of the field at column, after the checks every field gets; false with the
  // reason added to the entry (a line break) or *not_text set.
  bool field(const std::vector<std::string>& row, int column, const char* what, Entry* e,
             std::string* text, std::string* not_text);
  void read_date(const std::string& text, Entry* e);
  std::optional<int64_t> read_whole(const std::string& text, const char* what, Entry* e);
  // A type code or account number of the file: nullopt with the reason in *refused when it is
  // no whole number.
  std::optional<int64_t> read_code(const std::string& text, const char* what, std::string* refused);
  void make_id(const std::vector<std::string>& row, Entry* e);

  std::FILE* file_;
  std::string name_;
  const ImportOptions& options_;
  bool statement_;
  CsvReader reader_;
  std::string decoder_error_;  // why the decoder could not be made (before it: it is set first)
  TextDecoder decoder_;
  Columns columns_;
  std::vector<std::string> header_names_;  // lower case, for the rules' tests of columns
  size_t width_ = 0;
  std::map<std::string, int> seen_rows_;  // rows of a statement without ids, for their ids
};

}  // namespace tool
