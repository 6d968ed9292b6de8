// The guard of a file's writes against a move the journal records (record_move.h tells why):
// asked inside the write's transaction, it reads the journal (kept open for reading only once it
// is there, closed with the file; on a server, whether it is there is asked over the guarded
// file's own connection until it is); told to clear the way, it finishes the move with files of its
// own opened beside the guarded one, so that the guarded file's buffer, position and current
// record stay as the write needs them.
#include <memory>

#include "runtime/files/internal/keyed_state.h"
#include "runtime/files/internal/moves.h"
#include "runtime/files/internal/write_guard.h"
#include "runtime/files/record_move.h"

namespace runtime {
namespace {

class MoveGuard : public internal::WriteGuard {
 public:
  MoveGuard(const FileDef& partner, const FileDef& journal)
      : partner_(partner), journal_def_(journal), journal_(journal) {}

  Answer ask(KeyedFile& file) override {
    if (internal::moving_here()) return Answer::kGoAhead;
    const BooksLocation& where = internal::state_of(file)->location;
    if (journal_.is_open() && !(journal_.location() == where)) close(journal_);
    if (!journal_.is_open()) {
      // Books on a server are asked over the file's own connection whether the journal is
      // there, in the write's transaction: no connection of its own is made for a journal that
      // was never recorded (most books never purge), at every write.
      if (internal::state_of(file)->store->file_beside(journal_.file_name()) == 0) {
        return Answer::kGoAhead;
      }
      journal_.set_location(where);
      open_read_only(journal_);
      if (errorcode() == kFileNotFound) {
        set_error(0, "");
        return Answer::kGoAhead;  // no move was ever recorded here
      }
      if (errorcode() != 0) return refused();
    }
    PendingMove move;
    const bool pending = pending_move(journal_, &move);
    if (errorcode() != 0) return refused();
    const std::string name = file.file_name();
    return pending && (move.from == name || move.to == name) ? Answer::kClearWay : Answer::kGoAhead;
  }

  bool clear_way(KeyedFile& file) override {
    const BooksLocation where = internal::state_of(file)->location;
    KeyedFile mine(file.definition());
    KeyedFile other(partner_);
    KeyedFile journal(journal_def_);
    for (KeyedFile* f : {&mine, &other, &journal}) f->set_location(where);
    const bool finished = finish_move(mine, other, journal) >= 0;
    const int code = errorcode();
    const std::string why = last_error_detail();
    for (KeyedFile* f : {&mine, &other, &journal}) close(*f);
    if (finished) return true;
    set_error(code, why.empty() ? file.path() + ": a move recorded in " + journal.file_name() +
                                      " cannot be finished now"
                                : why);
    return false;
  }

  void file_closed() override { close(journal_); }

 private:
  // The journal cannot be read: the write is refused, naming it.
  Answer refused() {
    const int code = errorcode();
    set_error(code, last_error_detail() + " (the journal of moves, read before every write)");
    return Answer::kFailed;
  }

  FileDef partner_;
  FileDef journal_def_;
  KeyedFile journal_;
};

}  // namespace

void guard_moves(KeyedFile& file, const FileDef& partner, const FileDef& journal) {
  internal::Access::guard(file) = std::make_shared<MoveGuard>(partner, journal);
}

}  // namespace runtime
