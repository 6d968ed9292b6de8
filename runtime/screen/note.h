// Notes: a short text on the message line of the window on top (the note line of its screen
// definition) that says why a value was refused, or what a key has just done, until the next
// key. The note is drawn when the program next waits for a key, over whatever the procedure has
// painted by then, centred on the line, in yellow on the background found there (red on a cyan
// or light grey one); when the key has come, the line shows again exactly what it showed before. A
// window without a note line shows no note, and a note given for a window that is no longer on top
// when the wait comes is dropped.
//
// The field editor gives a note of its own when the characters typed form no value of the
// field's picture, or when it refuses a key (one past what the field holds, a character the
// picture or the PC character set lacks), in the present style (runtime/core/style.h) only: the
// program's refusal source says why, as its help source says what a field takes. The legacy
// style refuses with the beep alone.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/screen_def.h"

namespace runtime {

// Gives the top window a note for its next wait for a key (a later note replaces one not yet
// shown). Texts longer than the note line are cut to it.
void note(std::string_view text);

// The text of the note shown now, or waiting to be shown ("" none): for tests.
std::string note_text();

// What the field editor refused in a field.
enum class Refusal {
  kValue,          // the characters, on Enter, form no value of the field's picture
  kCharacter,      // a key of a character the picture takes none of (a letter in a number)
  kFull,           // a key past what the field can hold (a sixth digit of five, a 31st character)
  kLacked,         // a character the PC character set lacks (keys::is_lacked)
  kIntegerDigits,  // a sixth digit before an amount's point
  kDecimals,       // a third decimal of an amount
};
struct Refused {
  Refusal what = Refusal::kValue;
  std::string_view typed;  // the characters the field holds (before the key refused)
  int key = 0;             // the key refused (0 for kValue)
  int most = 0;            // the characters the field holds at most
};

// Why the field editor refused what it refused in field `field` (1-based) of the screen: a
// short text the user can act on ("at most 5 digits"); "" gives no note.
using RefusalSource =
    std::function<std::string(const model::ScreenDef& screen, int field, const Refused& refused)>;

// Installs the source (an empty function removes it).
void set_refusal_source(RefusalSource source);

namespace internal {
// The note for a refusal in field n of the top window, when the present style is in force and
// the source has one.
void note_refusal(int n, const Refused& refused);
}  // namespace internal

}  // namespace runtime
