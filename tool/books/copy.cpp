// Copying the books to another location: a directory or a database on a server, which holds no
// books yet. Every data file of the books that is there (the three files, the archive, the
// statement ids, the receipts with their bytes, the cleared marks and the tax lines) is opened for
// reading only and read as of one moment, in record number order, into a file made afresh at the
// other location in one bulk transaction, with the settings it keeps and its history (each entry
// as it was, and one more: the copy, naming the books it was made from); the transactions are
// committed together at the end. Until every one of them is, every way out removes what the copy
// made there, so the location is left without books: a refusal, a failure, the program ended from
// inside the file services, and an interrupt, a termination or a hang-up (the copy stops at its
// next record, removes what it made, and the signal then ends the program as it would have).
// Records keep their order, so exports and reports of the copy are those of the books, byte for
// byte. The files are made under names of their own and take their names only when all of them
// are committed (tool/books/internal/unfinished_copy.h): a copy killed where it cannot clean up
// (a kill, a power loss) leaves plainly no books, which check names and the next copy replaces.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include "data/archive.h"
#include "data/cleared.h"
#include "data/date_window.h"
#include "data/history.h"
#include "data/period_lock.h"
#include "data/receipts.h"
#include "data/records.h"
#include "data/recur.h"
#include "data/statement_ids.h"
#include "data/tax_lines.h"
#include "runtime/core/program.h"
#include "runtime/files/history.h"
#include "runtime/files/kept_contents.h"
#include "runtime/files/settings.h"
#include "runtime/pg/pg_store.h"
#include "runtime/pg/pg_uri.h"
#include "tool/books/books.h"
#include "tool/books/internal/copy_place.h"
#include "tool/common/data_files.h"
#include "tool/common/progress.h"

namespace tool {
namespace {

// The signal that asks the copy to stop (0 none yet): the copy stops at its next record.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void stop_copy(int signal_number) { g_stop = signal_number; }

// An interrupt, a termination or a hang-up stops the copy instead of ending the program at once,
// for as long as the copy runs; afterwards the signal ends the program as it would have.
class StopOnSignals {
 public:
  StopOnSignals() {
    g_stop = 0;
    for (size_t i = 0; i < std::size(kSignals); ++i)
      before_[i] = std::signal(kSignals[i], stop_copy);
  }
  ~StopOnSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) std::signal(kSignals[i], before_[i]);
    if (g_stop != 0) std::raise(g_stop);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  void (*before_[3])(int) = {};
};

// Why the copy stops, "" while it goes on.
std::string stopped() {
  if (g_stop == 0) return "";
  return std::string("stopped by ") + (g_stop == SIGINT ? "an interrupt" : "a signal");
}

// The settings a data file may keep.
const char* const kSettings[] = {data::kDateWindowSetting, data::kLockSetting};

// The settings the file keeps: those of every data file, and for TRANSACT.DAT the count of what
// each recurring expense entered (data/recur.h).
std::vector<std::string> settings_of(runtime::KeyedFile& from) {
  std::vector<std::string> names(std::begin(kSettings), std::end(kSettings));
  std::vector<data::Schedule> schedules;
  if (&from == &TRA::FILE && REC::FILE.is_open() && data::read_schedules(&schedules).empty()) {
    for (std::string& name : data::recur_setting_names(schedules)) names.push_back(name);
  }
  return names;
}

// Carries the file's history into the copy, oldest first, each entry with its number, as steps
// of the copy's bulk work; the copy's own entry (its records added) follows when it commits.
bool copy_history(runtime::KeyedFile& from, runtime::KeyedFile& into, const std::string& source,
                  std::string* why) {
  std::vector<runtime::store::HistoryEntry> entries;
  if (!runtime::read_history(from, 0, INT64_MIN, INT64_MAX, [&](const auto& e) {
        entries.push_back(e);
        return true;
      })) {
    *why = from.file_name() + ": " + file_error();
    return false;
  }
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    runtime::carry_history_entry(into, *e);
    if (runtime::errorcode() != 0) {
      *why = from.file_name() + " (the copy): " + file_error();
      return false;
    }
  }
  runtime::name_bulk_work(into, runtime::WorkName{data::kCopyWork, "from " + source});
  return true;
}

