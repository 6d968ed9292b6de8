// Opening and creating the SQLite file of a keyed file: the checks that a file is ours before
// anything is written to it (a regular file, of our kind, of its full length), the settings of a
// connection, the upgrade of a file of the older format, the reading of books the user may only
// read, and the atomic making of an empty file.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/sqlite/internal/sqlite_errors.h"
#include "runtime/sqlite/internal/sqlite_read_ahead.h"
#include "runtime/sqlite/sqlite_store.h"

namespace runtime::internal {
namespace {

// The status of a failure of SQLite (or of the system under it) in opening or making a file.
Status status_of(int rc, int system_errno) {
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return Status::kDamaged;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_AUTH:
      return Status::kDenied;
    case SQLITE_CANTOPEN:
      if (system_errno == EACCES || system_errno == EPERM || system_errno == EROFS) {
        return Status::kDenied;
      }
      if (system_errno == ENOENT || system_errno == ENOTDIR) return Status::kBadName;
      return Status::kFailed;
    default:
      return Status::kFailed;
  }
}

// Runs a query of one integer on a connection not yet a store's: SQLITE_ROW with *value,
// SQLITE_DONE for no row or NULL, else the failure.
int query_int(sqlite3* db, const char* sql, int64_t* value) {
  Statement stmt(db, sql);
  return stmt.ok() ? stmt.number(value) : stmt.prepare_rc();
}

// The same for a text ("" for NULL).
int query_text(sqlite3* db, const char* sql, std::string* value) {
  Statement stmt(db, sql);
  return stmt.ok() ? stmt.text(value) : stmt.prepare_rc();
}

uint32_t big_endian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

off_t file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// What a file that is not a regular one is, for messages ("" for a regular file).
std::string kind_of(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// The file a path names, following links. SQLite keeps the log and journal of a file reached
// through a link beside the file it leads to; and a new file made at a link replaces that file
// and keeps the link, so that books reached through a link (on another disk, say) are never cut
// off from it by a file made in the link's place.
std::string through_links(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path file = path;
  for (int hops = 0; hops < 40 && fs::is_symlink(file, ec); ++hops) {
    const fs::path target = fs::read_symlink(file, ec);
    if (ec) break;
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file.string();
}

// Looks at the file itself before SQLite does: an empty file, a file that is no database and a
// database cut short are told apart here, where nothing can write to them.
Status check_header(const std::string& path, std::string* detail) {
  // Without blocking: should the file have become a FIFO since it was looked at, the open would
  // otherwise wait for a writer for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *detail = path + ": " + std::strerror(errno);
    return errno == EACCES ? Status::kDenied : Status::kFailed;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *detail = path + ": is " + kind_of(st.st_mode) + ", not a data file";
    return Status::kBadName;
  }
  unsigned char header[100];
  ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  off_t size = st.st_size;
  if (size == 0) {
    *detail = path + ": not a data file of this program (the file is empty)";
    return Status::kDamaged;
  }
  if (got != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, "SQLite format 3", 16) != 0) {
    *detail = path + ": not a data file of this program (no database header)";
    return Status::kDamaged;
  }
  uint32_t page_size = big_endian(header + 16, 2);
  if (page_size == 1) page_size = 65536;
  uint32_t pages = big_endian(header + 28, 4);
  bool size_valid = big_endian(header + 24, 4) == big_endian(header + 92, 4);
  // While a write-ahead log holds frames, or a hot rollback journal is left by a move between
  // files (record_move.h), the file itself may differ from its header; recovery mends it.
  const std::string file = through_links(path);
  bool log_pending = file_size(file + "-wal") > 0 || file_size(file + "-journal") > 0;
  off_t expected = static_cast<off_t>(pages) * page_size;
  if (size_valid && pages > 0 && size < expected && !log_pending) {
    *detail = path + ": the file is damaged (cut short: " + std::to_string(size) + " of " +
              std::to_string(expected) + " bytes)";
    return Status::kDamaged;
  }
  return Status::kOk;
}

// The checks of the path before SQLite opens it: there, a regular file (or a link to one),
// readable (and writable unless read_only), beside side files that are regular files too, with
// the header of a database of its full length. Anything else (a FIFO, a device) is refused here
// at once: SQLite would wait in its open for ever. kOk or the refusal with *detail.
Status check_path(const std::string& path, bool read_only, std::string* detail) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *detail = path + ": " + std::strerror(errno);
    if (errno == ENOENT) return Status::kNotFound;
    if (errno == EACCES) return Status::kDenied;
    return errno == ENOTDIR || errno == ENAMETOOLONG ? Status::kBadName : Status::kFailed;
  }
  if (S_ISDIR(st.st_mode)) {
    *detail = path + ": is a directory";
    return Status::kBadName;
  }
  if (!S_ISREG(st.st_mode)) {
    *detail = path + ": is " + kind_of(st.st_mode) + ", not a data file";
    return Status::kBadName;
  }
  const std::string file = through_links(path);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    struct stat side;
    if (::stat((file + suffix).c_str(), &side) == 0 && !S_ISREG(side.st_mode)) {
      *detail =
          file + suffix + ": is " + kind_of(side.st_mode) + ", where " + path + " keeps its log";
      return Status::kBadName;
    }
  }
  if (::access(path.c_str(), read_only ? R_OK : R_OK | W_OK) != 0) {
    *detail = path + (read_only ? ": may not be read" : ": may not be read and written");
    return Status::kDenied;
  }
  return check_header(path, detail);
}

