// Settings kept inside a keyed file: a few named values that belong with the data rather than
// with a program or a user, so that a copy of the file carries them and every program that
// opens the file agrees on them. They live in the file's own metadata beside its layout, out of
// reach of the records; a file that never had a setting has none, and reading one there answers
// "not kept" rather than an error. Setting names are short words ("date-window").
#pragma once

#include <optional>
#include <string>

#include "runtime/files/keyed_file.h"

namespace runtime {

// The value of the setting kept in the open file; nullopt when the file keeps none of that name
// (error code 0), or on failure: 33 when the file is closed, 80 or 89 when the storage cannot be
// read. Reading works on a file opened for reading only.
std::optional<std::string> read_setting(KeyedFile& file, const std::string& name);

// Keeps the value under the name in the open file, replacing any value it had, in one committed
// transaction of its own; no record, key or position changes. 33 when the file is closed or in
// the middle of bulk work, 5 when it was opened for reading only, 89 (80 for a damaged file) when
// the storage fails; the file then keeps what it had.
void write_setting(KeyedFile& file, const std::string& name, const std::string& value);

// Forgets the setting (the file then keeps none of that name, as before it was first written),
// with the same transaction and failures as write_setting. Forgetting one that is not kept
// succeeds and writes nothing.
void remove_setting(KeyedFile& file, const std::string& name);

// Keeps or forgets a setting as one step of the bulk work under way, so that it is committed
// with the work's records or dropped with them (what a setting counts of the records). 33 when
// the file is closed or no bulk work is under way; 5 and 89 as write_setting; the bulk work is
// lost after a failure of the storage, as after a failed write.
void write_setting_in_bulk(KeyedFile& file, const std::string& name, const std::string& value);
void remove_setting_in_bulk(KeyedFile& file, const std::string& name);

}  // namespace runtime
