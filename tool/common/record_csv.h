// A record of the books as one line of CSV, from its bytes: the fields as `export` writes them
// (the account's number and description; the type's code and description; the transaction's
// date, type, account, reference, amount and description), for the commands that show records
// kept elsewhere than in their file (the history).
#pragma once

#include <string>

#include "tool/common/common.h"

namespace tool {

// The record's fields joined as the export's CSV row, without the line end ("" for no bytes).
std::string record_csv(Table table, const std::string& bytes);
// The leading fields that make its key, as the export writes them: "200", "2",
// "1991-03-16,1,200,7" (date, type, account, reference).
std::string record_key_csv(Table table, const std::string& bytes);

}  // namespace tool
