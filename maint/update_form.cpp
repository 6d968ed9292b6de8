// The update-form loop: centre and show the message; clear the alert list and alert Ctrl-Enter
// and Ctrl-Esc; accept; return at once on Ctrl-Esc; state the request again in the message; on
// Ctrl-Enter take every field's screen value and check every field from the one left to the end
// of the form; then run each field's check from the field that was left up to the last one,
// until a check ends the pass or the form.
#include "maint/update_form.h"

#include "data/records.h"
#include "runtime/accept.h"
#include "runtime/boxes.h"
#include "runtime/screen.h"
#include "runtime/window.h"
#include "model/keys.h"

namespace maint {
namespace {

constexpr int kFirstDataField = 2;

// The message that states the request after every completed field.
void state_request() {
  switch (WRK::REQUEST) {
    case 1:
      WRK::MESSAGE = "Record will be Added";
      break;
    case 2:
      WRK::MESSAGE = "Record will be Changed";
      break;
    case 3:
      WRK::MESSAGE = "Press Enter to Delete";
      break;
    default:
      break;  // any other request leaves the message as it is
  }
}

// Field 1: Esc worked back to it ends the form; a delete goes straight to the confirmation.
Check leading_field(const UpdateForm& form, const FormPass& pass) {
  if (pass.key == keys::kEsc) return Check::kReturn;
  if (WRK::REQUEST == 3) runtime::select(form.confirm_field);
  return Check::kGoOn;
}

// The commit field: writes the record buffer as the request says. A write that fails writes
// nothing, so the form must not report it as done: after the program-stop box (whose Esc ends
// the program) the form stays open with the values the user typed, the request unchanged and
// the error text on the message line, and the user can try again or leave with Esc.
Check commit_field(const UpdateForm& form) {
  switch (WRK::REQUEST) {
    case 1:
      runtime::add(*form.file);
      break;
    case 2:
      runtime::put(*form.file);
      break;
    case 3:
      runtime::erase(*form.file);
      break;
    default:
      return Check::kReturn;  // no request to carry out: nothing is written
  }
  if (runtime::errorcode() != 0) {
    const std::string why = runtime::error();
    runtime::program_stop(why);
    WRK::MESSAGE = why;
    runtime::select(WRK::REQUEST == 3 ? form.confirm_field : kFirstDataField);
    return Check::kEndPass;
  }
  WRK::REQUEST = 0;
  return Check::kReturn;
}

// The delete confirmation: Enter or Ctrl-Enter goes on to the commit field, which the next
// accept passes over, deleting the record; any other key that leaves it asks again.
Check confirm_field(const UpdateForm& form, const FormPass& pass) {
  if (pass.key == keys::kEnter || pass.key == keys::kCtrlEnter) {
    runtime::select(form.commit_field);
    return Check::kGoOn;
  }
  return refuse(form.confirm_field);
}

Check check_field(const UpdateForm& form, FormPass& pass, int n) {
  if (n == 1) return leading_field(form, pass);
  if (n == form.commit_field) return commit_field(form);
  if (n == form.confirm_field) return confirm_field(form, pass);
  if (form.check != nullptr) return form.check(pass, n);
  return Check::kGoOn;
}

}  // namespace

std::string centred(std::string_view text, int width) {
  const size_t first = text.find_first_not_of(' ');
  std::string_view core = first == std::string_view::npos ? std::string_view() : text.substr(first);
  core = core.substr(0, core.find_last_not_of(' ') + 1);
  if (static_cast<int>(core.size()) >= width) return std::string(core.substr(0, width));
  const int before = (width - static_cast<int>(core.size()) + 1) / 2;
  std::string out(static_cast<size_t>(before), ' ');
  out.append(core);
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

Check refuse(int field) {
  runtime::beep();
  runtime::select(field);
  return Check::kEndPass;
}

Check probe_duplicate(const FormPass& pass, runtime::Key& key, int field) {
  runtime::KeyedFile& file = key.file();
  runtime::get(file, key);
  if (runtime::errorcode() == 0 && runtime::pointer(file) != pass.saved_record) {
    runtime::clear(file);
    runtime::get(file, pass.saved_record);  // none when adding: the buffer stays cleared
    runtime::update_fields();
    WRK::MESSAGE = "CREATES DUPLICATE KEY";
    return refuse(field);
  }
  runtime::get(file, pass.saved_record);
  runtime::update_fields();
  return Check::kGoOn;
}

void run_update_form(const UpdateForm& form) {
  runtime::Window window(form.screen());
  runtime::hide_cursor();
  runtime::show_fields();
  FormPass pass;
  if (WRK::REQUEST == 2) pass.saved_record = runtime::pointer(*form.file);
  for (;;) {
    WRK::MESSAGE = centred(WRK::MESSAGE.str(), WRK::MESSAGE.width());
    if (form.before_wait != nullptr) form.before_wait();
    runtime::show_variable(&WRK::MESSAGE);

    runtime::alert_clear();
    runtime::alert(keys::kCtrlEnter);
    runtime::alert(keys::kCtrlEsc);
    runtime::accept();
    pass.key = runtime::last_key();
    pass.field_left = runtime::field_left();
    if (pass.key == keys::kCtrlEsc) return;

    state_request();
    int last = pass.field_left;
    if (pass.key == keys::kCtrlEnter) {
      runtime::update_fields();
      last = runtime::field_count();
    }
    for (int n = pass.field_left; n <= last; ++n) {
      const Check next = check_field(form, pass, n);
      if (next == Check::kReturn) return;
      if (next == Check::kEndPass) break;
    }
  }
}

}  // namespace maint