// The location as a message names it: a directory as given, a server's URI with any password
// masked (it holds none, but a message never risks one).
std::string shown(const runtime::BooksLocation& location) {
  return location.is_server() ? runtime::pg::masked(location.text()) : location.resolved().text();
}

// The data files of the books, where the command placed them.
std::vector<runtime::KeyedFile*> books_files() {
  data::place_archive();
  STM::FILE.set_location(TRA::FILE.location());
  data::place_receipts();
  data::place_cleared();
  data::place_tax_lines();
  data::place_recur();
  return {&ACC::FILE, &TYP::FILE, &TRA::FILE, &data::archive_file(), &STM::FILE, &RCP::FILE,
          &CLR::FILE, &TAX::FILE, &REC::FILE};
}

// Copies the contents the file keeps (a receipt's bytes) into the copy's bulk work, each read
// back whole and held to its hash first, so that damaged bytes are never copied as sound. False
// with the reason in *why.
bool copy_contents(runtime::KeyedFile& from, runtime::KeyedFile& into, std::string* why) {
  const std::string name = from.file_name();
  const std::vector<runtime::KeptContent> kept = runtime::kept_contents(from);
  if (runtime::errorcode() != 0) {
    *why = name + ": " + file_error();
    return false;
  }
  std::string bytes;
  for (const runtime::KeptContent& c : kept) {
    if (!runtime::read_content(from, c.name, &bytes)) {
      *why = name + ": " + file_error();
      return false;
    }
    if (runtime::keep_content(into, bytes).empty()) {
      *why = name + " (the copy): " + file_error();
      return false;
    }
    if (std::string why_stopped = stopped(); !why_stopped.empty()) {
      *why = why_stopped;
      return false;
    }
  }
  return true;
}

// Copies one file into a file made at the other location (under a name of its own until the copy
// is whole), with its history, leaving its bulk work open. False with the reason in *why.
bool copy_file(runtime::KeyedFile& from, runtime::KeyedFile& into, const std::string& source,
               std::string* why) {
  const std::string name = from.file_name();
  runtime::create(into);
  if (runtime::errorcode() != 0) {
    *why = name + " cannot be made there: " + file_error();
    return false;
  }
  for (const std::string& setting : settings_of(from)) {
    const std::optional<std::string> value = runtime::read_setting(from, setting);
    if (runtime::errorcode() != 0) {
      *why = name + ": " + file_error();
      return false;
    }
    if (!value) continue;
    runtime::write_setting(into, setting, *value);
    if (runtime::errorcode() != 0) {
      *why = name + " (the copy): " + file_error();
      return false;
    }
  }
  runtime::begin_bulk(into);
  if (runtime::errorcode() != 0) {
    *why = name + " (the copy): " + file_error();
    return false;
  }
  if (!copy_history(from, into, source, why)) return false;
  // The records come in the order of their numbers, which is no order of their keys: the keys
  // are made at the commit (a key a damaged file repeats then fails it, with the reason).
  runtime::defer_unique_keys(into);
  const auto length = static_cast<size_t>(from.record_length());
  Progress progress("copy", runtime::records(from));
  int64_t done = 0;
  runtime::set(from);
  for (;;) {
    runtime::next(from);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) {
      *why = name + ": " + file_error();
      return false;
    }
    std::memcpy(into.buffer(), from.buffer(), length);
    runtime::add(into);
    if (runtime::errorcode() != 0) {
      *why = name + " (the copy): " + file_error();
      return false;
    }
    progress.update(++done);
    if (std::string why_stopped = stopped(); !why_stopped.empty()) {
      *why = why_stopped;
      return false;
    }
  }
  return copy_contents(from, into, why);
}

}  // namespace

