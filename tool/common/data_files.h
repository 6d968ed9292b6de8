// Opening the data files for the commands, with one clear line for every failure.
#pragma once

#include <string>

#include "runtime/files/keyed_file.h"

namespace tool {

enum class Access { kRead, kWrite };

// Opens the file for reading only or for writing (see Access). A missing file is
// created when create is set (*created then true), else it is a failure. False with the message in
// *error ("TYPES.DAT: FILE NOT FOUND (/dir/TYPES.DAT)"; a missing archive adds ": no archive:
// nothing has been purged").
bool open_file(runtime::KeyedFile& file, Access access, bool create, bool* created,
               std::string* error);

// The last file error as one line: "INVALID DATA FILE (/dir/TRANSACT.DAT: not a data file ...)".
std::string file_error();

// Finishes a purge or restore a crash cut short in the books (data::finish_unfinished_move),
// leaving every file closed. *finished then names the move finished ("a restore of the archived
// transactions dated 1/01/91 ... 12/31/91"), "" when none was unfinished. False with the message
// in *error when it cannot be finished now.
bool finish_unfinished_move(std::string* error, std::string* finished);

// Closes the three data files.
void close_books();

}  // namespace tool
