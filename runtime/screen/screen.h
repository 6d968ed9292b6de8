// The virtual screen and the small services around it: default colour, blanking, scrolling,
// the cursor, the beep, today and the time of day. All painting goes to one 80 x 25 frame of
// CP437 cells; the terminal is shown the frame before every key is awaited. Rows and columns
// are screen positions, 1-based.
#pragma once

#include <cstdint>

#include "runtime/core/platform.h"

namespace runtime {

// The frame as it stands (tests read cells and attributes from it).
const Frame& screen();

// Hands the frame to the terminal now (the runtime does so itself before waiting for a key).
void refresh();

// The colour that blank and scroll use instead of the top window's colour.
void set_default_colour(uint8_t attr);
void reset_default_colour();

// Fills a rectangle with blanks in the default colour (or the top window's colour; 0x07 with no
// window). Without arguments the whole screen. Parts outside the screen are ignored.
void blank();
void blank(int row, int col, int rows, int cols);

// Scrolls a rectangle by n lines: up when n > 0, down when n < 0; 0 or more than 25 either way
// means 1. The lines that enter are blank, in the colour blank uses.
void scroll(int row, int col, int rows, int cols, int n);

void hide_cursor();

// The standard beep (150 Hz for 16 hundredths of a second) and any other sound.
void beep();
void beep(int hertz, int hundredths);

// Today as a day number and the time of day in seconds since midnight, from the clock of the
// platform (0 without one).
int64_t today();
int64_t time_of_day();

// How many keys the program has read so far (a help box's keys among them): a procedure tells by
// it whether a key came right after an earlier one.
int64_t keys_read();
// Gives the key back, to be read again by the next wait before the keyboard's next: a key one
// wait has read that the next one is to take (a letter typed on a table that opens the find
// question with it). One key at most: a second replaces the first.
void read_again(int key);

// Forgets every window, clears the frame to blanks in 0x07 and resets the default colour, the
// insert state, the alert list, the help source and the two-digit years of date fields: a
// fresh program state for tests.
void reset_screen_state();

}  // namespace runtime
