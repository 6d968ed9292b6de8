// SHA-256 (FIPS 180-4), the hash under which a keyed file keeps a content (kept_contents.h): the
// same bytes always give the same 32 bytes, and two different documents never meet under one.
// Written here rather than taken from a library, since none of those the program links offers
// it on its own; the tests hold it to the standard's examples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

class Sha256 {
 public:
  Sha256();
  // Adds bytes to what is hashed; may be called any number of times.
  void add(std::string_view bytes);
  // The hash of everything added; the hasher is then spent (make a new one for more).
  std::array<uint8_t, 32> finish();

 private:
  void block(const uint8_t* p);

  uint32_t h_[8];
  uint8_t pending_[64];
  size_t pending_size_ = 0;
  uint64_t total_ = 0;  // bytes added
};

// The hash of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace runtime
