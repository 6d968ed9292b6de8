// The style of the screens for one run. Legacy, the default, keeps every screen, key, beep and
// refusal as the program has always had them. Present changes how the screens behave for
// today's users and never what is stored or printed: fields wait for Enter instead of completing
// when full, a refused value says why as well as beeping, and the procedures add keys of their
// own where the legacy style has none.
//
// The front end puts the style in force once, at start, from its switch and the user's own
// settings (the program's data layer reads those, in one place); every part of the program that
// behaves otherwise in the present style asks here. Like the other globals of program.h it
// belongs to the thread that runs the procedures.
#pragma once

namespace runtime {

enum class Style { kLegacy, kPresent };

// Puts a style in force for the rest of the run (tests set it per test; legacy until then).
void set_style(Style style);
Style style();
// True when the present style is in force.
inline bool present_style() { return style() == Style::kPresent; }

}  // namespace runtime
