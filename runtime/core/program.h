// The program's own services: the procedure table (call a procedure by name), the one routine
// through which the program ends from deep inside, and the platform of the run.
//
// Threads. These are the program's globals: the procedure table, the end work, the wait work
// and the program's name are set and run by the thread that runs the procedures, and
// end_program is called from that thread alone. No other thread touches them (the batch
// workers beside a pass over a store, the threads of a search in the report viewer, the thread
// that reaps a printer command given up, the tool's output thread): what such a thread has to
// tell, a failure among it, goes back to the thread that started it, which decides.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace runtime {

using Procedure = void (*)();

// Enters a procedure into the procedure table under its name ("TITLE", "SHOW_TRANS").
void register_procedure(std::string_view name, Procedure procedure);
// True when the table holds the name.
bool has_procedure(std::string_view name);
// Calls the procedure by name and returns when it returns. A name that is not in the table
// returns at once (a procedure a later release builds).
void call(std::string_view name);
// Empties the table (tests build a fresh program state).
void clear_procedures();

// Registers work to do when the program ends (closing the data files). Runs in reverse order.
void at_end(std::function<void()> work);
// Runs and forgets the registered end work: the normal end of the program and end_program.
void run_end_work();

// Work to do each time the program is about to wait for a key (the data files let go of what
// they read ahead, so that what the next screen shows is never older than the key). One piece
// of work at a time; nullptr: none.
void set_wait_work(void (*work)());
// Runs it (the screen calls it before each wait for a key).
void run_wait_work();

// The name the program's messages on standard error start with ("NAME: message"); each front end
// sets its own at start. Until then messages carry no name.
void set_program_name(std::string_view name);
// That name ("" until it is set).
const std::string& program_name();

// Ends the program from anywhere: runs the end work, restores the terminal, writes the message
// (when not empty) to standard error after the program's name and exits with the status,
// through the platform's Exit.
[[noreturn]] void end_program(int status, const std::string& message);

}  // namespace runtime
