// A set of texts kept in one block of memory: the payees of a journal, a million of which are
// looked up as fast as memory allows (one probe of a compact table and one comparison a text
// that was seen before), where a set of strings would follow a chain of nodes each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

class TextSet {
 public:
  // Adds the text; true when it was not there yet.
  bool insert(std::string_view text);
  bool contains(std::string_view text) const;
  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  // The texts in ascending order of their bytes.
  std::vector<std::string_view> sorted() const;

 private:
  std::string_view text(size_t i) const;
  // The slot of the text: its own when it is there, else the empty one it would take.
  size_t slot_of(std::string_view text, uint64_t hash) const;
  void grow();

  std::string bytes_;             // every text, one after the other
  std::vector<uint32_t> starts_;  // where each begins in bytes_ (each ends where the next begins)
  std::vector<uint64_t> hashes_;  // of each text
  // Open addressing: 0 for an empty slot, else the high half of the text's hash and its number
  // plus one.
  std::vector<uint64_t> slots_;
};

}  // namespace tool
