// Gathering the recent payees and the list they are chosen from.
#include "maint/payee_list.h"

#include <algorithm>
#include <map>

#include "data/find.h"
#include "data/records.h"
#include "data/side_file.h"
#include "maint/list_pages.h"
#include "model/keys.h"
#include "runtime/record/fields.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "screens/payee_list_screen.h"

namespace maint {
namespace {

// For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
// is empty.
std::string without_trailing_blanks(std::string s) {
  s.resize(s.find_last_not_of(' ') + 1);
  return s;
}

// Shows the payees from index `top` in the list's rows; rows without one are blanked.
void show_page(const std::vector<Payee>& payees, size_t top) {
  // The row has one set of variables for the whole list, so each payee is set into them and shown
  // at row k before the next one overwrites them.
  const screens::PayeeRow row = screens::payee_row();
  const int area_row = runtime::field_row(2);
  const int area_col = runtime::field_col(2);
  for (int k = 1; k <= screens::kPayeeRows; ++k) {
    const size_t i = top + static_cast<size_t>(k - 1);
    if (i >= payees.size()) {
      runtime::blank(area_row + k - 1, area_col, 1, 60);
      continue;
    }
    const Payee& p = payees[i];
    row.payee.set_text(p.name);
    row.type.set_number(p.type);
    row.account.set_number(p.account);
    row.amount.set_number(p.amount);
    row.uses.set_number(p.uses);
    for (const model::Variable* v : {&row.payee, &row.type, &row.account, &row.amount, &row.uses}) {
      runtime::show_variable(v, k);
    }
  }
}

}  // namespace

std::vector<Payee> recent_payees() {
  data::SideFile side(TRA::FILE);
  if (!side.is_open()) {
    runtime::set_error(0, "");
    return {};
  }
  runtime::KeyedFile& file = side.file();
  const runtime::FileDef& layout = file.definition();
  auto field = [&layout](std::string_view name) -> const runtime::FieldDef& {
    for (const runtime::FieldDef& f : layout.fields) {
      if (f.name == name) return f;
    }
    return layout.fields.front();
  };
  // These fields are bound to the buffer of the side handle, not to TRA's own, so each record read
  // in the loop below changes what they give.
  const runtime::StringField desc(file.buffer(), field("DESC"));
  const runtime::DecimalField date(file.buffer(), field("DATE"));
  const runtime::DecimalField type(file.buffer(), field("TYPE"));
  const runtime::DecimalField account(file.buffer(), field("ACCOUNT"));
  const runtime::DecimalField amount(file.buffer(), field("AMOUNT"));
  runtime::Key key = side.key(TRA::TRANS_KEY.index());
  // From the last transaction backwards: the first one met of a payee is its latest.
  std::map<std::string, size_t> seen;  // folded name -> index
  std::vector<Payee> payees;
  runtime::set(key);
  // A transaction with a blank description is skipped but still counts towards the limit.
  for (int n = 0; n < kRecentTransactions; ++n) {
    runtime::previous(file);
    if (runtime::errorcode() != 0) break;
    std::string name = without_trailing_blanks(desc.str());
    const size_t lead = name.find_first_not_of(' ');
    if (lead == std::string::npos) continue;
    name.erase(0, lead);
    // The index stored is the place the payee is about to take in the list; for a name already
    // seen, emplace changes nothing and gives back the earlier index. With "Shop", "Cafe", "SHOP"
    // met in that order, the third finds index 0, so "Shop" keeps its spelling and amount and its
    // uses become 2.
    const auto [it, fresh] = seen.emplace(data::folded(name), payees.size());
    if (fresh) {
      // Uses start at 0 because the line after the branch counts this transaction too.
      payees.push_back({name, type.scaled(), account.scaled(), amount.scaled(), 0, date.scaled()});
    }
    ++payees[it->second].uses;
  }
  // Running off the start of the file leaves an error code, which is cleared so that the caller
  // does not take it for a failure.
  runtime::set_error(0, "");
  // Payees equal in both uses and day stay in the order met, the later in key order first.
  std::stable_sort(payees.begin(), payees.end(), [](const Payee& a, const Payee& b) {
    return a.uses != b.uses ? a.uses > b.uses : a.latest > b.latest;
  });
  // Cut only after the sort, so the payees dropped are the least used.
  if (payees.size() > kMostPayees) payees.resize(kMostPayees);
  return payees;
}

int choose_payee(const std::vector<Payee>& payees) {
  int64_t bar_row = 1;
  model::NumberVariable bar(&bar_row);
  const model::ScreenDef def = screens::payee_list_screen(&bar);
  runtime::Window window(def);
  runtime::hide_cursor();
  const size_t rows = static_cast<size_t>(screens::kPayeeRows);
  // With 23 payees in a box of 10 rows this would be 13, so the last page is full; a list that
  // fits gives 0 and never scrolls.
  const size_t last_top = payees.size() > rows ? payees.size() - rows : 0;
  size_t top = 0;
  show_page(payees, top);
  for (;;) {
    const runtime::Accepted step = runtime::accept_pass();
    if (step.leave()) return -1;
    if (step.field != 2) continue;  // field 1, passed over at first
    // The bar's row counts from 1: top 13 with the bar on row 2 is index 14.
    const size_t chosen = top + static_cast<size_t>(bar_row - 1);
    switch (step.key) {
      case keys::kEnter:
      case keys::kCtrlEnter:
        // Enter on a blank row below a short list chooses nothing, and the loop goes on.
        if (chosen < payees.size()) return static_cast<int>(chosen);
        break;
      case keys::kCtrlPgDn:
        top = last_top;
        break;
      case keys::kCtrlPgUp:
        top = 0;
        break;
      default:
        move_list_page(step.key, rows, last_top, &top);
        break;
    }
    show_page(payees, top);
    runtime::select(2);
  }
}

}  // namespace maint
