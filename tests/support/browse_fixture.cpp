// The browse-table fixture: the scripted forms, the numbered data files and the look.
#include "tests/support/browse_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>

#include "data/records.h"
#include "maint/browse_procedures.h"
#include "runtime/core/program.h"
#include "runtime/screen/screen.h"

namespace browse_test {

// Runs the browse tables against scripted forms and reduces what the screen shows to a short
// string. A test fills a file with make(), queues steps with forms(), then calls play(), which
// scripts the keys and calls the table's procedure. When the table calls a form, the form logs the
// call, takes the next queued step and writes through the keyed file. The forms and make() share
// one static state, which reset_program_state() empties, so nothing queued or logged in one test
// reaches the next.
const TableInfo kTrans{"SHOW_TRANS", "TRANS_UPD", &TRA::FILE, &TRA::REFERENCE, 11, 40, 5, 23, 10};
// Same file and identity field as kTrans, so both share one map of record numbers; only the
// identity and bar columns differ.
const TableInfo kTransWide{
    "SHOW_TRANS", "TRANS_UPD", &TRA::FILE, &TRA::REFERENCE, 11, 25, 5, 3, 10};
const TableInfo kTypes{"SHOW_TYPES", "TYPES_UPD", &TYP::FILE, &TYP::KEY, 14, 45, 2, 44, 7};
const TableInfo kAccts{"SHOW_ACCTS", "ACCTS_UPD", &ACC::FILE, &ACC::ACCT_NUMBER, 11, 12, 5, 11, 10};

// Transaction 1 gets 68680 and transaction 2 gets 68690, so date order is also reference order.
int64_t day_of(int64_t n) { return 68670 + 10 * n; }

namespace {

// Steps are taken from the front, one per form call; calls grows by one entry per call, even when
// no step is left.
struct FormState {
  std::deque<FormStep> steps;
  std::vector<std::string> calls;
  // The record number of each identity, so that a form can tell the record it was given is the
  // file's current record without reading anything itself.
  std::map<const runtime::KeyedFile*, std::map<int64_t, int64_t>> numbers;
};

FormState& forms_state() {
  static FormState s;
  return s;
}

// Compares the buffer with what clear() makes of it, then puts the saved bytes back so that the
// form still sees what the table handed over.
bool buffer_is_cleared(runtime::KeyedFile& file) {
  std::vector<uint8_t> saved(file.buffer(), file.buffer() + file.record_length());
  runtime::clear(file);
  const bool cleared = std::memcmp(saved.data(), file.buffer(), saved.size()) == 0;
  std::memcpy(file.buffer(), saved.data(), saved.size());
  return cleared;
}

// What every form does with the request word and the record buffer.
void scripted_form(const TableInfo& t) {
  FormState& s = forms_state();
  runtime::KeyedFile& file = *t.file;
  auto& numbers = s.numbers[&file];
  // Read before the step's edit runs, which may type another identity; the log and the erase need
  // the one the form was called with.
  const int64_t id = t.id->scaled();
  const int request = WRK::REQUEST;
  std::string call;
  if (request == 1) {
    call = buffer_is_cleared(file) ? "ins" : "ins (buffer not cleared)";
  } else if (request == 2 || request == 3) {
    call = (request == 2 ? "chg " : "del ") + std::to_string(id);
    auto it = numbers.find(id);
    if (it == numbers.end() || runtime::pointer(file) != it->second) call += " (not current)";
  } else {
    call = "request " + std::to_string(request);
  }
  s.calls.push_back(call);
  // The call is already logged here; leaving now keeps WRK::REQUEST as the table set it.
  if (s.steps.empty()) return;
  FormStep step = s.steps.front();
  s.steps.pop_front();
  if (step.on_open) step.on_open();
  if (step.edit) step.edit();
  // Whatever the edit typed stays in the record buffer, and WRK::REQUEST stays set, as when a user
  // abandons a form.
  if (!step.write) return;
  switch (request) {
    case 1:
      runtime::add(file);
      break;
    case 2:
      runtime::put(file);
      break;
    case 3:
      runtime::erase(file);
      break;
    default:
      return;
  }
  // A failed write ends the form here, with the record numbers and WRK::REQUEST untouched.
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::error();
  if (request == 3) {
    numbers.erase(id);
  } else {
    // A change may alter the identity, so the old entry is found by record number: when 14 becomes
    // 15, entry 14 goes and 15 takes its number.
    for (auto it = numbers.begin(); it != numbers.end(); ++it) {
      if (it->second == runtime::pointer(file)) {
        numbers.erase(it);
        break;
      }
    }
    numbers[t.id->scaled()] = runtime::pointer(file);
  }
  WRK::REQUEST = 0;
}

// Serves kTransWide too, since a form uses only the file and identity field of its table.
void TRANS_UPD() { scripted_form(kTrans); }
void TYPES_UPD() { scripted_form(kTypes); }
void ACCTS_UPD() { scripted_form(kAccts); }

}  // namespace

void BrowseTest::reset_program_state() {
  ProgramTest::reset_program_state();
  forms_state() = FormState{};
  looks_.clear();
  runtime::register_procedure("SHOW_TRANS", SHOW_TRANS);
  runtime::register_procedure("SHOW_TYPES", SHOW_TYPES);
  runtime::register_procedure("SHOW_ACCTS", SHOW_ACCTS);
  runtime::register_procedure("TRANS_UPD", TRANS_UPD);
  runtime::register_procedure("TYPES_UPD", TYPES_UPD);
  runtime::register_procedure("ACCTS_UPD", ACCTS_UPD);
}

// Each record's number is noted right after its add, while it is still the file's current record.
// The final clear leaves no data of the last record in the buffer.
void BrowseTest::make(const TableInfo& table, const std::vector<int64_t>& ids) {
  runtime::KeyedFile& file = *table.file;
  runtime::create(file);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  auto& numbers = forms_state().numbers[&file];
  runtime::begin_bulk(file);
  for (int64_t id : ids) {
    runtime::clear(file);
    if (&file == &TRA::FILE) {
      TRA::DATE.set_scaled(day_of(id));
      TRA::TYPE.set_scaled(1);
      TRA::ACCOUNT.set_scaled(100);
      TRA::REFERENCE.set_scaled(id);
      TRA::AMOUNT.set_scaled(id * 100 + 34);
      TRA::DESC = "Payee " + std::to_string(id);
    } else if (&file == &TYP::FILE) {
      TYP::KEY.set_scaled(id);
      TYP::DESCRIPTION = "Type " + std::to_string(id);
    } else {
      ACC::ACCT_NUMBER.set_scaled(id);
      ACC::ACCT_DESC = "Account " + std::to_string(id);
    }
    runtime::add(file);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    numbers[id] = runtime::pointer(file);
  }
  runtime::commit_bulk(file);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  runtime::clear(file);
}

void BrowseTest::make(const TableInfo& table, int n) {
  std::vector<int64_t> ids;
  for (int64_t i = 1; i <= n; ++i) ids.push_back(i);
  make(table, ids);
}

void BrowseTest::forms(const std::vector<FormStep>& steps) {
  for (const FormStep& s : steps) forms_state().steps.push_back(s);
}

const std::vector<std::string>& BrowseTest::form_calls() const { return forms_state().calls; }

// An identity that was never made, or has been deleted, gives false.
bool BrowseTest::is_current(const TableInfo& table, int64_t id) const {
  const auto& numbers = forms_state().numbers[table.file];
  auto it = numbers.find(id);
  return it != numbers.end() && runtime::pointer(*table.file) == it->second;
}

// Joins consecutive ascending identities into runs: rows 1, 2, 3, 5 and a blank, with the bar on
// row 2, read "1-3 5 _ @2". Descending ones stay separate, and "@-" means no bar was found.
std::string BrowseTest::look() const {
  const TableInfo& t = *table_;
  std::vector<std::string> rows;
  int bar = 0;
  int64_t run_first = -1, run_last = -1;
  // Writes out the pending run, if there is one; -1 in run_first marks none, which no identity
  // read from digits can equal.
  auto end_run = [&] {
    if (run_first < 0) return;
    rows.push_back(run_first == run_last
                       ? std::to_string(run_first)
                       : std::to_string(run_first) + "-" + std::to_string(run_last));
    run_first = -1;
  };
  for (int k = 1; k <= t.rows; ++k) {
    const int row = t.first_row + k - 1;
    if (attr_at(row, t.bar_col) == 0x01) bar = k;
    const std::string id_text = row_text(row, t.id_col, t.id_width);
    bool blank = true, digits = true;
    for (char c : id_text) {
      blank = blank && c == ' ';
      digits = digits && c >= '0' && c <= '9';
    }
    if (digits) {
      const int64_t id = std::stoll(id_text);
      if (run_first >= 0 && id == run_last + 1) {
        run_last = id;
      } else {
        end_run();
        run_first = run_last = id;
      }
      continue;
    }
    end_run();
    rows.push_back(blank ? "_" : "?");
  }
  end_run();
  std::string out;
  for (const std::string& r : rows) out += r + " ";
  return out + "@" + (bar == 0 ? "-" : std::to_string(bar));
}

// Sets table_ first because look() reads its layout from it. Each "?" becomes a callback that
// stores a look; looks_ keeps growing over several plays in one test.
bool BrowseTest::play(const TableInfo& table, const std::vector<testing_support::Step>& keys) {
  table_ = &table;
  std::vector<testing_support::Step> steps;
  for (const testing_support::Step& k : keys) {
    const std::string* name = std::get_if<std::string>(&k.action);
    if (name != nullptr && *name == "?") {
      steps.emplace_back([this] { looks_.push_back(look()); });
    } else {
      steps.push_back(k);
    }
  }
  terminal_.script(steps);
  return !runs_out_of_keys([&table] { runtime::call(table.procedure); });
}

}  // namespace browse_test
