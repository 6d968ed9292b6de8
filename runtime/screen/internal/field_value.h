// How the characters of an entry field become the value of its variable, the same way for the
// field editor and for moving screen contents into variables.
#pragma once

#include <string_view>

#include "model/screen_def.h"

namespace runtime::internal {

// Stores what an entry field holds into its variable through the picture: a text with its
// leading blanks removed under left-justify; a date, number or amount parsed by its picture and
// rescaled to the variable's decimals. A field that still shows what its variable holds keeps
// the variable as it is: a date's two-digit year could name another century in the window of
// the moment, and an amount too wide for its picture shows as asterisks, which read as no value.
// In the present style a date may also be typed with its year in four digits (m/d/yyyy).
// Returns false, leaving the variable as it was, when the characters form no value of the
// picture or the value does not fit the variable.
bool store_value(const model::Picture& picture, const model::FieldOptions& options,
                 std::string_view typed, model::Variable* variable);

// True when a date field holds digits that name no day ("13/40/26", "02/30/26"): the picture
// reads them as no date at all, as it reads a blank field.
bool names_no_day(const model::Picture& picture, std::string_view typed);

}  // namespace runtime::internal
