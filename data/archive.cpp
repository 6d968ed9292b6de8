// The archive and the moves between it and the books: a purge moves the transactions dated
// before a day into the archive, a restore those of a period back, both through the journal.
#include "data/archive.h"

#include "data/history.h"
#include "data/records.h"
#include "model/picture.h"
#include "runtime/files/record_move.h"
#include "runtime/record/packed.h"

namespace data {
namespace {

// The smallest value the journal can hold: below every date.
const int64_t kBeforeEveryDay = 1 - runtime::power_of_ten(runtime::kMaxDigits);

runtime::FileDef archive_layout() {
  runtime::FileDef def = transactions_layout();
  def.name = "ARCHIVE";
  // What a purge or restore moved is told in the history of the books (TRANSACT.DAT).
  def.history = false;
  return def;
}

// The error of the work, kept while the archive and the journal close.
template <typename Work>
int64_t closing_afterwards(Work work) {
  place_archive();
  const int64_t answer = work();
  const int code = runtime::errorcode();
  const std::string why = runtime::last_error_detail();
  close_archive();
  runtime::set_error(code, why);
  return answer;
}

runtime::MoveRange dates(int64_t from, int64_t to) {
  return runtime::MoveRange{TRA::TRANS_KEY.index(), from, to};
}

// True when the books hold a transaction dated before the day (the position moves).
bool any_before(int64_t before) {
  runtime::set(TRA::TRANS_KEY);
  runtime::next(TRA::FILE);
  return runtime::errorcode() == 0 && TRA::DATE.scaled() < before;
}

// The name of the books' bulk work for its entry of the history, for as long as the object
// lives (each commit of TRANSACT.DAT's meanwhile is written under it).
class NamedWork {
 public:
  explicit NamedWork(const runtime::WorkName& name) {
    if (!TRA::FILE.is_open() || name.action.empty()) return;
    const int code = runtime::errorcode();
    const std::string why = runtime::last_error_detail();
    runtime::name_bulk_work(TRA::FILE, name);
    runtime::set_error(code, why);
  }
  ~NamedWork() { runtime::forget_bulk_name(TRA::FILE); }
  NamedWork(const NamedWork&) = delete;
  NamedWork& operator=(const NamedWork&) = delete;
};

// The date of the first transaction of the books (0 when there is none); the position moves.
int64_t first_date() {
  runtime::set(TRA::TRANS_KEY);
  runtime::next(TRA::FILE);
  return runtime::errorcode() == 0 ? TRA::DATE.scaled() : 0;
}

std::string date_text(int64_t day) {
  std::string text = model::format_number(model::date_picture(), day);
  return text.substr(text.find_first_not_of(' '));
}

}  // namespace

runtime::KeyedFile& archive_file() {
  static runtime::KeyedFile file(archive_layout());
  return file;
}

runtime::KeyedFile& moves_file() {
  static runtime::KeyedFile file(runtime::move_journal_layout("MOVES"));
  return file;
}

int64_t purge_transactions(int64_t before) {
  return closing_afterwards([&]() -> int64_t {
    runtime::KeyedFile& archive = archive_file();
    if (!archive.is_open()) runtime::open(archive);
    if (runtime::errorcode() == runtime::kFileNotFound) {
      // No archive is made for a purge with nothing to move.
      if (!any_before(before)) {
        if (runtime::errorcode() != 0 && runtime::errorcode() != runtime::kRecordNotAvailable) {
          return -1;  // the books could not be read
        }
        runtime::set_error(0, "");
        return 0;
      }
      runtime::create(archive);
    }
    if (runtime::errorcode() != 0) return -1;
    const NamedWork named({kPurgeWork, period_detail(first_date(), before - 1)});
    return runtime::move_records(TRA::FILE, archive, dates(kBeforeEveryDay, before - 1),
                                 moves_file());
  });
}

int64_t restore_transactions(int64_t from, int64_t to, const runtime::WorkName* name) {
  return closing_afterwards([&] {
    const NamedWork named(
        name != nullptr ? *name : runtime::WorkName{kRestoreWork, period_detail(from, to)});
    return runtime::move_records(archive_file(), TRA::FILE, dates(from, to), moves_file());
  });
}

int64_t archive_transactions(int64_t from, int64_t to, const runtime::WorkName& name) {
  return closing_afterwards([&]() -> int64_t {
    runtime::KeyedFile& archive = archive_file();
    if (!archive.is_open()) runtime::open(archive);
    if (runtime::errorcode() != 0) return -1;
    const NamedWork named(name);
    return runtime::move_records(TRA::FILE, archive, dates(from, to), moves_file());
  });
}

int64_t finish_unfinished_move() {
  return closing_afterwards([] {
    // What the finishing commits to the books is told as the move it finishes.
    runtime::PendingMove move;
    runtime::WorkName name;
    if (runtime::pending_move(moves_file(), &move)) {
      if (!TRA::FILE.is_open()) runtime::open(TRA::FILE);
      if (move.from == archive_file().file_name()) {
        name = {kRestoreWork, period_detail(move.range.low, move.range.high)};
      } else if (TRA::FILE.is_open()) {
        name = {kPurgeWork, period_detail(first_date(), move.range.high)};
      }
    }
    runtime::set_error(0, "");
    const NamedWork named(name);
    return runtime::finish_move(TRA::FILE, archive_file(), moves_file());
  });
}

std::string unfinished_move() {
  runtime::PendingMove move;
  bool pending = false;
  closing_afterwards([&] {
    pending = runtime::pending_move(moves_file(), &move);
    return 0;
  });
  if (!pending) return "";
  if (move.from == archive_file().file_name()) {
    return "a restore of the archived transactions dated " + date_text(move.range.low) + " ... " +
           date_text(move.range.high);
  }
  return "a purge of the transactions dated before " + date_text(move.range.high + 1);
}

MoveFailure move_failure() {
  const int code = runtime::errorcode();
  const std::string detail = runtime::last_error_detail();
  MoveFailure failure;
  failure.error = runtime::error();
  // The cause the storage named, without the file's path: the words in the last parentheses
  // ("... the bulk work was rolled back (the disk is full)"), else those after the path.
  const size_t open = detail.rfind('(');
  std::string cause;
  if (open != std::string::npos && detail.back() == ')') {
    cause = detail.substr(open + 1, detail.size() - open - 2);
  } else if (const size_t colon = detail.find(": "); colon != std::string::npos) {
    cause = detail.substr(colon + 2);
  }
  // A storage that failed is named by its cause (the other codes say what happened already).
  if (code == runtime::kDiskError && !cause.empty()) failure.error += ": " + cause;
  failure.recorded = unfinished_move();
  runtime::set_error(code, detail);
  return failure;
}

void place_archive() {
  for (runtime::KeyedFile* file : {&archive_file(), &moves_file()}) {
    if (!file->is_open()) file->set_location(TRA::FILE.location());
  }
}

void guard_transactions() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  runtime::guard_moves(TRA::FILE, archive_layout(), moves_file().definition());
}

void close_archive() {
  runtime::close(archive_file());
  runtime::close(moves_file());
}

}  // namespace data
