// The update-form procedure: the one loop behind every form that adds, changes or deletes one
// record of a data file (ACCTS_UPD, TYPES_UPD, TRANS_UPD). A browse table sets WRK::REQUEST to 1
// (add, buffer cleared), 2 (change) or 3 (delete) with the record under its bar read, and calls
// the form; the form sets WRK::REQUEST to 0 only when it has written the file.
//
// Every form screen has the same kinds of fields: field 1, a place-holder whose check ends the
// form on Esc (or goes to the delete confirmation for a delete); the data fields, each with its
// own check; the commit field, a place-holder whose check writes the file; and the
// delete-confirmation field, a pause field on which Enter or Ctrl-Enter deletes. A form is told
// as data: its screen (which numbers the commit and confirmation fields), its file, the check of
// its data fields and, for the transaction form, the look-ups shown before each wait.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/screen_def.h"
#include "runtime/files/keyed_file.h"

namespace maint {

// What a field's check lets the form do next.
enum class Check {
  kGoOn,     // go on with the next field of the pass
  kEndPass,  // skip the remaining fields: the form waits again (at the selected field)
  kReturn,   // the form ends
};

// The state of one call of a form that its checks read.
struct FormPass {
  int64_t saved_record = 0;  // the record being changed; 0 when adding
  int key = 0;               // the key that ended the editing
  int field_left = 0;        // the field the editing ended on
  // The record being changed as the form showed it first (empty when adding), and whether a
  // read of it since found it otherwise: another program changed it meanwhile, and the change
  // is refused so that the other program's is not lost.
  std::vector<uint8_t> shown;
  bool changed_since_shown = false;
};

// The numbers of a form screen's commit field (its last place-holder, after the data fields)
// and delete-confirmation field (its last pause field), as the form procedure finds them in the
// screen definition; 0 for one the screen does not have.
struct FormFields {
  int commit = 0;
  int confirm = 0;
};
FormFields form_fields(const model::ScreenDef& screen);

struct UpdateForm {
  const model::ScreenDef& (*screen)();
  runtime::KeyedFile* file;
  // The check of data field n (2 up to the commit field - 1); nullptr: none of them has one.
  Check (*check)(FormPass& pass, int field) = nullptr;
  // Runs each time before the form waits, after the message has been centred and before it is
  // shown (the transaction form's descriptions); nullptr: nothing.
  void (*before_wait)() = nullptr;
  // Asked by the commit field before it writes: "" lets it write; a message refuses the write
  // (the transaction form's period lock): the message is shown with the beep, and the form stays
  // open as after a failed write. nullptr: every write may go ahead.
  std::string (*may_write)(const FormPass& pass) = nullptr;
  // The present style only: a key the form acts on itself wherever the cursor is (the
  // transaction form's F4); it ends the field as Enter would, and `on_key` is run in place of the
  // checks, with the pass's field and key. 0: none.
  int present_key = 0;
  Check (*on_key)(FormPass& pass) = nullptr;
  // The present style only: why the record may not be deleted ("" when it may), asked when the
  // delete is confirmed; the delete is then refused with that note. nullptr: every delete may go.
  std::string (*delete_refusal)() = nullptr;
};

// Runs the form until it returns: on Ctrl-Esc, on Esc worked back to field 1, on Esc on the
// delete confirmation, or after the commit field has written the file (WRK::REQUEST 0). A
// failed write shows the program-stop box with the error text; Esc there ends the program,
// Enter leaves the form open with the user's values and WRK::REQUEST unchanged, the cursor on
// the first data field (on the confirmation for a delete), so that the user can try again or
// leave. A change or delete of a record another program has changed since the form showed it
// fails so ("RECORD CHANGED BY ANOTHER USER"), and one of a record another program has deleted
// ("RECORD NOT AVAILABLE"): nothing is written. The screen stays open while a check calls
// another procedure. The screen must have its commit and confirmation fields (form_fields);
// without them the form never writes.
void run_update_form(const UpdateForm& form);

// ---- Helpers of the checks ----

// Refuses the field's value: the standard beep, the next accept starts on the field, and the
// pass ends. In the present style `why` (screens/refusals.h) is shown on the form's message
// line until the next key; the legacy style refuses with the beep alone.
Check refuse(int field, std::string_view why = {});

// The duplicate probe of a unique key, run when its last key field on the screen is left: gets
// the record with the key value now in the record buffer. When it is another record than the
// one being changed, the buffer gets the user's screen values back, WRK::MESSAGE says "CREATES
// DUPLICATE KEY" and the field is refused. Otherwise the record being changed is read again
// (it is the file's current record once more, which the rewrite relies on; found otherwise than
// the form showed it, the pass notes that another program changed it), the screen values go
// back on top of it, and the pass goes on. `why` is the refusal's note in the present style;
// `free` (when given), asked there with the duplicate's record in the buffer, may give a note
// that also names a key that is free, used in place of `why` when it is not "".
Check probe_duplicate(FormPass& pass, runtime::Key& key, int field, std::string_view why = {},
                      std::string (*free)() = nullptr);

}  // namespace maint
