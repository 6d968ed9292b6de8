// A copy of the books is made under a name of its own and takes the name it was asked for only
// when it is whole, so that a destination is either the whole copy or plainly no books, however
// the copy ends (a kill, a power loss):
//  - into a directory that is not there, the files are made in a directory beside it, named as
//    it with ".unfinished-copy" added, renamed to it at the end;
//  - into a directory that is there, they are made in its subdirectory "unfinished-copy" and
//    moved into it at the end;
//  - on a server, each file is made under its name with " (unfinished copy)" added, and all of
//    them are renamed in one transaction at the end.
// Until the end, the marker file UNFINISHED-COPY lies in the directory the files are made in,
// and in the destination while they are moved into it. check names a location that holds an
// unfinished copy, and copy replaces its own unfinished copy of an earlier run.
#pragma once

#include <string>
#include <vector>

#include "runtime/files/books_location.h"

namespace tool {

inline constexpr char kUnfinishedMarker[] = "UNFINISHED-COPY";
inline constexpr char kUnfinishedSubdirectory[] = "unfinished-copy";

// What the marker file says to a person who finds it.
inline constexpr char kUnfinishedMarkerText[] =
    "expense-tool copy was making a copy of books here and was cut short before the copy was "
    "whole: what lies here is no books. Run the copy again to replace it, or remove it.\n";

// The name a data file takes on a server while a copy makes it: "ACCOUNTS.DAT (unfinished
// copy)".
std::string unfinished_name(const std::string& file_name);

// Whether the location holds an unfinished copy of the files of those names: "" when it does
// not, else what check says of it ("this directory is an unfinished copy of books: ...").
std::string unfinished_copy_at(const runtime::BooksLocation& at,
                               const std::vector<std::string>& file_names);

}  // namespace tool
