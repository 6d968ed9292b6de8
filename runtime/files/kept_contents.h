// Contents kept with a keyed file: documents of any kind (a scanned receipt, a picture) stored in
// the file itself beside its records, so that a copy of the file carries them and every
// program that opens it reads the same bytes. Each content is kept once, under the SHA-256 of
// its bytes (64 lower-case hexadecimal digits, sha256.h): keeping the same bytes again writes
// nothing, and a record that names a content by its hash names exactly those bytes. A content
// read back is held to its name, so that damaged bytes are found rather than handed on.
//
// Contents are written inside bulk work only (begin_bulk ... commit_bulk), as steps of it, so
// that the records naming a content and the content itself are written together, whole or not
// at all, and two programs never write them at once. Every operation leaves the error code as
// the other file operations do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/keyed_file.h"

namespace runtime {

struct KeptContent {
  std::string name;  // the SHA-256 of its bytes, in hexadecimal
  int64_t size = 0;  // bytes
};

// The name the bytes are kept under: their SHA-256 in hexadecimal.
std::string content_name(std::string_view bytes);

// Keeps the bytes in the open file, a step of its bulk work, and answers their name; bytes kept
// already are not written again. 33 when the file is closed or outside bulk work, 5 when it was
// opened for reading only, 89 (80 for a damaged file) when the storage fails: the bulk work
// should then be rolled back. "" on failure.
std::string keep_content(KeyedFile& file, std::string_view bytes);

// The size of the content of that name, or -1: 35 when none is kept under it, 33 when the file
// is closed, 80 or 89 when the storage cannot be read. Reads no bytes of the content.
int64_t content_size(KeyedFile& file, const std::string& name);

// Reads the content of that name into *bytes: true, or false with 35 when none is kept under
// it, 80 when its bytes are not those its name says (the file is damaged: *bytes then holds them
// as stored), 33 or 89 as above.
bool read_content(KeyedFile& file, const std::string& name, std::string* bytes);

// Forgets the content of that name, a step of the bulk work (nothing happens when none is kept);
// the failures of keep_content.
void forget_content(KeyedFile& file, const std::string& name);

// Every content kept, in the order of their names. Empty with the error left on failure (33,
// 80, 89), and for a file that keeps none (error 0).
std::vector<KeptContent> kept_contents(KeyedFile& file);

// Reads every content and holds its bytes to its name; each one that differs (or cannot be
// read) goes to problem as one line naming it; progress(done, total) follows the bytes read.
// Answers the number of problems, or -1 with the error left when the list of contents itself
// cannot be read. The record buffer, position and current record stay.
int64_t verify_contents(KeyedFile& file, const std::function<void(const std::string&)>& problem,
                        const std::function<void(int64_t, int64_t)>& progress = {});

}  // namespace runtime
