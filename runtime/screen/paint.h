// Painting the frame directly, for the runtime's own full-screen displays that are no screen
// definition (the report viewer): cells, texts and blanks at 0-based positions, the frame itself
// for its cursor, and waiting for a key with the frame shown. Procedures never paint so: they
// open windows (window.h) and accept fields (accept.h). The windows, the fields and the help
// box paint through these too.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/core/platform.h"

namespace runtime::internal {

// The frame as the next key will show it (0-based positions, clipped to the screen).
Frame& frame();

void put_cell(int row, int col, uint8_t ch, uint8_t attr);
// Draws CP437 bytes from (row, col), leaving kTransparent cells alone, no further than max_col.
void put_text(int row, int col, std::string_view bytes, uint8_t attr, int max_col = 79);
void fill(int row, int col, int rows, int cols, uint8_t ch, uint8_t attr);

// Shows the frame, then waits for a key. Without a terminal it answers Ctrl-Esc, which leaves
// every procedure at once.
int read_key();
void present();

}  // namespace runtime::internal
