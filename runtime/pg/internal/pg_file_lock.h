// Holding a file's name on the server while the file is made or removed: the one advisory lock
// both take, so that a file is never made twice at once nor removed while another program makes
// it, and what then stands under the name (nothing, a data file of this program, or a schema of
// something else, which both leave as it is).
#pragma once

#include <string>

#include "runtime/pg/pg_connection.h"

namespace runtime::pg {

// What stands under a file's name in the database.
enum class Standing {
  kNone,   // no schema of that name
  kOurs,   // a data file of this program (its meta table bears the program's mark)
  kOther,  // a schema of that name that is no data file of this program
};

// The end of the message that refuses to make or remove a file over a schema of something else.
inline constexpr char kLeftAsItIs[] =
    ": the schema of that name is no data file of this program; it was left as it is";

// Whether the schema (quoted) holds a meta table with this program's mark: 1 yes, 0 no, -1 with
// the failed statement in *failure.
int holds_our_file(Connection& conn, const std::string& schema, Result* failure);

// Begins a transaction on conn, takes the lock of the file's name in it (held until the
// transaction ends) and finds what stands under the name (*standing). False with the failed
// statement in *failure; the transaction may then still be open, for the caller to roll back.
bool hold_file_name(Connection& conn, const std::string& file_name, Standing* standing,
                    Result* failure);
// The same inside the transaction already open on conn (which holds every name taken so far).
bool take_file_name(Connection& conn, const std::string& file_name, Standing* standing,
                    Result* failure);

}  // namespace runtime::pg
