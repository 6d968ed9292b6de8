// The update-form loop: centre and show the message; the wait of every main loop
// (runtime::accept_pass); return at once on Ctrl-Esc; state the request again in the message,
// and return if Esc was worked back to field 1; on Ctrl-Enter take every field's screen value
// and check every field from the one left to the end of the form; then run each field's check
// from the field that was left up to the last one, until a check ends the pass or the form. The
// commit and confirmation fields are found in the form's screen definition.
#include "maint/update_form.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/style.h"
#include "model/keys.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/boxes.h"
#include "runtime/screen/message_line.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "screens/refusals.h"

namespace maint {
namespace {

constexpr int kFirstDataField = 2;

// The message that states the request after every completed field.
void state_request() {
  switch (WRK::REQUEST) {
    case WRK::kRequestAdd:
      WRK::MESSAGE = "Record will be Added";
      break;
    case WRK::kRequestChange:
      WRK::MESSAGE = "Record will be Changed";
      break;
    case WRK::kRequestDelete:
      WRK::MESSAGE = "Press Enter to Delete";
      break;
    default:
      break;  // any other request leaves the message as it is
  }
}

// Field 1 left forward (Esc worked back to it has ended the form already): a delete goes
// straight to the confirmation.
Check leading_field(const FormFields& fields) {
  if (WRK::REQUEST == WRK::kRequestDelete) runtime::select(fields.confirm);
  return Check::kGoOn;
}

// The commit field: writes the record buffer as the request says. A write that fails writes
// nothing, so the form must not report it as done: after the program-stop box (whose Esc ends
// the program) the form stays open with the values the user typed, the request unchanged and
// the error text on the message line, and the user can try again or leave with Esc.
Check commit_field(const UpdateForm& form, const FormFields& fields, const FormPass& pass) {
  const bool writes = WRK::REQUEST == WRK::kRequestAdd || WRK::REQUEST == WRK::kRequestChange ||
                      WRK::REQUEST == WRK::kRequestDelete;
  if (writes && form.may_write != nullptr) {
    if (const std::string why = form.may_write(pass); !why.empty()) {
      WRK::MESSAGE = why;
      runtime::beep();
      runtime::select(WRK::REQUEST == WRK::kRequestDelete ? fields.confirm : kFirstDataField);
      return Check::kEndPass;
    }
  }
  switch (WRK::REQUEST) {
    case WRK::kRequestAdd:
      runtime::add(*form.file);
      break;
    case WRK::kRequestChange:
      if (pass.changed_since_shown) {
        runtime::set_error(runtime::kRecordChanged,
                           form.file->path() + ": record " + std::to_string(pass.saved_record) +
                               " was changed by another user since the form showed it");
      } else {
        runtime::put(*form.file);
      }
      break;
    case WRK::kRequestDelete:
      runtime::erase(*form.file);
      break;
    default:
      return Check::kReturn;  // no request to carry out: nothing is written
  }
  if (runtime::errorcode() != 0) {
    const std::string why = runtime::error();
    runtime::program_stop(why);
    WRK::MESSAGE = why;
    runtime::select(WRK::REQUEST == WRK::kRequestDelete ? fields.confirm : kFirstDataField);
    return Check::kEndPass;
  }
  WRK::REQUEST = WRK::kRequestDone;
  return Check::kReturn;
}

// The delete confirmation: Enter or Ctrl-Enter goes on to the commit field, which the next
// accept passes over, deleting the record (unless the present style's form refuses the delete);
// any other key that leaves it asks again.
Check confirm_field(const UpdateForm& form, const FormFields& fields, const FormPass& pass) {
  if (pass.key == keys::kEnter || pass.key == keys::kCtrlEnter) {
    if (data::present_style() && form.delete_refusal != nullptr) {
      if (const std::string why = form.delete_refusal(); !why.empty()) {
        return refuse(fields.confirm, why);
      }
    }
    runtime::select(fields.commit);
    return Check::kGoOn;
  }
  return refuse(fields.confirm, screens::confirm_refusal());
}

Check check_field(const UpdateForm& form, const FormFields& fields, FormPass& pass, int n) {
  if (n == 1) return leading_field(fields);
  if (n == fields.commit) return commit_field(form, fields, pass);
  if (n == fields.confirm) return confirm_field(form, fields, pass);
  if (form.check != nullptr) return form.check(pass, n);
  return Check::kGoOn;
}

}  // namespace

FormFields form_fields(const model::ScreenDef& screen) {
  using model::ElementKind;
  FormFields fields;
  const std::vector<int> holders = model::fields_of_kind(screen, ElementKind::kPlaceHolder);
  if (holders.size() > 1) fields.commit = holders.back();
  const std::vector<int> pauses = model::fields_of_kind(screen, ElementKind::kPauseField);
  if (!pauses.empty()) fields.confirm = pauses.back();
  return fields;
}

Check refuse(int field, std::string_view why) {
  runtime::beep();
  if (data::present_style() && !why.empty()) runtime::note(why);
  runtime::select(field);
  return Check::kEndPass;
}

// Reads the record being changed again (none when adding). Found otherwise than the form showed
// it, another program has changed it meanwhile: the pass remembers that.
void read_again(FormPass& pass, runtime::KeyedFile& file) {
  runtime::get(file, pass.saved_record);
  if (pass.saved_record != 0 && runtime::errorcode() == 0 && !pass.shown.empty() &&
      !std::equal(pass.shown.begin(), pass.shown.end(), file.buffer())) {
    pass.changed_since_shown = true;
  }
}

Check probe_duplicate(FormPass& pass, runtime::Key& key, int field, std::string_view why,
                      std::string (*free)()) {
  runtime::KeyedFile& file = key.file();
  runtime::get(file, key);
  if (runtime::errorcode() == 0 && runtime::pointer(file) != pass.saved_record) {
    const std::string said = free != nullptr && data::present_style() ? free() : "";
    if (!said.empty()) why = said;
    runtime::clear(file);
    read_again(pass, file);  // none when adding: the buffer stays cleared
    runtime::update_fields();
    WRK::MESSAGE = "CREATES DUPLICATE KEY";
    return refuse(field, why);
  }
  read_again(pass, file);
  runtime::update_fields();
  return Check::kGoOn;
}

void run_update_form(const UpdateForm& form) {
  const model::ScreenDef& screen = form.screen();
  const FormFields fields = form_fields(screen);
  runtime::Window window(screen);
  runtime::hide_cursor();
  runtime::show_fields();
  FormPass pass;
  if (WRK::REQUEST == WRK::kRequestChange) {
    pass.saved_record = runtime::pointer(*form.file);
    const uint8_t* shown = form.file->buffer();
    pass.shown.assign(shown, shown + form.file->record_length());
  }
  for (;;) {
    WRK::MESSAGE = runtime::centred(WRK::MESSAGE.str(), WRK::MESSAGE.width());
    if (form.before_wait != nullptr) form.before_wait();
    runtime::show_variable(&WRK::MESSAGE);

    const bool own_key = data::present_style() && form.present_key != 0 && form.on_key != nullptr;
    const runtime::Accepted step =
        own_key ? runtime::accept_pass({form.present_key}) : runtime::accept_pass();
    pass.key = step.key;
    pass.field_left = step.field;
    if (step.quit()) return;
    // The message states the request again after every field, also the one that ends the form.
    state_request();
    if (step.backed_out()) return;
    if (own_key && pass.key == form.present_key) {
      if (form.on_key(pass) == Check::kReturn) return;
      continue;
    }
    int last = pass.field_left;
    if (pass.key == keys::kCtrlEnter) {
      runtime::update_fields();
      last = runtime::field_count();
    }
    for (int n = pass.field_left; n <= last; ++n) {
      const Check next = check_field(form, fields, pass, n);
      if (next == Check::kReturn) return;
      if (next == Check::kEndPass) break;
    }
  }
}

}  // namespace maint
