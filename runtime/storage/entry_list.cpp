// Entries packed into 128 bits, or rows of 64-bit numbers when a value does not fit.
#include "runtime/storage/entry_list.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "runtime/record/packed.h"
#include "runtime/storage/internal/radix_sort.h"

namespace runtime::internal {
namespace {

using u128 = unsigned __int128;

// Record numbers need at least this many bits for a list to be packed.
constexpr int kLeastRecnoBits = 33;

// Compares instead of subtracting, which could overflow for values far apart.
int sign_of(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

// Lays the components out from the top bit down, with the record number in the lowest bits, so
// that comparing two entries as integers compares them column by column. A component of 3 digits
// has bias 999 and needs the 11 bits that hold 1998; as the first one it gets shift 117.
// Components using more than 95 bits leave too few for the record number, and the list is wide
// from the start.
EntryList::EntryList(const std::vector<KeyComponent>& components) : width_(components.size() + 1) {
  int used = 0;
  std::vector<int> bits;
  for (const KeyComponent& c : components) {
    Field f;
    f.bias = c.digits >= 1 && c.digits <= kMaxDigits ? power_of_ten(c.digits) - 1 : 0;
    bits.push_back(std::bit_width(static_cast<uint64_t>(f.bias) * 2));
    used += bits.back();
    fields_.push_back(f);
  }
  if (128 - used >= kLeastRecnoBits) {
    // At most 62, so that 1 << recno_bits_ still fits a signed 64-bit number.
    recno_bits_ = std::min(128 - used, 62);
    int shift = 128;
    for (size_t i = 0; i < fields_.size(); ++i) {
      fields_[i].shift = shift -= bits[i];
      fields_[i].mask = bits[i] == 0 ? 0 : ~uint64_t{0} >> (64 - bits[i]);
    }
  } else {
    wide_ = true;
  }
}

// A list widened by one odd value goes back to packing; one whose components never fitted has
// recno_bits_ 0 and stays wide.
void EntryList::clear() {
  packed_.clear();
  rows_.clear();
  wide_ = recno_bits_ == 0;
}

void EntryList::reserve(size_t n) {
  if (wide_) {
    rows_.reserve(n * width_);
  } else {
    packed_.reserve(n);
  }
}

// Each value is stored with its bias added, so that negative ones sort below positive ones: with
// bias 999, -5 becomes 994 and 5 becomes 1004. The entry is written even when it does not fit, so
// it may be used only when the result is true.
bool EntryList::pack(const int64_t* values, int64_t recno, u128* out) const {
  if (recno_bits_ == 0) return false;
  // Packed and tested in one pass; the sums are made unsigned, so that a value beyond its
  // digits cannot overflow on the way.
  bool fits = recno >= 0 && recno < (int64_t{1} << recno_bits_);
  u128 entry = static_cast<u128>(static_cast<uint64_t>(recno));
  const Field* f = fields_.data();
  for (size_t c = 0; c < fields_.size(); ++c) {
    const int64_t v = values[c];
    fits = fits && v >= -f[c].bias && v <= f[c].bias;
    entry |= static_cast<u128>(static_cast<uint64_t>(v) + static_cast<uint64_t>(f[c].bias))
             << f[c].shift;
  }
  *out = entry;
  return fits;
}

// After the first entry that does not fit, all go into rows until clear, since a list holds one
// form at a time.
void EntryList::push(const int64_t* values, int64_t recno) {
  if (!wide_) {
    u128 entry = 0;
    if (pack(values, recno, &entry)) {
      packed_.push_back(entry);
      return;
    }
    widen();  // a value beyond its digits
  }
  rows_.insert(rows_.end(), values, values + fields_.size());
  rows_.push_back(recno);
}

// The entries are decoded while the list still counts as packed; only then are the form and the
// storage switched.
void EntryList::widen() {
  std::vector<int64_t> rows;
  rows.reserve(packed_.capacity() * width_);
  for (size_t i = 0; i < packed_.size(); ++i) {
    for (int c = 0; c < components(); ++c) rows.push_back(value(i, c));
    rows.push_back(recno(i));
  }
  wide_ = true;
  rows_ = std::move(rows);
  std::vector<unsigned __int128>().swap(packed_);  // its memory goes back
}

void EntryList::cols(size_t i, std::vector<int64_t>* out) const {
  if (wide_) {
    out->resize(width_);
    std::copy_n(rows_.data() + i * width_, width_, out->data());
    return;
  }
  cols_of(packed_[i], out);
}

// Undoes pack: the field is shifted down, masked and its bias taken off, so 994 gives -5 again.
// The record number comes last.
void EntryList::cols_of(u128 entry, std::vector<int64_t>* out) const {
  out->resize(width_);
  int64_t* to = out->data();
  const Field* f = fields_.data();
  for (size_t c = 0; c < fields_.size(); ++c) {
    to[c] = static_cast<int64_t>(static_cast<uint64_t>(entry >> f[c].shift) & f[c].mask) - f[c].bias;
  }
  to[width_ - 1] = recno_of(entry);
}

// Compares the first n columns without unpacking the whole entry; 0 means they all match, the
// record number counting as the last column.
int EntryList::compare_packed(u128 entry, const std::vector<int64_t>& cols, size_t n) const {
  n = std::min(n, std::min(cols.size(), width_));
  for (size_t c = 0; c < n; ++c) {
    const int64_t mine =
        c + 1 == width_ ? recno_of(entry)
                        : static_cast<int64_t>(static_cast<uint64_t>(entry >> fields_[c].shift) &
                                               fields_[c].mask) -
                              fields_[c].bias;
    if (int s = sign_of(mine, cols[c])) return s;
  }
  return 0;
}

// Finds the smallest packed number not below the given prefix, for searching by integer comparison
// alone. With one component of 3 digits, 5 gives 1004 in its field, -2000 gives 0, and 1000 gives
// false, as every entry lies below it.
bool EntryList::lower_bound_of(const std::vector<int64_t>& cols, size_t n, u128* out) const {
  n = std::min(n, std::min(cols.size(), width_));
  u128 bound = 0;
  for (size_t c = 0; c < n; ++c) {
    const bool is_recno = c == fields_.size();
    const int64_t least = is_recno ? 0 : -fields_[c].bias;
    const int64_t greatest = is_recno ? (int64_t{1} << recno_bits_) - 1 : fields_[c].bias;
    const int64_t v = cols[c];
    if (v < least) break;  // every entry of the columns before lies at or above it
    if (v > greatest) {
      // Every entry of the columns before lies below it: the bound is the next value of those.
      if (c == 0) return false;
      // Even the largest 3-digit value, stored as 1998, becomes 1999 and stays within its 11 bits.
      bound += static_cast<u128>(1) << fields_[c - 1].shift;
      break;
    }
    bound |= is_recno ? static_cast<u128>(static_cast<uint64_t>(v))
                      : static_cast<u128>(static_cast<uint64_t>(v - least)) << fields_[c].shift;
  }
  *out = bound;
  return true;
}

// Above (5, 9) starts where (5, 10) would. A last column of INT64_MAX cannot be raised, so it is
// dropped and the one before is raised instead. False means that no entry lies above.
bool EntryList::upper_bound_of(const std::vector<int64_t>& cols, size_t n, u128* out) const {
  n = std::min(n, std::min(cols.size(), width_));
  if (n == 0) return false;  // every entry has the empty prefix
  // Above the first n columns is not below them with the last one made one larger.
  if (cols[n - 1] == INT64_MAX) return upper_bound_of(cols, n - 1, out);
  std::vector<int64_t> next(cols.begin(), cols.begin() + static_cast<std::ptrdiff_t>(n));
  ++next.back();
  return lower_bound_of(next, n, out);
}

int EntryList::compare(size_t i, const std::vector<int64_t>& cols, size_t n) const {
  n = std::min(n, std::min(cols.size(), width_));
  for (size_t c = 0; c < n; ++c) {
    const int64_t mine = c + 1 == width_ ? recno(i) : value(i, static_cast<int>(c));
    if (int s = sign_of(mine, cols[c])) return s;
  }
  return 0;
}

// Packed entries sort as plain integers. For wide ones the row indexes are sorted and the rows
// then copied in that order, which for a while takes the memory of a second list.
void EntryList::sort() {
  if (!wide_) {
    radix_sort_in_parallel(packed_.data(), packed_.size(), sort_threads());
    return;
  }
  std::vector<size_t> order(size());
  std::iota(order.begin(), order.end(), size_t{0});
  const int64_t* rows = rows_.data();
  const size_t w = width_;
  std::sort(order.begin(), order.end(), [rows, w](size_t a, size_t b) {
    return std::lexicographical_compare(rows + a * w, rows + a * w + w, rows + b * w,
                                        rows + b * w + w);
  });
  std::vector<int64_t> sorted;
  sorted.reserve(rows_.size());
  for (size_t i : order) sorted.insert(sorted.end(), rows + i * w, rows + i * w + w);
  rows_ = std::move(sorted);
}

// Counts the room allocated, not just the part filled.
size_t EntryList::bytes() const {
  return wide_ ? rows_.capacity() * sizeof(int64_t) : packed_.capacity() * sizeof(u128);
}

}  // namespace runtime::internal
