// Entries of an order kept compactly in memory: the component values and the record number of
// each. While every value lies within the digits of its component the entry is one 128-bit
// number (the components offset to be non-negative, most significant first, the record number in
// the low bits), so that a million entries take 16 MB and sort as plain integers. A value beyond
// its digits (stored key columns of a damaged file) turns the list into rows of 64-bit numbers,
// which order the same way. Internal to the keyed file services. Not safe from two threads at
// once: one thread fills a list (a batch worker while an index is built), the others wait for it
// to finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/record/layout.h"

namespace runtime::internal {

class EntryList {
 public:
  // The entries of an order over these components (their digits bound the values).
  explicit EntryList(const std::vector<KeyComponent>& components);

  void clear();
  void reserve(size_t n);
  // Appends an entry: the component values (as many as the components) and its record number.
  void push(const int64_t* values, int64_t recno);

  size_t size() const { return wide_ ? rows_.size() / width_ : packed_.size(); }
  bool empty() const { return size() == 0; }
  int components() const { return static_cast<int>(fields_.size()); }
  int64_t recno(size_t i) const {
    if (wide_) return rows_[i * width_ + width_ - 1];
    return recno_of(packed_[i]);
  }
  int64_t value(size_t i, int component) const {
    const size_t c = static_cast<size_t>(component);
    if (wide_) return rows_[i * width_ + c];
    const Field& f = fields_[c];
    return static_cast<int64_t>((packed_[i] >> f.shift) & f.mask) - f.bias;
  }
  // The entry as a position of its order: the component values, then the record number.
  void cols(size_t i, std::vector<int64_t>* out) const;
  // Compares entry i with the first n columns of a position (values, then the record number):
  // below zero, zero or above zero as the entry comes before, with or after them.
  int compare(size_t i, const std::vector<int64_t>& cols, size_t n) const;
  // Whether the entries are 128-bit numbers (which order as the entries do), and entry i as one.
  bool packed() const { return !wide_; }
  unsigned __int128 packed_entry(size_t i) const { return packed_[i]; }
  // The record number of an entry in its 128-bit form.
  int64_t recno_of(unsigned __int128 packed) const {
    return static_cast<int64_t>(packed & ((static_cast<unsigned __int128>(1) << recno_bits_) - 1));
  }
  // The low bits of the 128-bit form that hold the record number (0 for a list never packed).
  int recno_bits() const { return recno_bits_; }
  // An entry in the 128-bit form without keeping it: false when a value lies beyond its digits
  // (or the list can never be packed).
  bool pack(const int64_t* values, int64_t recno, unsigned __int128* out) const;
  // An entry of the 128-bit form as a position (values, then the record number), and compared
  // with the first n columns of a position as compare() does.
  void cols_of(unsigned __int128 packed, std::vector<int64_t>* out) const;
  int compare_packed(unsigned __int128 packed, const std::vector<int64_t>& cols, size_t n) const;
  // The least 128-bit entry whose first n columns are not below (lower) or are above (upper)
  // those of the position, for a search among entries of that form. False when every entry
  // the form can hold lies below.
  bool lower_bound_of(const std::vector<int64_t>& cols, size_t n, unsigned __int128* out) const;
  bool upper_bound_of(const std::vector<int64_t>& cols, size_t n, unsigned __int128* out) const;
  // Sorts the entries in the order's order (component values, then record number).
  void sort();
  // The memory the entries hold.
  size_t bytes() const;

 private:
  struct Field {
    int shift = 0;      // of the offset value within the 128-bit entry
    uint64_t mask = 0;  // of its bits
    int64_t bias = 0;   // the largest magnitude the digits allow; value + bias >= 0
  };
  void widen();

  std::vector<Field> fields_;
  int recno_bits_ = 0;  // 0: never packed (the components take too many bits)
  size_t width_;        // columns of a wide row: the components and the record number
  bool wide_ = false;
  std::vector<unsigned __int128> packed_;
  std::vector<int64_t> rows_;
};

}  // namespace runtime::internal
