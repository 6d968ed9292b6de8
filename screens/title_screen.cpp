// The title screen: a double-line frame round the whole window, the product title in a shaded
// red panel with a grey shadow cell, a notice that tells the user what the program does and
// which keys move around it, and the prompt line "Please press ENTER to continue or ESC to quit
// to DOS", whose "ENTER" is the one item of the screen's menu.
#include <iterator>
#include <string_view>

#include "screens/menu_screens.h"

namespace screens {
using model::colour_area;
using model::Element;
using model::menu_field;
using model::menu_item;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::with_topic;

namespace {

// The notice: window rows 6 to 21 from column 5, at most 71 characters a line. Empty lines are
// left out of the definition (the window colour already fills them).
struct NoticeLine {
  int row;
  std::string_view text;
};
constexpr NoticeLine kNotice[] = {
    {6, "Keep the books of your expenses: record each expense with its date,"},
    {7, "type, account, reference, amount and payee; keep the lists of expense"},
    {8, "accounts and transaction types; and print, for any period, a detailed"},
    {9, "report by account or a summary by transaction type. Your data is kept"},
    {10, "in ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT in the directory the"},
    {11, "program was started in; reports go to PRINTOUT.TXT there unless the"},
    {12, "program was started with another printer (expense --help)."},
    {14, "  Up, Down, Tab    move the highlight; a letter: the next item with it"},
    {15, "  F1               help on any screen: its keys and the field in hand"},
    {16, "  Enter            choose the item; in a form, on to the next field"},
    {17, "  Esc              undo the field or go back; leaves menus and lists"},
    {18, "  Ctrl-Enter       accept the whole screen (or Ctrl-S, or Ctrl-J)"},
    {19, "  Ctrl-Esc         leave the screen at once (or Ctrl-Q)"},
    {20, "  Ins, Enter, Del  in a list: add, change or delete a record"},
    {21, "  PgUp, PgDn       in a list: the page before or after"},
};

ScreenDef build() {
  ScreenDef def = {.rows = 24,
                   .cols = 78,
                   .top = 2,
                   .left = 2,
                   .color = 0x1B,
                   .elements = {
                       colour_area(4, 24, 1, 32, 0x04),          // 1
                       colour_area(2, 24, 2, 1, 0x04),           // 2
                       colour_area(2, 25, 1, 31, 0x04),          // 3
                       colour_area(3, 55, 1, 1, 0x04),           // 4
                       colour_area(3, 54, 1, 1, 0x07),           // 5: the panel's shadow cell
                       colour_area(3, 25, 1, 29, 0x0E),          // 6: behind the title
                       colour_area(23, 48, 1, 3, 0x0E),          // 7: behind "ESC"
                       colour_area(23, 27, 1, 2, 0x0E),          // 8: behind "ENTER"
                       text(1, 1, "╔" + repeat(76, "═") + "╗"),  // 9
                       repeat_group(2, 1, 22),                   // 10: rows 2 to 23
                       text(2, 1, "║" + repeat(76, "·") + "║").repeated_by(10),  // 11
                       text(24, 1, "╚" + repeat(76, "═") + "╝"),                 // 12
                       repeat_group(2, 24, 2, 1, 2),                             // 13: rows 2 and 4
                       text(2, 24, repeat(32, "▒")).repeated_by(13),             // 14
                       text(3, 24, "▒" + repeat(30, "·") + "▒"),                 // 15
                       text(3, 26, "VNX Expense Reporting System"),              // 16
                   }};
  for (const NoticeLine& line : kNotice) def.elements.push_back(text(line.row, 5, line.text));
  const Element prompt[] = {
      text(23, 14, "Please press"),
      text(23, 33, "to continue or"),
      text(23, 48, "ESC"),
      text(23, 52, "to quit to DOS"),
      place_holder(23, 66),                   // field 1
      menu_field(23, 66, 1, {.wrap = true}),  // field 2
      menu_item(23, 27, "ENTER").highlighted(0x1E),
  };
  def.elements.insert(def.elements.end(), std::begin(prompt), std::end(prompt));
  return def;
}

}  // namespace

const ScreenDef& title_screen() {
  static const ScreenDef def = with_topic(build(), "TITLE");
  return def;
}

int title_notice_lines() { return static_cast<int>(std::size(kNotice)); }

}  // namespace screens
