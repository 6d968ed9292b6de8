// The help of every screen: its title and purpose, its keys, then the rules of the field in
// hand (field_help.cpp), laid out for the help box.
#include "screens/screen_help.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "data/records.h"
#include "data/style.h"
#include "model/cp437.h"
#include "screens/help_text.h"

namespace screens {
using model::cp437;
using model::Element;
using model::ElementKind;
using model::field_elements;
using model::ScreenDef;
using model::text;

namespace {

using help::Entry;

// Shown for a topic of Kind::kMenu, and by keys_of_field for a menu field on a screen without a
// topic. The wording must therefore suit menus in general and name no particular screen.
constexpr std::string_view kMenuKeys =
    "Up, Down, Tab and Shift-Tab move the highlight; a letter moves it to the next item that "
    "begins with it; Enter chooses. Esc leaves the menu, Ctrl-Esc (or Ctrl-Q) at once. "
    "Ctrl-Enter (or Ctrl-S, Ctrl-J) chooses nothing on a menu.";
// The browsing form of the list keys. keys_of replaces it with kPickKeys while WRK::REQUEST says
// the list is open for a choice, because Enter then chooses the record instead of changing it.
constexpr std::string_view kListKeys =
    "Up and Down move the bar; PgUp and PgDn show the page before and after, Ctrl-PgUp and "
    "Ctrl-PgDn the first and the last. Ins adds a record, Enter changes and Del deletes the "
    "one under the bar. Esc or Ctrl-Esc (or Ctrl-Q) leaves. Ctrl-Enter (or Ctrl-S, Ctrl-J) "
    "has nothing to accept in a list.";
// A pick list serves a form (the types, the accounts) or Select Directory (the directories).
constexpr std::string_view kPickKeys =
    "Up and Down move the bar, PgUp and PgDn page. Enter chooses the record under the bar; "
    "Esc or Ctrl-Esc (or Ctrl-Q) goes back without a choice. Ins adds a record. Ctrl-Enter "
    "(or Ctrl-S, Ctrl-J) has nothing to accept in a list.";
// The form keys of the legacy style; keys_of and keys_of_field swap in kFormKeysPresent when the
// present style is on. A change to how forms take keys usually has to be made in both texts.
constexpr std::string_view kFormKeys =
    "Enter or Down: the next field; Up: the one before. Esc undoes the field; on an unchanged "
    "one it goes back (from the first, it leaves). Ctrl-Enter (or Ctrl-S, Ctrl-J) checks "
    "every field and saves; Ctrl-Esc (or Ctrl-Q) leaves at once, nothing saved. Ins switches "
    "insert and overwrite; Ctrl-Home clears the field.";
// Starts in lower case because help_lines puts it beside the label "A beep", so that label and
// text read on as one line.
constexpr std::string_view kBeep = "the value was refused; the cursor stays on the field.";
// The same in the present style, where no field moves on by itself and a refusal says why.
constexpr std::string_view kFormKeysPresent =
    "Enter, Tab or Down: the next field (none moves on by itself); Up: the one before. Esc "
    "undoes the field, on an unchanged one goes back. Ctrl-Enter (or Ctrl-S, Ctrl-J) checks "
    "every field and saves; Ctrl-Esc (or Ctrl-Q) leaves, nothing saved. Ins: insert or "
    "overwrite; Ctrl-Home clears the field.";
constexpr std::string_view kBeepPresent = "refused: the message line says why until the next key.";

// Decides which text keys_of puts beside "Keys". kForm has a second effect: help_lines adds the "A
// beep" entry for it. A screen with entry fields that is marked kOwn, such as PURGE or
// REPORT_MENU, gets its own keys and no such entry.
enum class Kind { kMenu, kList, kForm, kOwn };

// One screen's help. The members are views that own nothing, so they must refer to text that lives
// as long as the table, as the string literals below do.
struct Topic {
  // Compared exactly, case included, with the topic a screen carries, for instance the "PURGE"
  // that purge_screen gives to with_topic. Renaming one side alone drops the screen back to the
  // general help of its field.
  std::string_view name;
  std::string_view about;  // what the screen is for (its first line is its title)
  Kind kind;
  std::string_view keys = {};  // kOwn: the screen's own keys
};

// Searched from the top by find_topic, so of two entries with the same name only the first would
// be shown. In each text the first "\n" ends the title; a later one would force a line break
// inside the paragraph. An entry of Kind::kOwn has to give its keys as well, since keys_of has no
// other text for it.
constexpr Topic kTopics[] = {
    {"TITLE",
     "VNX Expense Reporting System\n"
     "Your books are ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT in the directory the program "
     "was started in. Reports go to PRINTOUT.TXT there unless the program was started with "
     "--printer (expense --help). F1 shows help on every screen.",
     Kind::kOwn,
     "Enter (or Down) leads to the main menu; Esc or Ctrl-Esc (or Ctrl-Q) ends the program. "
     "Ctrl-Enter (or Ctrl-S, Ctrl-J) does nothing here, and any other key beeps."},
    {"MENU_EXP",
     "Main menu\n"
     "Enter Expenses: the list of transactions. File Maintenance: the expense accounts, the "
     "transaction types and the directories of books. Reports Menu: the reports of a period. "
     "Utility Menu: other books, old transactions. Quit: back to the title screen.",
     Kind::kMenu},
    {"FILE_MENU",
     "File Maintenance\n"
     "The lists the transactions refer to, the expense accounts and the transaction types, "
     "and the list of directories that hold sets of books.",
     Kind::kMenu},
    {"UTIL_MENU",
     "Utility Menu\n"
     "Select Directory opens the books of another directory on the list. Purge Old "
     "Transactions moves the transactions dated before a day into ARCHIVE.DAT.",
     Kind::kMenu},
    {"REPORT_MENU",
     "Report Menu\n"
     "Give the period (both days included), then choose a report: it goes to the printer "
     "(PRINTOUT.TXT unless the program was started with --printer).",
     Kind::kOwn,
     "Enter or Down: the next field; Esc undoes a date, on an unchanged one goes back (from "
     "the beginning date, it leaves). Ctrl-Enter (or Ctrl-S, Ctrl-J) checks both dates and "
     "goes to the reports; Ctrl-Esc (or Ctrl-Q) leaves at once. On the reports, Up and Down "
     "move and Enter prints."},
    {"SHOW_TRANS", "Expense Transactions\nEvery transaction, by date, type, account and reference.",
     Kind::kList},
    {"SHOW_ACCTS", "Expense Accounts\nEvery expense account, by number.", Kind::kList},
    {"SHOW_TYPES", "Transaction Types\nEvery transaction type, by code.", Kind::kList},
    {"SHOW_COMPS", "Directories\nThe list of directories that hold a set of books each, by code.",
     Kind::kList},
    {"TRANS_UPD",
     "Expense Transaction\nOne expense, added, changed or deleted (the message line says "
     "which); Enter on the last field saves it.",
     Kind::kForm},
    {"ACCTS_UPD", "Expense Account\nOne account, added, changed or deleted.", Kind::kForm},
    {"TYPES_UPD", "Transaction Type\nOne type, added, changed or deleted.", Kind::kForm},
    {"COMPS_UPD",
     "Directory\nOne entry of the list: a code, a name and the directory of its books. "
     "Deleting an entry leaves the directory and its books as they are.",
     Kind::kForm},
    {"COMPS_CREATE", "Create Directory\nThe directory of the entry does not exist yet.", Kind::kOwn,
     "Enter (or Ctrl-Enter, Ctrl-S, Ctrl-J) makes it; Esc or Ctrl-Esc (or Ctrl-Q) goes back "
     "to the form. Other keys beep."},
    {"SET_COMP",
     "Select Directory\nThe books open now and their directory. Choosing an entry of the list "
     "opens its books (missing files are made empty); when they cannot be opened, the books "
     "stay as they were and the reason is shown.",
     Kind::kOwn,
     "Enter (or Ctrl-Enter, Ctrl-S, Ctrl-J) offers the list again; Esc or Ctrl-Esc (or "
     "Ctrl-Q) leaves. Other keys beep."},
    {"PURGE",
     "Purge Old Transactions\nGive a day: the transactions dated before it are counted and, "
     "when you say so, moved to ARCHIVE.DAT beside the books, all in one step.",
     Kind::kOwn,
     "Enter: count the transactions before the date. Esc on an unchanged date leaves; "
     "Ctrl-Esc (or Ctrl-Q) at once. Ctrl-Enter (or Ctrl-S, Ctrl-J) takes the date as it "
     "stands."},
    {"PAYEES",
     "Recent Payees\nThe payees of the latest transactions, most used first, each with the "
     "type, account and amount of its latest transaction.",
     Kind::kOwn,
     "Up and Down move the bar, PgUp and PgDn page. Enter (or Ctrl-Enter, Ctrl-S, Ctrl-J) "
     "fills the form's type, account, amount and payee from the payee's latest transaction "
     "and puts the cursor on the amount; Esc or Ctrl-Esc (or Ctrl-Q) goes back to the date "
     "without."},
    {"RECEIPTS",
     "Receipts\nThe receipts attached to the transaction (expense-tool receipt add), in the "
     "order they were attached. The status line names the transaction, then what became of the "
     "receipt opened.",
     Kind::kOwn,
     "Up and Down move the bar, PgUp and PgDn page. Enter opens the receipt with the viewer of "
     "$EXPENSE_VIEWER, else of the desktop (xdg-open), or, without one, writes it into a file "
     "that the status line names; Esc or Ctrl-Esc (or Ctrl-Q) goes back to the table."},
    {"FIND",
     "Find\nThe text to find in the list: a record holds it when one of its texts (letters "
     "in any case), numbers or its amount (189.00) does.",
     Kind::kOwn,
     "Type the text (the last one is offered: typing replaces it). Enter (or F3, Ctrl-Enter, "
     "Ctrl-S, Ctrl-J) finds the next record that holds it; Esc or Ctrl-Esc (or Ctrl-Q) gives "
     "up. A capital the PC character set lacks is taken as its small letter (Ô as ô), another "
     "accented letter as its plain one."},
    {"REPORT_VIEWER",
     "Printed report\nThe report as the printer gets it, page by page (66 lines a page).",
     Kind::kOwn,
     "Up and Down move by a line, PgUp and PgDn by a screen, Ctrl-PgUp and Ctrl-PgDn (or < "
     "and >) by a printed page, Home and End to the start and the end. / asks for a text to "
     "find (Enter finds, Esc takes the question away), n finds it again. p prints the report "
     "on the printer of --printer-also. Esc or Ctrl-Esc (or Ctrl-Q) closes it. Ctrl-Enter (or "
     "Ctrl-S, Ctrl-J) and any other key beep."},
};

// The keys the present style adds to a screen ("" none): F3 finds in every table, F5 copies a
// transaction, Ctrl-Z takes back a change of the books' tables, F4 on the transaction form's
// date lists the payees.
std::string present_keys(std::string_view topic) {
  // The empty result makes help_lines leave out the whole "Also" entry, so the legacy help
  // mentions none of these keys.
  if (!data::present_style()) return "";
  // Ends without a full stop because each user goes on with the sentence: the transactions with ",
  // also in the description...", the other lists with "; F3 again finds the next...".
  const std::string find =
      "F3 asks Find: on the message line and moves the bar to the next record, in the list's "
      "order and round once, that holds the text (letters in any case, digits of a number "
      "or an amount such as 189.00)";
  // The leading blank separates it from the sentence it is appended to. The list of directories
  // does not get it.
  const std::string undo = " Ctrl-Z takes back your newest change of this run, after asking.";
  // Applies only while the table is browsed. Opened for a pick, SHOW_TRANS passes this test by and
  // gets the shorter text of the SHOW_COMPS branch, without F5, F6 and Ctrl-Z. This test must stay
  // ahead of that branch, or the long text would never be reached.
  if (topic == "SHOW_TRANS" && WRK::REQUEST != WRK::kRequestPick) {
    return find +
           ", also in the description of its account or type; F3 again finds the next, "
           "typing right after a find asks anew, Esc gives up. F5 adds a copy of the "
           "transaction under the bar, dated today. Ins starts on today's date with the type of "
           "the last transaction added. F6 lists the receipts of the transaction under the "
           "bar. After the payee, ■: a receipt is attached; ?: no statement has confirmed the "
           "transaction (for the types expense-tool reconcile --mark was run on)." +
           undo;
  }
  if (topic == "SHOW_ACCTS" || topic == "SHOW_TYPES") {
    return find +
           "; F3 again finds the next, typing right after a find asks anew, Esc gives up. "
           "Del says how many transactions use the "
           "record, and refuses to delete one that any use." +
           undo;
  }
  if (topic == "SHOW_TRANS" || topic == "SHOW_COMPS") {
    return find + "; F3 again finds the next, typing right after a find asks anew, Esc gives up.";
  }
  if (topic == "REPORT_MENU") {
    return "After a report the message line says where it went.";
  }
  if (topic == "TRANS_UPD") {
    return "F4 on the date lists the recent payees; Enter on one fills type, account, amount "
           "and payee, the cursor on the amount.";
  }
  return "";
}

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// frees nothing. A null result is an ordinary case: help_lines then describes the screen by its
// field in hand.
const Topic* find_topic(std::string_view name) {
  for (const Topic& t : kTopics) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// The keys of a screen the help does not know, by the kind of field in hand.
std::string_view keys_of_field(ElementKind kind) {
  // Reached only when the screen has no topic. help_lines has by then turned away field 0 without
  // a topic, so there is a field whose kind can be asked.
  switch (kind) {
    case ElementKind::kMenuField:
      return kMenuKeys;
    case ElementKind::kListField:
      return kListKeys;
    case ElementKind::kEntryField:
      return data::present_style() ? kFormKeysPresent : kFormKeys;
    default:
      return "Any key goes on.";
  }
}

// Some texts depend on the state at the moment of the call, the style in force and WRK::REQUEST,
// so the result should be fetched anew each time help is opened rather than kept.
std::string_view keys_of(const Topic& topic) {
  switch (topic.kind) {
    case Kind::kMenu:
      return kMenuKeys;
    case Kind::kList:
      return WRK::REQUEST == WRK::kRequestPick ? kPickKeys : kListKeys;
    case Kind::kForm:
      return data::present_style() ? kFormKeysPresent : kFormKeys;
    // Leaves the switch for the topic's own keys below. With no default label, a compiler that
    // checks switches over enums can point out a Kind added later and not handled here.
    case Kind::kOwn:
      break;
  }
  return topic.keys;
}

// The title and purpose: the first line of `about` alone, the rest a paragraph under it.
void add_about(std::string_view about, std::vector<Entry>* out) {
  // In "Main menu\nEnter Expenses..." the break is at 9: the title is characters 0 to 8 and the
  // paragraph starts at 10. Both entries have an empty label, which makes lay_out give them the
  // full line width.
  const size_t end = about.find('\n');
  out->push_back({"", std::string(about.substr(0, end))});
  // The test is needed because npos + 1 wraps round to 0, which would repeat the whole text under
  // itself.
  if (end != std::string_view::npos) out->push_back({"", std::string(about.substr(end + 1))});
}

}  // namespace

// Builds the help as entries in reading order: title and purpose, a blank line, "Keys", "Also", "A
// beep", another blank line, the rules of the field. lay_out then turns them into lines in the PC
// character set. The result is empty when there is nothing to show: a field number out of range,
// or field 0 on a screen without a topic.
std::vector<std::string> help_lines(const ScreenDef& screen, int field) {
  const std::vector<int> fields = field_elements(screen);
  // Field numbers count from 1, and 0 is let through for a window without a field. With three
  // fields, 0 to 3 pass and 4 does not, which keeps the index below in range.
  if (field < 0 || field > static_cast<int>(fields.size())) return {};
  const Topic* topic = find_topic(screen.topic);
  // Field 0: a window that waits for keys of its own has only its topic's help.
  if (field == 0 && topic == nullptr) return {};
  // `fields` holds positions in screen.elements. On the purge form field 2 is the 13th element, so
  // fields[1] is 12. The pointer is null for field 0, and a topic is then certain to exist; the
  // choices below rely on that when they use in_hand without a test.
  const Element* in_hand =
      field == 0 ? nullptr : &screen.elements[static_cast<size_t>(fields[field - 1])];
  std::vector<Entry> entries;
  if (topic != nullptr) add_about(topic->about, &entries);
  // An empty entry becomes a blank line in lay_out. Without a topic nothing stands above "Keys",
  // and the help must not open with a blank line.
  if (!entries.empty()) entries.push_back({});
  entries.push_back(
      {"Keys", std::string(topic != nullptr ? keys_of(*topic) : keys_of_field(in_hand->kind))});
  // A known topic decides by its kind, whatever field is in hand; only a screen without a topic is
  // judged by the field itself.
  const bool form =
      topic != nullptr ? topic->kind == Kind::kForm : in_hand->kind == ElementKind::kEntryField;
  if (topic != nullptr) {
    // An empty text must not be added, since lay_out would still print the label "Also" with
    // nothing beside it.
    if (const std::string more = present_keys(topic->name); !more.empty()) {
      entries.push_back({"Also", more});
    }
  }
  if (form) {
    entries.push_back({"A beep", std::string(data::present_style() ? kBeepPresent : kBeep)});
  }
  // Collected apart from `entries` so that the separating blank line goes in only when there are
  // rules to follow it. On the title screen the window rules replace those of the field in hand.
  std::vector<Entry> rules;
  if (in_hand != nullptr) rules = help::field_rules(screen, *in_hand);
  // The title screen names the dates of the books it opens, as the forms do.
  if (topic != nullptr && topic->name == "TITLE") rules = help::window_rules();
  if (!rules.empty()) entries.push_back({});
  for (Entry& e : rules) entries.push_back(std::move(e));
  return help::lay_out(entries);
}

namespace help {
namespace {

// Splits UTF-8 text into lines of at most `width` characters at blanks (a word longer than the
// width stands alone). "\n" ends a line; blanks at the start of a line indent it and the lines
// it wraps into.
std::vector<std::string> wrap(std::string_view text, size_t width) {
  // The result has at least one line, even for an empty text, and lay_out depends on that when it
  // takes lines[0]. A text ending in "\n" gives an empty last line.
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t stop = text.find('\n', start);
    std::string_view part =
        text.substr(start, stop == std::string_view::npos ? text.npos : stop - start);
    // A part that is empty or all blanks has no first letter; the minimum turns npos into the
    // length of the part, so the loop below is skipped and the line keeps just its blanks.
    const size_t indent = std::min(part.find_first_not_of(' '), part.size());
    std::string line(indent, ' ');
    // Counts characters, while `line` holds UTF-8 bytes; line.size() would come out too large
    // after an accented letter and break the line early.
    size_t chars = indent;
    size_t i = indent;
    while (i < part.size()) {
      // Runs of blanks between words are skipped here and come back as a single blank, so columns
      // cannot be aligned with blanks inside a text.
      if (part[i] == ' ') {
        ++i;
        continue;
      }
      size_t end = part.find(' ', i);
      if (end == std::string_view::npos) end = part.size();
      const std::string word(part.substr(i, end - i));
      // The PC character set takes one byte a character, so the converted size is the width on the
      // screen: "ô" is two bytes in UTF-8 but counts as 1.
      const size_t word_chars = cp437(word).size();
      // The extra 1 is the blank before the word. At width 10 and no indent, a line of 4
      // characters takes a word of 5 (4 + 1 + 5 = 10) but not one of 6. The first test holds only
      // when the line already has a word, so an overlong word gets its own line without an empty
      // one before it.
      if (chars > indent && chars + 1 + word_chars > width) {
        lines.push_back(line);
        line.assign(indent, ' ');
        chars = indent;
      }
      if (chars > indent) {
        line += ' ';
        ++chars;
      }
      line += word;
      chars += word_chars;
      i = end;
    }
    // Also reached with no word in the part, which is how an empty line inside a text is kept.
    lines.push_back(line);
    if (stop == std::string_view::npos) break;
    // May equal the length of the text when "\n" is its last character; find and substr both
    // accept that position, and the next round yields the empty last line.
    start = stop + 1;
  }
  return lines;
}

}  // namespace

// Each entry takes one of three shapes: both strings empty, a blank line; text alone, wrapped over
// the full width; label and text, in two columns. Wrapping is done on UTF-8 and the conversion
// comes afterwards, so wrap must be given unconverted text.
std::vector<std::string> lay_out(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  const std::string indent(kLabelWidth, ' ');
  for (const Entry& e : entries) {
    if (e.label.empty() && e.text.empty()) {
      out.emplace_back();
      continue;
    }
    if (e.label.empty()) {
      for (const std::string& line : wrap(e.text, kLineWidth)) out.push_back(cp437(line));
      continue;
    }
    const std::string label = cp437(e.label);
    std::vector<std::string> lines = wrap(e.text, kLineWidth - kLabelWidth);
    size_t first = 0;
    // Keeps at least two blanks between label and text: a label of kLabelWidth - 2 characters
    // still shares the line, a longer one stands alone above its text. The test also keeps the
    // padding count below from going under zero.
    if (static_cast<int>(label.size()) > kLabelWidth - 2) {
      out.push_back(label);
    } else {
      out.push_back(label + std::string(kLabelWidth - label.size(), ' ') + cp437(lines[0]));
      first = 1;
    }
    // `first` is 1 when the opening line already stands beside the label, and 0 when the label
    // took a line to itself and the whole text goes under it, indented to the text column.
    for (size_t k = first; k < lines.size(); ++k) out.push_back(indent + cp437(lines[k]));
  }
  return out;
}

}  // namespace help
}  // namespace screens
