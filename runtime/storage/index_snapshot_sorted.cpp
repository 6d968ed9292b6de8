// The sorted form of an index snapshot: built from one pass over the records into a record
// sorter, found in by searching its runs, read on by its merge.
#include <cstring>

#include "runtime/storage/batch_worker.h"
#include "runtime/storage/index_snapshot.h"

namespace runtime::internal {

using u128 = RecordSorter::u128;

Status IndexSnapshot::build_sorted(store::Store& store, const store::Window* window,
                                   int64_t records, bool* classic) {
  *classic = false;
  auto sorter = std::make_unique<RecordSorter>(record_length_, entries_.recno_bits());
  // Each row read (its values, record number and record) is copied into a batch, and the
  // items are made and sorted beside the reading.
  const size_t columns = static_cast<size_t>(entries_.components());
  const size_t values_bytes = (columns + 1) * sizeof(int64_t);
  const size_t row_bytes = values_bytes + static_cast<size_t>(record_length_);
  std::vector<int64_t> values(columns + 1);
  bool usable = true;
  BatchWorker worker(row_bytes, kRowsABatch, records >= static_cast<int64_t>(kLongPass),
                     [&](const uint8_t* row) {
                       if (!usable) return;
                       std::memcpy(values.data(), row, values_bytes);
                       u128 entry = 0;
                       // A value beyond its digits (damage from outside) has no packed form.
                       usable = entries_.pack(values.data(), values[columns], &entry) &&
                                sorter->add(entry, row + values_bytes);
                     });
  const Status status = store.index_entries(
      order_, window, true, [&](const int64_t* row_values, int64_t recno, const uint8_t* record) {
        uint8_t* row = worker.next_row();
        std::memcpy(row, row_values, columns * sizeof(int64_t));
        std::memcpy(row + columns * sizeof(int64_t), &recno, sizeof recno);
        std::memcpy(row + values_bytes, record, static_cast<size_t>(record_length_));
      });
  worker.finish();
  if (status != Status::kOk) return status;
  if (!usable || !sorter->finish()) {
    *classic = true;
    return Status::kOk;
  }
  sorted_ = std::move(sorter);
  record_.resize(static_cast<size_t>(record_length_));
  return Status::kOk;
}

Status IndexSnapshot::kept_record(store::Store& store, u128 entry, const uint8_t* kept,
                                  const uint8_t** bytes) {
  if (!stale_) {
    *bytes = kept;
    return Status::kOk;
  }
  const Status status = store.read(entries_.recno_of(entry), record_.data());
  *bytes = record_.data();
  return status;
}

Status IndexSnapshot::find_sorted(store::Store& store, Seek seek, const std::vector<int64_t>& from,
                                  int64_t offset, Entry* entry, uint8_t* record) {
  RecordSorter& sorted = *sorted_;
  const auto failed = [&] {
    forget_position();
    return store.damaged("the sorted records of an index cannot be read back: " + sorted.why());
  };
  const size_t m = std::min(from.size(), static_cast<size_t>(entries_.components()));
  const auto answer = [&](u128 found, const uint8_t* bytes) {
    entries_.cols_of(found, &entry->cols);
    entry->recno = entries_.recno_of(found);
    if (record != nullptr) std::memcpy(record, bytes, static_cast<size_t>(record_length_));
  };
  const bool forward = seek != Seek::kLast && seek != Seek::kBefore && seek != Seek::kAtOrBefore;
  if (!forward) {
    on_answered_ = false;   // the sorter stays where it stood
    u128 bound = ~u128{0};  // above every entry
    if (seek == Seek::kBefore && !entries_.lower_bound_of(from, from.size(), &bound)) {
      bound = ~u128{0};
    }
    if (seek == Seek::kAtOrBefore && !entries_.upper_bound_of(from, m, &bound)) bound = ~u128{0};
    for (;;) {
      bool found = false;
      u128 e = 0;
      if (!sorted.last_below(bound, &found, &e, record_.data())) return failed();
      if (!found) return Status::kNotFound;
      bound = e;
      // A stale record is read again into the place of the copy.
      const uint8_t* bytes = nullptr;
      const Status status = kept_record(store, e, record_.data(), &bytes);
      if (status == Status::kNotFound) continue;
      if (status != Status::kOk) return status;
      if (offset-- > 0) continue;
      answer(e, bytes);
      return Status::kOk;
    }
  }
  // Reading on: the entry after the one answered last, or that one again when it is asked for
  // from the same position (the eof test, then next).
  bool placed = false;
  if (offset == 0 && on_answered_ && seek == Seek::kAfter) {
    if (from == asked_from_) {
      // The same question again: the same answer, while its kept record holds.
      if (!stale_) {
        entry->cols = answered_cols_;
        entry->recno = entries_.recno_of(sorted.entry());
        if (record != nullptr) {
          std::memcpy(record, sorted.record(), static_cast<size_t>(record_length_));
        }
        return Status::kOk;
      }
      placed = true;
    } else if (from == answered_cols_) {
      if (!sorted.advance()) return failed();
      placed = true;
    }
  }
  if (!placed) {
    u128 bound = 0;
    bool any = true;
    switch (seek) {
      case Seek::kAfter:
        any = entries_.upper_bound_of(from, from.size(), &bound);
        break;
      case Seek::kFrom:
        any = entries_.lower_bound_of(from, from.size(), &bound);
        break;
      case Seek::kAtOrAfter:
      case Seek::kEqual:
        any = entries_.lower_bound_of(from, m, &bound);
        break;
      default:
        break;
    }
    on_answered_ = false;
    if (!any) return Status::kNotFound;
    if (!sorted.seek(bound)) return failed();
  }
  for (bool first = true; !sorted.at_end(); first = false) {
    if (!first && !sorted.advance()) return failed();
    if (sorted.at_end()) break;
    const u128 e = sorted.entry();
    if (seek == Seek::kEqual && entries_.compare_packed(e, from, m) != 0) break;
    const uint8_t* bytes = nullptr;
    const Status status = kept_record(store, e, sorted.record(), &bytes);
    if (status == Status::kNotFound) continue;
    if (status != Status::kOk) {
      on_answered_ = false;
      return status;
    }
    if (offset-- > 0) continue;
    answer(e, bytes);
    answered_cols_ = entry->cols;
    on_answered_ = true;
    asked_from_ = seek == Seek::kAfter ? from : std::vector<int64_t>();
    return Status::kOk;
  }
  on_answered_ = false;
  return Status::kNotFound;
}

}  // namespace runtime::internal
