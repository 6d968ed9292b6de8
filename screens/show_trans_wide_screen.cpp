// The browse table of expense transactions in the present style: the whole width of the screen
// under the main menu's title, so that each row shows what the transaction holds: date, type,
// account, reference, amount and payee, under a line of column names. The frame, the title band,
// the colours and the legend's hints are those of the legacy table, with the present style's
// keys beside them (F5 to Copy, F3 to Find, F1 for Help, F6 for the Receipts); after the payee,
// a mark when the transaction holds a receipt and one when no statement has confirmed it
// (screens/transaction_marks.h).
#include "data/records.h"
#include "screens/browse_screens.h"
#include "screens/transaction_marks.h"

namespace screens {
using model::amount_picture;
using model::colour_area;
using model::date_picture;
using model::display;
using model::list_field;
using model::number_picture;
using model::place_holder;
using model::repeat;
using model::repeat_group;
using model::ScreenDef;
using model::text;
using model::text_picture;
using model::Variable;
using model::with_note;
using model::with_topic;

namespace {

ScreenDef build(Variable* bar_row) {
  return {.rows = 19,
          .cols = 80,
          .top = 7,
          .left = 1,
          .color = 0x10,
          .elements = {
              colour_area(2, 30, 1, 22, 0x0F),                          // 1: the title band
              colour_area(4, 4, 1, 75, 0x17),                           // 2: the column names
              colour_area(5, 4, 10, 75, 0x1B),                          // 3: the values of the rows
              colour_area(16, 3, 1, 3, 0x0E),                           // 4
              colour_area(16, 7, 1, 6, 0x1B),                           // 5
              colour_area(16, 19, 1, 5, 0x0E),                          // 6
              colour_area(16, 25, 1, 9, 0x1B),                          // 7
              colour_area(16, 40, 1, 2, 0x0E),                          // 8
              colour_area(16, 43, 1, 7, 0x1B),                          // 9
              colour_area(16, 56, 1, 2, 0x0E),                          // 10
              colour_area(16, 59, 1, 7, 0x1B),                          // 11
              colour_area(18, 3, 1, 3, 0x0E),                           // 12
              colour_area(18, 7, 1, 7, 0x1B),                           // 13
              colour_area(18, 19, 1, 3, 0x0E),                          // 14
              colour_area(18, 23, 1, 9, 0x1B),                          // 15
              colour_area(18, 40, 1, 2, 0x0E),                          // 16
              colour_area(18, 43, 1, 8, 0x1B),                          // 17
              text(1, 1, "╔" + repeat(78, "═") + "╗"),                  // 18
              repeat_group(2, 1, 17),                                   // 19: rows 2 to 18
              text(2, 1, "║" + repeat(78, "·") + "║").repeated_by(19),  // 20
              text(19, 1, "╚" + repeat(78, "═") + "╝"),                 // 21
              text(3, 1, "╠" + repeat(78, "═") + "╣"),                  // 22
              text(15, 1, "╟" + repeat(78, "─") + "╢"),                 // 23
              text(2, 31, "Expense Transactions"),                      // 24
              text(4, 4, "Date"),                                       // 25
              text(4, 13, "Type"),                                      // 26
              text(4, 18, "Acct"),                                      // 27
              text(4, 25, "Ref."),                                      // 28
              text(4, 35, "Amount"),                                    // 29
              text(4, 43, "Description/Payee"),                         // 30
              text(16, 3, "INS"),                                       // 31
              text(16, 7, "to Add"),                                    // 32
              text(16, 19, "ENTER"),                                    // 33
              text(16, 25, "to Change"),                                // 34
              text(16, 40, "F5"),                                       // 35
              text(16, 43, "to Copy"),                                  // 36
              text(16, 56, "F3"),                                       // 37
              text(16, 59, "to Find"),                                  // 38
              text(18, 3, "ESC"),                                       // 39
              text(18, 7, "to Quit"),                                   // 40
              text(18, 19, "DEL"),                                      // 41
              text(18, 23, "to Delete"),                                // 42
              text(18, 40, "F1"),                                       // 43
              text(18, 43, "for Help"),                                 // 44
              place_holder(18, 77),                                     // 45: field 1
              repeat_group(5, 3, 10),                                   // 46: the table rows
              display(5, 4, date_picture(), &TRA::DATE).repeated_by(46),           // 47
              display(5, 14, number_picture(2), &TRA::TYPE).repeated_by(46),       // 48
              display(5, 18, number_picture(5), &TRA::ACCOUNT).repeated_by(46),    // 49
              display(5, 25, number_picture(5), &TRA::REFERENCE).repeated_by(46),  // 50
              display(5, 32, amount_picture(), &TRA::AMOUNT).repeated_by(46),      // 51
              display(5, 43, text_picture(30), &TRA::DESC).repeated_by(46),        // 52
              list_field(5, 3, 46, 76, bar_row),                                   // 53: field 2
              // The marks after the payee, and the key of the receipts.
              display(5, 74, text_picture(1), &receipt_mark()).repeated_by(46),    // 54
              display(5, 76, text_picture(1), &uncleared_mark()).repeated_by(46),  // 55
              colour_area(18, 56, 1, 2, 0x0E),                                     // 56
              colour_area(18, 59, 1, 12, 0x1B),                                    // 57
              text(18, 56, "F6"),                                                  // 58
              text(18, 59, "for Receipts"),                                        // 59
          }};
}

}  // namespace

ScreenDef show_trans_wide_screen(Variable* bar_row) {
  return with_note(with_topic(build(bar_row), "SHOW_TRANS"), 17, 2, 78);
}

}  // namespace screens
