// The update-form test fixture: records in and out of the data files, and the look at a form.
#include "tests/support/form_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/procedures.h"
#include "data/records.h"
#include "model/keys.h"
#include "model/picture.h"
#include "model/screen_def.h"
#include "runtime/core/program.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"

namespace form_test {
namespace {

void added(runtime::KeyedFile& file) {
  runtime::add(file);
  EXPECT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
}

// On a text of blanks the first search gives npos, which min caps at the size, so everything is
// erased. The second search then gives npos as well, and npos + 1 wraps to 0, which is valid on
// the empty text.
std::string trimmed(std::string s) {
  s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Every record of the file in the order of the key, each described by the callback.
template <typename Describe>
std::string listed(runtime::Key& key, Describe describe) {
  // Any error code ends the walk, so a failed read shortens the list just as the end of the file
  // does.
  std::string out;
  runtime::set(key);
  for (runtime::next(key.file()); runtime::errorcode() == 0; runtime::next(key.file())) {
    if (!out.empty()) out += ", ";
    out += describe();
  }
  return out;
}

// A browse table in pick-list mode, as far as the transaction form relies on it.
void pick_list(const char* name, runtime::Key& key, runtime::DecimalField& code) {
  // Built before the file is read, while the code field still holds what the caller asked for and
  // WRK::REQUEST its value on entry.
  std::string event = std::string(name) + " at " + std::to_string(code.scaled()) + " (" +
                      std::to_string(WRK::REQUEST) + ")";
  runtime::set(key, key);
  runtime::next(key.file());
  static const model::ScreenDef kWindow = {
      3, 20, 1, 61, 0x70, {model::text(2, 2, "pick list"), model::pause_field(2, 19)}};
  runtime::Window window(kWindow);
  for (;;) {
    runtime::alert_clear();
    runtime::accept();
    const int key_pressed = runtime::last_key();
    if (key_pressed == keys::kEnter) {
      WRK::REQUEST = 0;
      picks().push_back(event + " -> " + std::to_string(code.scaled()) + " chosen");
      return;
    }
    if (key_pressed == keys::kDown) {
      runtime::next(key.file());
    } else if (key_pressed == keys::kUp) {
      runtime::previous(key.file());
    } else {
      picks().push_back(event + " -> left on " + std::to_string(code.scaled()));
      return;
    }
  }
}

void fake_show_types() { pick_list("SHOW_TYPES", TYP::TYPE_KEY, TYP::KEY); }
void fake_show_accts() { pick_list("SHOW_ACCTS", ACC::ACCT_KEY, ACC::ACCT_NUMBER); }

}  // namespace

std::vector<std::string>& picks() {
  static std::vector<std::string> p;
  return p;
}

void FormTest::enter_fake_pick_lists() {
  runtime::register_procedure("SHOW_TYPES", fake_show_types);
  runtime::register_procedure("SHOW_ACCTS", fake_show_accts);
}

// The looks and picks are cleared along with the files, so a test that loops over cases compares
// only what the current case recorded.
void FormTest::reset_program_state() {
  ProgramTest::reset_program_state();
  looks_.clear();
  picks().clear();
  app::register_procedures();
  for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
    runtime::create(*f);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  }
}

// Clearing the buffer first keeps values of an earlier record out of fields that are not set here.
void FormTest::add_account(int64_t number, std::string_view desc) {
  runtime::clear(ACC::FILE);
  ACC::ACCT_NUMBER.set_scaled(number);
  ACC::ACCT_DESC = desc;
  added(ACC::FILE);
}

void FormTest::add_type(int64_t code, std::string_view desc) {
  runtime::clear(TYP::FILE);
  TYP::KEY.set_scaled(code);
  TYP::DESCRIPTION = desc;
  added(TYP::FILE);
}

void FormTest::add_transaction(const Transaction& t) {
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(t.date);
  TRA::TYPE.set_scaled(t.type);
  TRA::ACCOUNT.set_scaled(t.account);
  TRA::REFERENCE.set_scaled(t.reference);
  // Amounts go in as whole cents: 1234 is listed as 12.34.
  TRA::AMOUNT.set_scaled(t.cents);
  TRA::DESC = t.desc;
  added(TRA::FILE);
}

std::string FormTest::accounts() {
  return listed(ACC::ACCT_KEY, [] {
    return std::to_string(ACC::ACCT_NUMBER.scaled()) + " " + ACC::ACCT_DESC.trimmed();
  });
}

std::string FormTest::types() {
  return listed(TYP::TYPE_KEY, [] {
    return std::to_string(TYP::KEY.scaled()) + " " + TYP::DESCRIPTION.trimmed();
  });
}

std::string FormTest::transactions() {
  return listed(TRA::TRANS_KEY, [] {
    // Blanks around the formatted date and amount are cut, so the expected text does not depend on
    // the width of the pictures.
    return trimmed(model::format_number(model::date_picture(), TRA::DATE.scaled())) + " t" +
           std::to_string(TRA::TYPE.scaled()) + " a" + std::to_string(TRA::ACCOUNT.scaled()) +
           " r" + std::to_string(TRA::REFERENCE.scaled()) + " " +
           trimmed(model::format_number(model::amount_picture(), TRA::AMOUNT.scaled())) + " " +
           TRA::DESC.trimmed();
  });
}

void FormTest::read_account(int64_t number) {
  ACC::ACCT_NUMBER.set_scaled(number);
  runtime::get(ACC::FILE, ACC::ACCT_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
}

void FormTest::read_type(int64_t code) {
  TYP::KEY.set_scaled(code);
  runtime::get(TYP::FILE, TYP::TYPE_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
}

// Only the date, type, account and reference are used to find the record; the cents and the
// description of t play no part.
void FormTest::read_transaction(const Transaction& t) {
  TRA::DATE.set_scaled(t.date);
  TRA::TYPE.set_scaled(t.type);
  TRA::ACCOUNT.set_scaled(t.account);
  TRA::REFERENCE.set_scaled(t.reference);
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
}

// The program-stop box is looked for first and, when found, replaces the rest of the look.
std::string FormTest::look() const {
  for (int r = 1; r <= runtime::kScreenRows; ++r) {
    if (row_text(r, 1, runtime::kScreenCols).find("Program Stop") == std::string::npos) continue;
    for (int q = r + 1; q <= runtime::kScreenRows; ++q) {
      const std::string line = row_text(q, 1, runtime::kScreenCols);
      // The first and last quotes of the line are taken, so a message with an apostrophe stays
      // whole: 'Can't open' is not cut after Can. A line with a single quote has both at one place
      // and is passed over.
      const size_t open = line.find('\''), close = line.rfind('\'');
      if (open != std::string::npos && close > open)
        return "STOP " + line.substr(open, close - open + 1);
    }
    return "STOP";
  }
  std::string out = trimmed(row_text(message_row_, message_col_, 30)) + " @";
  const runtime::Frame& f = runtime::screen();
  int field = 0;
  if (f.cursor != runtime::CursorShape::kHidden) {
    for (int n = 1; n <= runtime::field_count(); ++n) {
      // Fields count rows and columns from 1, the cursor from 0. Of the fields that start at or
      // before the cursor in its row, the rightmost wins: with fields at columns 10 and 30 and
      // cursor_col 34, the one at 30 is taken. Where a field ends is not considered.
      if (runtime::field_row(n) == f.cursor_row + 1 && runtime::field_col(n) <= f.cursor_col + 1 &&
          (field == 0 || runtime::field_col(n) >= runtime::field_col(field)))
        field = n;
    }
  }
  out += field == 0 ? "-" : std::to_string(field);
  if (descriptions_)  // the type's and the account's description beside their codes
    out += " [" + trimmed(row_text(13, 32, 20)) + "|" + trimmed(row_text(15, 32, 20)) + "]";
  return out;
}

bool FormTest::play(const char* procedure, int request, const std::vector<std::string>& keys) {
  return play_steps(procedure, request,
                    std::vector<testing_support::Step>(keys.begin(), keys.end()));
}

bool FormTest::play_steps(const char* procedure, int request,
                          const std::vector<testing_support::Step>& keys) {
  std::vector<testing_support::Step> steps;
  for (const testing_support::Step& k : keys) {
    const std::string* name = std::get_if<std::string>(&k.action);
    // As a callback the look runs when the program asks for its next key, by which time it has
    // dealt with the keys before the "?". A question mark therefore cannot be typed as a step of
    // its own.
    if (name != nullptr && *name == "?")
      steps.emplace_back([this] { looks_.push_back(look()); });
    else
      steps.push_back(k);
  }
  terminal_.script(steps);
  // Where each form shows its message line on the screen.
  const std::string name = procedure;
  // The script is only queued so far, so these values are in place before the first look reads
  // them.
  message_row_ = name == "TRANS_UPD" ? 9 : 17;
  message_col_ = name == "TRANS_UPD" ? 15 : name == "TYPES_UPD" ? 45 : name == "PURGE" ? 26 : 7;
  descriptions_ = name == "TRANS_UPD";
  WRK::REQUEST = static_cast<int16_t>(request);
  return !runs_out_of_keys([procedure] { runtime::call(procedure); });
}

}  // namespace form_test
