// What a write of a record asks before it is made. A file may carry a guard (record_move.h's
// guard_moves gives TRANSACT.DAT one): each write of a record (an add, a put or an erase of its
// own, and bulk work as it begins) then runs inside a transaction of the store begun for it,
// which holds the file for writing, and the guard is asked there, before anything is written,
// whether the write may go ahead. While the guard says no, the transaction is let go, the guard
// clears the way (with no lock of the file held), and the write begins again. This is the one
// place where a write of a record begins; what else must be done in the transaction of every
// write belongs beside it. Internal to the keyed file services.
#pragma once

namespace runtime {
class KeyedFile;
}  // namespace runtime

namespace runtime::internal {

class WriteGuard {
 public:
  virtual ~WriteGuard() = default;

  enum class Answer {
    kGoAhead,   // nothing stands in the write's way
    kClearWay,  // let go of the file and call clear_way first
    kFailed,    // the guard cannot tell (its error left): the write is refused
  };
  // Asked with the file held for writing (the store's transaction open).
  virtual Answer ask(KeyedFile& file) = 0;
  // Called with no transaction of the file open: does what the write must wait for. False with
  // the error left, and the write is refused with it.
  virtual bool clear_way(KeyedFile& file) = 0;
  // The guarded file closes: the guard lets go of what it holds open.
  virtual void file_closed() {}
};

}  // namespace runtime::internal