int copy_books(const runtime::BooksLocation& to, Io io) {
  // Declared first, so that the signal is raised again only when everything else is undone.
  const StopOnSignals signals;
  const std::string where = shown(to);
  // What the copy made at the other location, once it made something.
  std::shared_ptr<CopyPlace> made;
  auto refuse = [&](const std::string& why) {
    const std::string left = made == nullptr ? "" : made->undo();
    if (left.empty()) {
      std::fprintf(io.err, "expense-tool: copy: %s; nothing was copied\n", why.c_str());
    } else {
      std::fprintf(io.err,
                   "expense-tool: copy: %s; the copy is not whole, and what it made could not"
                   " all be removed (%s)\n",
                   why.c_str(), left.c_str());
    }
    return 1;
  };
  const std::vector<runtime::KeyedFile*> books = books_files();
  const runtime::BooksLocation from = TRA::FILE.location();

  // The files there are, opened for reading only.
  std::vector<runtime::KeyedFile*> present;
  for (runtime::KeyedFile* file : books) {
    if (!runtime::file_exists(*file)) continue;
    std::string error;
    if (!open_file(*file, Access::kRead, false, nullptr, &error)) return refuse(error);
    present.push_back(file);
  }
  struct Closer {
    ~Closer() {
      data::close_archive();
      for (runtime::KeyedFile* file :
           {&STM::FILE, &RCP::FILE, &CLR::FILE, &TAX::FILE, &REC::FILE}) {
        runtime::close(*file);
      }
    }
  } const closer;
  bool any_of_the_books = false;
  for (runtime::KeyedFile* file : present) {
    any_of_the_books =
        any_of_the_books || file == &ACC::FILE || file == &TYP::FILE || file == &TRA::FILE;
  }
  if (!any_of_the_books) {
    return refuse("there are no books at " + shown(from) + " (no ACCOUNTS.DAT, TYPES.DAT or" +
                  " TRANSACT.DAT)");
  }

  // The other location holds no books: no file of the books' names, not even an empty one. The
  // files are made under names of their own, which an unfinished copy of an earlier run had.
  made = std::make_shared<CopyPlace>(to, where);
  runtime::at_end([made = made] { made->undo(); });
  struct Undo {
    std::shared_ptr<CopyPlace> made;
    ~Undo() { made->undo(); }
  } const undo{made};
  std::vector<std::string> names;
  for (runtime::KeyedFile* file : books) names.push_back(file->file_name());
  if (std::string why = made->prepare(names); !why.empty()) return refuse(why);

  // One moment of each file, copied in turn; the copies committed together.
  struct Moment {
    const std::vector<runtime::KeyedFile*>& files;
    explicit Moment(const std::vector<runtime::KeyedFile*>& f) : files(f) {
      for (runtime::KeyedFile* file : files) runtime::begin_read(*file);
    }
    ~Moment() {
      for (runtime::KeyedFile* file : files) runtime::end_read(*file);
    }
  } const moment(present);
  for (runtime::KeyedFile* file : present) {
    std::string why;
    if (!copy_file(*file, made->file(file->definition()), shown(from), &why)) return refuse(why);
  }
  if (std::string why = stopped(); !why.empty()) return refuse(why);
  std::vector<int64_t> copied;
  for (auto& into : made->files()) {
    runtime::commit_bulk(*into);
    if (runtime::errorcode() != 0) {
      return refuse(into->file_name() + " (the copy): " + file_error());
    }
    copied.push_back(runtime::records(*into));
  }
  // Whole: the files take their names, and the destination holds the books.
  if (std::string why = made->finish(); !why.empty()) return refuse(why);
  for (size_t i = 0; i < present.size(); ++i) {
    std::fprintf(io.out, "%s: %lld %s copied\n", present[i]->file_name().c_str(),
                 static_cast<long long>(copied[i]), copied[i] == 1 ? "record" : "records");
  }
  std::fprintf(io.out, "the books of %s are copied to %s\n", shown(from).c_str(), where.c_str());
  return 0;
}

}  // namespace tool
