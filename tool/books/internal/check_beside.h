// What `expense-tool check` holds the files beside the books to, besides their storage: the rules
// of a receipt, a cleared mark and a tax line, one record at a time, and the bytes RECEIPTS.DAT
// keeps against the receipts that name them (tool/books/check_beside.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tool {

// The rules of one record: "" or why it breaks them (damage). No warning is left.
std::string receipt_rules(const uint8_t* record, std::string* warning);
std::string cleared_rules(const uint8_t* record, std::string* warning);
std::string tax_line_rules(const uint8_t* record, std::string* warning);

// Reads RECEIPTS.DAT (when it is there) for reading only and holds what it keeps together: the
// bytes of every receipt are kept, of the size the receipt says, and still those their hash
// names. Each problem (damage) goes to problem as one line without the file's name; notes (bytes
// no receipt names, receipts whose transaction is in neither the books nor the archive: both
// what receipt prune deletes; each receipt left under the old key of a transaction whose key
// changed, with the change, which receipt prune gives on) go to note as whole lines. False when
// the file could not be read (the reason went to problem).
bool check_receipt_contents(const std::function<void(const std::string&)>& problem,
                            const std::function<void(const std::string&)>& note);

}  // namespace tool
