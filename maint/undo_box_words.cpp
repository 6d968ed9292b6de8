// The words of the Ctrl-Z box, read from the bytes the history keeps of the record.
#include "maint/undo_box_words.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "data/undo.h"
#include "model/cp437.h"
#include "model/picture.h"
#include "runtime/files/history.h"
#include "runtime/record/packed.h"

namespace maint {
namespace {

using data::BookFile;

// A field of a record's bytes (0 or "" where the bytes are too short for it).
int64_t number_in(const std::string& bytes, const runtime::DecimalField& f) {
  // A packed decimal puts two digits in a byte and needs a half byte more for the sign, so
  // f.digits() digits take (digits + 2) / 2 bytes: 5 digits take 3 bytes and 2 digits take 2. The
  // whole field must lie within the bytes before it is unpacked.
  if (bytes.size() < static_cast<size_t>(f.offset() + (f.digits() + 2) / 2)) return 0;
  return runtime::unpack_decimal(reinterpret_cast<const uint8_t*>(bytes.data()) + f.offset(),
                                 f.digits());
}
std::string text_in(const std::string& bytes, const runtime::StringField& f) {
  if (bytes.size() < static_cast<size_t>(f.offset() + f.width())) return "";
  std::string text = bytes.substr(static_cast<size_t>(f.offset()), static_cast<size_t>(f.width()));
  // For a field of nothing but blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // whole text is erased and "" is returned.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string trimmed(std::string s) {
  // Text of blanks alone ends up empty too, since erase(0, npos) removes everything.
  s.erase(0, s.find_first_not_of(' '));
  return s;
}
std::string date_text(int64_t day) {
  return trimmed(model::format_number(model::date_picture(), day));
}
// Not trimmed, unlike dates and amounts: the code keeps its full width, so account 100 with 5
// digits reads "00100".
std::string code_text(int64_t code, int digits) {
  return model::format_number(model::number_picture(digits), code);
}
std::string amount_text(int64_t cents) {
  return trimmed(model::format_number(model::amount_picture(), cents));
}

// "12/05/26, type 01, account 00100, ref. 00011"; "00100 Travel"; "01 Cash".
std::string record_text(BookFile file, const std::string& bytes) {
  // There is no default: the transaction wording stands after the switch, so a file added to
  // BookFile without a case of its own would be worded as a transaction.
  switch (file) {
    case BookFile::kAccounts:
      return code_text(number_in(bytes, ACC::ACCT_NUMBER), 5) + " " +
             text_in(bytes, ACC::ACCT_DESC);
    case BookFile::kTypes:
      return code_text(number_in(bytes, TYP::KEY), 2) + " " + text_in(bytes, TYP::DESCRIPTION);
    case BookFile::kTransactions:
      break;
  }
  return date_text(number_in(bytes, TRA::DATE)) + ", type " +
         code_text(number_in(bytes, TRA::TYPE), 2) + ", account " +
         code_text(number_in(bytes, TRA::ACCOUNT), 5) + ", ref. " +
         code_text(number_in(bytes, TRA::REFERENCE), 5);
}

const char* record_noun(BookFile file) {
  switch (file) {
    case BookFile::kAccounts:
      return "account";
    case BookFile::kTypes:
      return "type";
    case BookFile::kTransactions:
      break;
  }
  return "transaction";
}

// One line for each value a change takes back: "Amount 5.55 goes back to 0.01."
std::vector<std::string> values_back(BookFile file, const std::string& now,
                                     const std::string& was) {
  std::vector<std::string> lines;
  // The values are compared as the box would show them, not as raw bytes, so a difference that
  // formatting or trimming hides gives no line. The order matters: a is the value now, b the one
  // the undo restores.
  auto back = [&](std::string_view what, const std::string& a, const std::string& b) {
    if (a != b) lines.push_back(std::string(what) + " " + a + " goes back to " + b + ".");
  };
  // The quotes keep an empty description visible, as "" in the line.
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  switch (file) {
    case BookFile::kAccounts:
      back("Number", code_text(number_in(now, ACC::ACCT_NUMBER), 5),
           code_text(number_in(was, ACC::ACCT_NUMBER), 5));
      back("Description", quoted(text_in(now, ACC::ACCT_DESC)),
           quoted(text_in(was, ACC::ACCT_DESC)));
      return lines;
    case BookFile::kTypes:
      back("Code", code_text(number_in(now, TYP::KEY), 2), code_text(number_in(was, TYP::KEY), 2));
      back("Description", quoted(text_in(now, TYP::DESCRIPTION)),
           quoted(text_in(was, TYP::DESCRIPTION)));
      return lines;
    case BookFile::kTransactions:
      break;
  }
  back("Date", date_text(number_in(now, TRA::DATE)), date_text(number_in(was, TRA::DATE)));
  back("Type", code_text(number_in(now, TRA::TYPE), 2), code_text(number_in(was, TRA::TYPE), 2));
  back("Account", code_text(number_in(now, TRA::ACCOUNT), 5),
       code_text(number_in(was, TRA::ACCOUNT), 5));
  back("Reference", code_text(number_in(now, TRA::REFERENCE), 5),
       code_text(number_in(was, TRA::REFERENCE), 5));
  back("Amount", amount_text(number_in(now, TRA::AMOUNT)),
       amount_text(number_in(was, TRA::AMOUNT)));
  back("Payee", quoted(text_in(now, TRA::DESC)), quoted(text_in(was, TRA::DESC)));
  return lines;
}

// The payee and amount of a transaction added or deleted ("Hilton Chicago, 412.50").
std::string what_it_holds(BookFile file, const std::string& bytes) {
  // Accounts and types already have their description in record_text; the empty result tells the
  // caller to add no line.
  if (file != BookFile::kTransactions) return "";
  return text_in(bytes, TRA::DESC) + ", " + amount_text(number_in(bytes, TRA::AMOUNT));
}

int64_t count_of_runs(const std::string& runs) {
  std::vector<std::pair<int64_t, int64_t>> parsed;
  if (!runtime::parse_runs(runs, &parsed)) return 0;
  int64_t n = 0;
  // Both ends of a run count: 5 to 7 is 7 - 5 + 1 = 3 records, and with a second run of 9 to 9 the
  // total is 4.
  for (const auto& [first, last] : parsed) n += last - first + 1;
  return n;
}

}  // namespace

// Which of the two record images the entry holds decides the wording: both mean a change, one an
// add or a delete, and neither a larger action without a single record to show.
std::vector<std::string> undo_box_lines(const data::BooksEntry& be) {
  const runtime::store::HistoryEntry& e = be.entry;
  // Drops the first 11 characters, the date and the blank after it, leaving the time of day;
  // substr throws if the text is shorter than that.
  const std::string at = data::local_time(e.at).substr(11);
  const std::string noun = record_noun(be.file);
  std::vector<std::string> lines;
  if (!e.before.empty() && !e.after.empty()) {
    lines.push_back("Change the " + noun + " back?");
    // The record is named by its values after the change, the key it has in the books now; if the
    // key itself changed, the lines below show the old one.
    lines.push_back(record_text(be.file, e.after));
    for (std::string& line : values_back(be.file, e.after, e.before)) lines.push_back(line);
  } else if (!e.after.empty() || !e.before.empty()) {
    // Just one image is present here. Without a before image the record was added, so the undo
    // deletes it; otherwise it was deleted, and the undo adds it again.
    const bool added = e.before.empty();
    const std::string& bytes = added ? e.after : e.before;
    lines.push_back(added ? "Delete the " + noun + " you added?"
                          : "Add the " + noun + " you deleted again?");
    lines.push_back(record_text(be.file, bytes));
    if (const std::string holds = what_it_holds(be.file, bytes); !holds.empty()) {
      lines.push_back(holds);
    }
  } else if (e.action == data::kRecurWork) {
    const int64_t n = count_of_runs(e.added);
    lines.push_back("Delete the " + std::to_string(n) +
                    (n == 1 ? " transaction" : " transactions") + " your recurring post entered?");
    lines.push_back("Your recurring post of " + at + ".");
    // Returns early because this entry has its own closing line, in place of "Your change of".
    return lines;
  } else {
    std::string action = model::cp437_plain(data::undo_action(be));
    // Makes the first letter a capital by its distance from 'a' ('d' becomes 'D'), which holds
    // only for an action text that starts with a lowercase ASCII letter.
    action[0] = static_cast<char>(action[0] - 'a' + 'A');
    lines.push_back(action + "?");
  }
  lines.push_back("Your change of " + at + ".");
  return lines;
}

}  // namespace maint