// Whether the opened database is a file of this program made with this layout, read without
// writing anything; *format is its format version. kOk or the refusal with the cause (without the
// path) in *why.
Status check_ours(sqlite3* db, const FileDef& def, int* format, std::string* why) {
  int64_t id = 0;
  int rc = query_int(db, "PRAGMA application_id", &id);
  if (rc != SQLITE_ROW) {
    Status status = status_of(rc, sqlite3_system_errno(db));
    *why = status == Status::kDamaged
               ? "not a data file of this program (" + sqlite_message(db, rc) + ")"
               : sqlite_message(db, rc);
    return status;
  }
  if (id != kApplicationId) {
    int64_t tables = 0;
    query_int(db, "SELECT count(*) FROM sqlite_master", &tables);
    *why = tables == 0 ? "not a data file of this program (an empty database)"
                       : "not a data file of this program (another database)";
    return Status::kDamaged;
  }
  int64_t version = 0;
  query_int(db, "PRAGMA user_version", &version);
  if (version < kOldestFormatVersion || version > kFormatVersion) {
    *why = "format version " + std::to_string(version) + ", this program reads version " +
           std::to_string(kFormatVersion);
    return Status::kOtherLayout;
  }
  *format = static_cast<int>(version);
  int64_t length = 0;
  rc = query_int(db, "SELECT value FROM meta WHERE name = 'record_length'", &length);
  if (rc != SQLITE_ROW) {
    *why = "the file is damaged (" + sqlite_message(db, rc) + ")";
    return Status::kDamaged;
  }
  if (length != def.record_length) {
    *why = "record length " + std::to_string(def.record_length) + " expected, file has " +
           std::to_string(length);
    return Status::kOtherLayout;
  }
  std::string layout;
  query_text(db, "SELECT value FROM meta WHERE name = 'layout'", &layout);
  if (layout != layout_text(def)) {
    *why = "layout differs: expected \"" + layout_text(def) + "\", file has \"" + layout + "\"";
    return Status::kOtherLayout;
  }
  return Status::kOk;
}

// Brings a file of an older format up to date in one transaction. Should that fail (the disk
// is full, say) the file stays as it was and is used as it is: *format keeps the old version
// (a file without a history then refuses every write that keeps an entry).
void upgrade(sqlite3* db, const FileDef& def, int* format) {
  if (*format >= kFormatVersion) return;
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
  // Another program may have brought it up to date since it was looked at.
  int64_t version = 0;
  if (query_int(db, "PRAGMA user_version", &version) == SQLITE_ROW && version == kFormatVersion) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    *format = kFormatVersion;
    return;
  }
  if (sqlite3_exec(db, upgrade_sql(def, *format).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
    *format = kFormatVersion;
    return;
  }
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Sets up a connection to a file known to be ours, and reads far enough to know its records
// can be read. kOk or the failure with the cause in *why.
Status configure(sqlite3* db, const FileDef& def, bool read_only, int* format, std::string* why) {
  // From here on SQLite may write to the file (log recovery, the journal mode, the upgrade).
  if (!read_only) {
    std::string mode;
    query_text(db, "PRAGMA journal_mode", &mode);
    if (mode != "wal") query_text(db, "PRAGMA journal_mode = WAL", &mode);
    upgrade(db, def, format);
  }
  // No part of the file is mapped into memory, and the page cache is small (bulk work enlarges
  // it): what the program holds stays flat however large the file. Reports read in storage
  // order or in batches (record_chunk.h), which a small cache serves as well as a large one.
  sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA mmap_size = 0; PRAGMA cache_size = -1024",
               nullptr, nullptr, nullptr);
  int64_t highest = 0;
  int rc = query_int(db, "SELECT max(recno) FROM records", &highest);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    const Status status = status_of(rc, sqlite3_system_errno(db));
    // An I/O failure (a full disk) is no damage of the file.
    *why = status == Status::kDamaged ? "the file is damaged (" + sqlite_message(db, rc) + ")"
                                      : sqlite_message(db, rc);
    return status;
  }
  return Status::kOk;
}

// Makes the empty file on a fresh connection; SQLITE_OK or the failure.
int make_empty(sqlite3* db, const FileDef& def) {
  int rc = sqlite3_exec(db, schema_sql(def).c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  {
    Statement meta(db, "INSERT INTO meta(name, value) VALUES('record_length', ?1), ('layout', ?2)");
    if (!meta.ok()) return meta.prepare_rc();
    meta.bind(1, def.record_length);
    meta.bind_text(2, layout_text(def));
    rc = meta.step();
  }
  if (rc != SQLITE_DONE) return rc;
  return sqlite3_exec(db, "COMMIT; PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
}

void sync_directory_of(const std::string& path) {
  std::string dir = path.substr(0, path.find_last_of('/') + 1);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void remove_side_files(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

enum class Mode { kRead, kWrite, kReadAsItLies };

// "file:" URI of a path, every byte that could be taken for a part of a URI escaped.
std::string uri_of(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// Opens a connection to the file. kReadAsItLies reads the file without locks or a log index (for
// a directory the user may not write, where SQLite cannot keep the index beside a file in
// write-ahead mode); it is used only when no log is waiting to be copied into the file. Should
// the owner of the books write them meanwhile, what is read may mix pages of before and after:
// books that may only be read are read when nobody writes them. kOk or the failure with the cause
// in *why (the connection, when made, is in *db either way). Another program's write is waited for
// up to lock_wait_ms.
Status connect(const std::string& path, Mode access, sqlite3** db, std::string* why,
               int lock_wait_ms = store::kDefaultLockWaitMs) {
  const int flags = (access == Mode::kWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
                    SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX |  // one thread
                    (access == Mode::kReadAsItLies ? SQLITE_OPEN_URI : 0);
  const std::string name = access == Mode::kReadAsItLies ? uri_of(path) + "?immutable=1" : path;
  const int rc = sqlite3_open_v2(name.c_str(), db, flags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(*db, lock_wait_ms);
    return Status::kOk;
  }
  *why = sqlite_message(*db, rc);
  return status_of(rc, sqlite3_system_errno(*db));
}

bool may_write(const std::string& path) {
  const std::string file = through_links(path);
  const std::string dir = file.substr(0, file.find_last_of('/') + 1);
  return ::access(file.c_str(), W_OK) == 0 && ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
}

// Mends what a crash left beside the file (a rollback journal or a log to recover), as the
// program does when it next opens the file: a connection that may write reads the file once.
// True when that connection could read it.
bool recover(const std::string& path) {
  sqlite3* db = nullptr;
  std::string why;
  bool done = connect(path, Mode::kWrite, &db, &why) == Status::kOk;
  int64_t id = 0;
  done = done && query_int(db, "PRAGMA application_id", &id) == SQLITE_ROW;
  sqlite3_close_v2(db);
  return done;
}

// The second try at opening for reading only, after SQLite could not read the file: books in a
// directory the user may not write, or on a disk too full for the log's index, are read as they
// lie when no log waits beside them; what a crash left is mended first when the user may write
// the books, and otherwise the user is told that the books need one start of the program. kOk
// or the refusal with the cause in *why.
Status open_for_reading(const std::string& path, const FileDef& def, sqlite3** db, int* format,
                        std::string* why, int lock_wait_ms) {
  const std::string file = through_links(path);
  const bool log_waits = file_size(file + "-wal") > 0 || file_size(file + "-journal") > 0;
  Mode access = Mode::kRead;
  if (!log_waits) {
    access = Mode::kReadAsItLies;
  } else if (!may_write(path) || !recover(path)) {
    *why =
        "a write that did not end (the program or the machine stopped in the middle of it) "
        "is still to be undone or finished; the books need one start of the program by a "
        "user who may write them";
    return Status::kDenied;
  }
  Status status = connect(path, access, db, why, lock_wait_ms);
  if (status == Status::kOk) status = check_ours(*db, def, format, why);
  return status;
}

}  // namespace

SqliteStore::SqliteStore(sqlite3* db, std::string path, const FileDef& def, int format,
                         SqliteOptions options)
    : store::Store(def),
      db_(db),
      path_(std::move(path)),
      shape_(def),
      format_(format),
      options_(options) {
  std::string cols = "recno, data", sets = "data = ?2";
  for (size_t c = 0; c < shape_.columns.size(); ++c) {
    cols += ", c" + std::to_string(c);
    sets += ", c" + std::to_string(c) + " = ?" + std::to_string(c + 3);
  }
  if (shape_.has_rn) cols += ", rn";
  int values = 2 + static_cast<int>(shape_.columns.size()) + (shape_.has_rn ? 1 : 0);
  insert_sql_ = "INSERT INTO records(" + cols + ") VALUES(" + sql_placeholders(1, values) + ")";
  // A change applies only while the record holds the bytes that were read.
  update_sql_ = "UPDATE records SET " + sets + " WHERE recno = ?1 AND data = ?" +
                std::to_string(shape_.columns.size() + 3);
}

SqliteStore::~SqliteStore() {
  // The statements go before the connection they belong to.
  ahead_.reset();
  statements_.clear();
  finds_.clear();
  sqlite3_close_v2(db_);
}

Status SqliteStore::open(const std::string& path, const FileDef& def,
                         std::unique_ptr<SqliteStore>* store, std::string* detail,
                         SqliteOptions options) {
  const bool read_only = options.read_only;
  if (Status status = check_path(path, read_only, detail); status != Status::kOk) return status;
  sqlite3* db = nullptr;
  std::string why;
  int format = 0;
  Status status =
      connect(path, read_only ? Mode::kRead : Mode::kWrite, &db, &why, options.lock_wait_ms);
  if (status == Status::kOk) status = check_ours(db, def, &format, &why);
  const int primary = db != nullptr ? sqlite3_extended_errcode(db) & 0xFF : SQLITE_OK;
  if (status != Status::kOk && read_only &&
      (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR ||
       primary == SQLITE_FULL)) {
    // SQLite could not keep the log's index beside the file (the user may not write there, or
    // the disk is full): read the books as they lie, or mend what a crash left first.
    sqlite3_close_v2(db);
    db = nullptr;
    status = open_for_reading(path, def, &db, &format, &why, options.lock_wait_ms);
  }
  if (status == Status::kOk) status = configure(db, def, read_only, &format, &why);
  if (status != Status::kOk) {
    *detail = path + ": " + why;
    sqlite3_close_v2(db);
    return status;
  }
  store->reset(new SqliteStore(db, path, def, format, options));
  return Status::kOk;
}

Status SqliteStore::create(const std::string& link, const FileDef& def, std::string* detail) {
  const std::string path = through_links(link);
  const std::string named = path == link ? path : link + " (a link to " + path + ")";
  const std::string fresh = path + ".new";
  ::unlink(fresh.c_str());
  remove_side_files(fresh);
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(fresh.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    rc = make_empty(db, def);
  }
  if (rc != SQLITE_OK) {
    Status status = status_of(rc, sqlite3_system_errno(db));
    *detail = named + ": cannot be made (" + sqlite_message(db, rc) + ")";
    sqlite3_close_v2(db);
    ::unlink(fresh.c_str());
    remove_side_files(fresh);
    return status;
  }
  // Closing folds the log into the file, which then holds everything.
  sqlite3_close_v2(db);
  remove_side_files(path);
  if (::rename(fresh.c_str(), path.c_str()) != 0) {
    int err = errno;
    *detail = named + ": cannot be made (" + std::strerror(err) + ")";
    ::unlink(fresh.c_str());
    return err == EACCES ? Status::kDenied : Status::kFailed;
  }
  sync_directory_of(path);
  return Status::kOk;
}

}  // namespace runtime::internal
