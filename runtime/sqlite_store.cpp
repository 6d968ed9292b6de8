// The SQLite storage of a keyed file: the schema, the checks that a file is ours before anything
// is written to it, the prepared positional queries and the writes.
#include "runtime/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/keyed_file.h"
#include "runtime/packed.h"
#include "runtime/sorted_rows.h"
#include "runtime/sqlite_errors.h"

namespace runtime::detail {
namespace {

constexpr int kApplicationId = 0x564E5845;  // "VNXE"
constexpr int kFormatVersion = 1;

// Joins SQL column names with commas and puts the suffix after each name, not once at the end:
// {"c0", "rn"} with " DESC" gives "c0 DESC, rn DESC". An empty list gives an empty string.
std::string join(const std::vector<std::string>& parts, const std::string& suffix = "") {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i] + suffix;
  return out;
}

// Numbered parameters starting at first: placeholders(2, 3) gives "?2, ?3, ?4". The explicit
// numbers let a query keep ?1 for something else, as the OFFSET of find_statement does.
std::string placeholders(int first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? ", ?" : "?") + std::to_string(first + i);
  return out;
}

// Resets a statement when the step is done with, so that no read stays open.
struct ResetOnExit {
  sqlite3_stmt* stmt;
  ~ResetOnExit() { sqlite3_reset(stmt); }
};

// Runs a query of one integer; SQLITE_ROW with *value, SQLITE_DONE for no row or NULL.
int query_int(sqlite3* db, const char* sql, int64_t* value) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    // max() or min() over an empty table still yields one row, holding NULL. It is reported like a
    // missing row, and *value keeps what the caller put there.
    if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
      rc = SQLITE_DONE;
    } else {
      *value = sqlite3_column_int64(stmt, 0);
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

// Unlike query_int, a NULL here gives an empty string with SQLITE_ROW. With no row or a failure
// *value stays as it was, so a caller that starts with an empty string can compare it without
// looking at the code.
int query_text(sqlite3* db, const char* sql, std::string* value) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    *value = t ? reinterpret_cast<const char*>(t) : "";
  }
  sqlite3_finalize(stmt);
  return rc;
}

// The code for a failure of SQLite (or of the system under it).
int code_of(int rc, int system_errno) {
  // Connections are opened with extended result codes, which carry detail above the low byte.
  // Masking leaves the primary code: 517 (a kind of busy) & 0xFF is 5, SQLITE_BUSY.
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return kInvalidDataFile;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_AUTH:
      return kAccessDenied;
    case SQLITE_CANTOPEN:
      // SQLITE_CANTOPEN alone does not tell why, so the errno of the failed system call separates
      // missing rights from a bad path. Other causes count as a disk error.
      if (system_errno == EACCES || system_errno == EPERM || system_errno == EROFS) {
        return kAccessDenied;
      }
      if (system_errno == ENOENT || system_errno == ENOTDIR) return kInvalidFilename;
      return kDiskError;
    default:
      return kDiskError;
  }
}

// Reads a header number stored with its highest byte first: the bytes 0x10 0x00 give 4096. At most
// four bytes fit the result.
uint32_t big_endian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// A file that is missing or cannot be examined counts as 0 bytes, so check_header can treat an
// absent log and an empty one alike.
off_t file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The file a path names, following links. SQLite keeps the log and journal of a file reached
// through a link beside the file it leads to; and a new file made at a link replaces that file
// and keeps the link, so that books reached through a link (on another disk, say) are never cut
// off from it by a file made in the link's place.
std::string through_links(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path file = path;
  // The limit on hops ends the walk when links lead round in a circle. A path that is no link, or
  // does not exist yet, comes back unchanged.
  for (int hops = 0; hops < 40 && fs::is_symlink(file, ec); ++hops) {
    const fs::path target = fs::read_symlink(file, ec);
    if (ec) break;
    // A relative target counts from the directory of the link, not from the working directory:
    // /books/a pointing to ../disk/a becomes /books/../disk/a.
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  return file.string();
}

// Looks at the file itself before SQLite does: an empty file, a file that is no database and a
// database cut short are told apart here, where nothing can write to them.
int check_header(const std::string& path, std::string* detail) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *detail = path + ": " + std::strerror(errno);
    return errno == EACCES ? kAccessDenied : kDiskError;
  }
  unsigned char header[100];
  ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  off_t size = file_size(path);
  if (size == 0) {
    *detail = path + ": not a data file of this program (the file is empty)";
    return kInvalidDataFile;
  }
  // The 16 bytes compared are the 15 visible characters and the terminating zero of the literal,
  // which belongs to the signature. A file shorter than the 100 bytes of the header fails the
  // first test, so the reads from header below stay within bytes that were really read.
  if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0) {
    *detail = path + ": not a data file of this program (no database header)";
    return kInvalidDataFile;
  }
  uint32_t page_size = big_endian(header + 16, 2);
  // The two-byte field cannot hold 65536, so the format stores that page size as 1.
  if (page_size == 1) page_size = 65536;
  uint32_t pages = big_endian(header + 28, 4);
  // The page count in the header can be relied on only when these two counters agree. A writer
  // that did not maintain the count leaves them different, and the length test is then skipped.
  bool size_valid = big_endian(header + 24, 4) == big_endian(header + 92, 4);
  // While a write-ahead log holds frames, or a hot rollback journal is left by a move between
  // files (record_move.h), the file itself may differ from its header; recovery mends it.
  const std::string file = through_links(path);
  bool log_pending = file_size(file + "-wal") > 0 || file_size(file + "-journal") > 0;
  // Widened to off_t before multiplying, since pages times page size can pass 32 bits. With 10
  // pages of 4096 bytes, 40960 are expected and a file of 40000 is refused. A longer file passes.
  off_t expected = static_cast<off_t>(pages) * page_size;
  if (size_valid && pages > 0 && size < expected && !log_pending) {
    *detail = path + ": the file is damaged (cut short: " + std::to_string(size) + " of " +
              std::to_string(expected) + " bytes)";
    return kInvalidDataFile;
  }
  return 0;
}

// Makes a rename in the directory durable, since syncing a file does not cover its name. For
// "/a/b" the directory is "/a/". Without a slash, npos + 1 wraps to 0, the string is empty and "."
// is opened. Failures are ignored.
void sync_directory_of(const std::string& path) {
  std::string dir = path.substr(0, path.find_last_of('/') + 1);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Removes what SQLite may leave beside a database. Files that are not there are no error.
void remove_side_files(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

}  // namespace

// Works out the columns and the reading orders shared by the schema and the queries. Components
// used by several keys get one column: a unique key on A, B and a non-unique key on B give c0 = A
// and c1 = B, with the orders (c0, c1) and (c1, rn).
Shape::Shape(const FileDef& def) {
  for (const KeyDef& k : def.keys) {
    for (const KeyComponent& c : k.components) {
      bool known = false;
      for (const KeyComponent& have : columns) known = known || have == c;
      if (!known) columns.push_back(c);
    }
    // Only a non-unique key kept on the records table needs rn, the record number stored again as
    // a column, to tell records of equal value apart. An index table ends its entries in recno
    // instead.
    if (!k.unique && !k.is_index) has_rn = true;
  }
  Order numbers;
  numbers.source = "records";
  numbers.cols = {"recno"};
  numbers.recno = "recno";
  numbers.data = "data";
  // The record number order takes slot 0, so key k sits in slot k + 1. The methods of Store
  // therefore look up orders[order + 1], and order -1 means record number order.
  orders.push_back(numbers);
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDef& key = def.keys[k];
    Order o;
    o.components = static_cast<int>(key.components.size());
    o.index = key.is_index;
    for (size_t i = 0; i < key.components.size(); ++i) {
      o.cols.push_back(key.is_index ? "i.k" + std::to_string(i) : column_of(key.components[i]));
    }
    if (key.is_index) {
      // SQLite does not reorder a CROSS JOIN, so the index table stays the outer loop. Its primary
      // key then delivers the entries in order, and each record is fetched by its number.
      o.source = "index_" + std::to_string(k) + " AS i CROSS JOIN records AS r ON r.recno = i.recno";
      o.cols.push_back("i.recno");
      o.recno = "i.recno";
      o.data = "r.data";
    } else {
      o.source = "records";
      if (!key.unique) o.cols.push_back("rn");
      o.recno = "recno";
      o.data = "data";
    }
    orders.push_back(o);
  }
}

// The component must be one the constructor collected. For an unknown one the search runs off the
// end and names a column that does not exist.
std::string Shape::column_of(const KeyComponent& c) const {
  size_t column = 0;
  while (column < columns.size() && !(columns[column] == c)) ++column;
  return "c" + std::to_string(column);
}

// Builds the write statements once. With two key columns and rn they are INSERT INTO
// records(recno, data, c0, c1, rn) VALUES(?1, ?2, ?3, ?4, ?5) and UPDATE records SET data = ?2, c0
// = ?3, c1 = ?4 WHERE recno = ?1. The update leaves rn out, since a record keeps its number.
// bind_columns and update rely on this numbering.
Store::Store(sqlite3* db, const FileDef& def) : db_(db), def_(def), shape_(def) {
  // -1 stands for not counted yet. count fills in the number on first use.
  entry_counts_.assign(def_.keys.size(), -1);
  std::string cols = "recno, data", sets = "data = ?2";
  for (size_t c = 0; c < shape_.columns.size(); ++c) {
    cols += ", c" + std::to_string(c);
    sets += ", c" + std::to_string(c) + " = ?" + std::to_string(c + 3);
  }
  if (shape_.has_rn) cols += ", rn";
  int values = 2 + static_cast<int>(shape_.columns.size()) + (shape_.has_rn ? 1 : 0);
  insert_sql_ = "INSERT INTO records(" + cols + ") VALUES(" + placeholders(1, values) + ")";
  update_sql_ = "UPDATE records SET " + sets + " WHERE recno = ?1";
}

// The statements go before the connection: sqlite3_close_v2 keeps a connection alive behind the
// scenes while any statement of it is still open.
Store::~Store() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  for (auto& [key, stmt] : finds_) sqlite3_finalize(stmt);
  for (auto& [key, stmt] : scans_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

// Tests from the outside in: the path, the rights, the raw header, then identity, version, record
// length and layout. The first mismatch ends it with its own code and the cause in *detail. *store
// is set only on success, and the connection then belongs to it.
int Store::open(const std::string& path, const FileDef& def, std::unique_ptr<Store>* store,
                std::string* detail, bool read_only) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *detail = path + ": " + std::strerror(errno);
    if (errno == ENOENT) return kFileNotFound;
    if (errno == EACCES) return kAccessDenied;
    return errno == ENOTDIR || errno == ENAMETOOLONG ? kInvalidFilename : kDiskError;
  }
  if (S_ISDIR(st.st_mode)) {
    *detail = path + ": is a directory";
    return kInvalidFilename;
  }
  // SQLite falls back to opening a file read-only when it may not write it. Asking here refuses
  // such a file at once instead of at the first write.
  if (::access(path.c_str(), read_only ? R_OK : R_OK | W_OK) != 0) {
    *detail = path + (read_only ? ": may not be read" : ": may not be read and written");
    return kAccessDenied;
  }
  if (int code = check_header(path, detail)) return code;

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                               SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX,  // one thread
                           nullptr);
  // Every refusal after sqlite3_open_v2 goes through here, so the connection is closed on each
  // path, also when opening itself failed. The message is built by the caller before the close,
  // while the connection can still be asked for it.
  auto refuse = [&](int code, const std::string& why) {
    *detail = path + ": " + why;
    sqlite3_close_v2(db);
    return code;
  };
  if (rc != SQLITE_OK) {
    return refuse(code_of(rc, sqlite3_system_errno(db)), sqlite_message(db, rc));
  }
  int64_t id = 0;
  // sqlite3_open_v2 hardly touches the file. This is the first query that reads it, so a database
  // SQLite cannot understand shows up here rather than above.
  rc = query_int(db, "PRAGMA application_id", &id);
  if (rc != SQLITE_ROW) {
    int code = code_of(rc, sqlite3_system_errno(db));
    return refuse(code, code == kInvalidDataFile
                            ? std::string("not a data file of this program (") +
                                  sqlite_message(db, rc) + ")"
                            : sqlite_message(db, rc));
  }
  if (id != kApplicationId) {
    int64_t tables = 0;
    // Serves only the wording of the refusal. If the query fails, tables stays 0.
    query_int(db, "SELECT count(*) FROM sqlite_master", &tables);
    return refuse(kInvalidDataFile, tables == 0
                                        ? "not a data file of this program (an empty database)"
                                        : "not a data file of this program (another database)");
  }
  int64_t version = 0;
  // The result code is not needed: on failure version stays 0, which is not kFormatVersion, and
  // the file is refused.
  query_int(db, "PRAGMA user_version", &version);
  if (version != kFormatVersion) {
    return refuse(kLayoutDiffers, "format version " + std::to_string(version) +
                                      ", this program reads version " +
                                      std::to_string(kFormatVersion));
  }
  int64_t length = 0;
  rc = query_int(db, "SELECT value FROM meta WHERE name = 'record_length'", &length);
  if (rc != SQLITE_ROW) {
    return refuse(kInvalidDataFile, "the file is damaged (" + sqlite_message(db, rc) + ")");
  }
  if (length != def.record_length) {
    return refuse(kLayoutDiffers, "record length " + std::to_string(def.record_length) +
                                      " expected, file has " + std::to_string(length));
  }
  std::string layout;
  query_text(db, "SELECT value FROM meta WHERE name = 'layout'", &layout);
  // The layout is compared as text, exactly as make_empty stored it. Any change in what
  // layout_text writes for a definition therefore makes existing files differ.
  if (layout != layout_text(def)) {
    return refuse(kLayoutDiffers, "layout differs: expected \"" + layout_text(def) +
                                      "\", file has \"" + layout + "\"");
  }
  // The file is ours: from here on SQLite may write to it (log recovery, the journal mode).
  if (!read_only) {
    std::string mode;
    query_text(db, "PRAGMA journal_mode", &mode);
    // The journal mode is kept in the file, so it is set only when it is not already the
    // write-ahead log.
    if (mode != "wal") query_text(db, "PRAGMA journal_mode = WAL", &mode);
  }
  // Reads go through a memory map of up to 256 MiB of the file: a report reads its records in
  // the order of an index, all over the file, and a read from the map costs no system call.
  sqlite3_exec(db,
               "PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY;"
               " PRAGMA mmap_size = 268435456;"
               // A page cache of up to 32 MiB keeps the key indexes of a large file in memory
               // during bulk work (SQLite's default of 2 MiB makes an import of a million
               // records spill and crawl).
               " PRAGMA cache_size = -32768",
               nullptr, nullptr, nullptr);
  int64_t highest = 0;
  // Touches the records table once, so that damage or a lock met there is told at opening. The
  // number itself is not used. SQLITE_DONE means an empty table and is fine.
  rc = query_int(db, "SELECT max(recno) FROM records", &highest);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    int code = code_of(rc, sqlite3_system_errno(db));
    return refuse(code, code == kInvalidDataFile
                            ? "the file is damaged (" + sqlite_message(db, rc) + ")"
                            : sqlite_message(db, rc));
  }
  rc = register_row_source(db);
  if (rc != SQLITE_OK) return refuse(kDiskError, sqlite_message(db, rc));
  store->reset(new Store(db, def));
  return 0;
}

// The SQL that makes the tables and indexes of an empty file.
static std::string schema_sql(const FileDef& def) {
  // The same Shape the queries use names the columns here, so the two cannot drift apart. The text
  // opens a transaction and leaves it open: make_empty adds the meta rows and commits, so tables
  // and description appear together.
  Shape shape(def);
  std::string sql = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                    "; PRAGMA user_version = " + std::to_string(kFormatVersion) +
                    "; BEGIN;"
                    " CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                    " CREATE TABLE free_numbers(recno INTEGER PRIMARY KEY);"
                    " CREATE TABLE records(recno INTEGER PRIMARY KEY, data BLOB NOT NULL";
  for (size_t c = 0; c < shape.columns.size(); ++c) {
    sql += ", c" + std::to_string(c) + " INTEGER NOT NULL";
  }
  if (shape.has_rn) sql += ", rn INTEGER NOT NULL";
  sql += ");";
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDef& key = def.keys[k];
    std::string n = std::to_string(k);
    if (key.is_index) {
      std::vector<std::string> cols;
      for (size_t i = 0; i < key.components.size(); ++i) cols.push_back("k" + std::to_string(i));
      cols.push_back("recno");
      // The whole entry is the primary key and the table has no rowid, so it is itself the sorted
      // index. Ending in recno keeps entries of equal value distinct. The writes of single records
      // do not touch these tables; rebuild fills them.
      sql += " CREATE TABLE index_" + n + "(" + join(cols, " INTEGER NOT NULL") +
             ", PRIMARY KEY(" + join(cols) + ")) WITHOUT ROWID;";
    } else {
      // Indexes exactly the columns its order sorts by, rn included for a non-unique key, so a
      // search and its ORDER BY can both follow this index without sorting.
      sql += std::string(" CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX key_" + n +
             " ON records(" + join(shape.orders[k + 1].cols) + ");";
    }
  }
  return sql;
}

// Makes the empty file under a temporary name; SQLITE_OK or the failure.
static int make_empty(sqlite3* db, const FileDef& def) {
  int rc = sqlite3_exec(db, schema_sql(def).c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(
      db, "INSERT INTO meta(name, value) VALUES('record_length', ?1), ('layout', ?2)", -1, &stmt,
      nullptr);
  if (rc != SQLITE_OK) return rc;
  std::string layout = layout_text(def);
  sqlite3_bind_int(stmt, 1, def.record_length);
  sqlite3_bind_text(stmt, 2, layout.c_str(), -1, SQLITE_TRANSIENT);
  rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return rc;
  // The journal mode cannot be changed to the log inside a transaction, so the COMMIT comes first.
  return sqlite3_exec(db, "COMMIT; PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
}

// Builds the whole database beside its destination and renames it into place, so the name leads to
// the old file or to a complete new one, not to one half made. On failure the temporary file and
// what lies beside it are removed.
int Store::create(const std::string& link, const FileDef& def, std::string* detail) {
  const std::string path = through_links(link);
  const std::string named = path == link ? path : link + " (a link to " + path + ")";
  const std::string fresh = path + ".new";
  ::unlink(fresh.c_str());
  // Leftovers of an interrupted attempt would otherwise be opened as the new database, or a stale
  // journal be applied to it.
  remove_side_files(fresh);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(fresh.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE,
                           nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    rc = make_empty(db, def);
  }
  if (rc != SQLITE_OK) {
    int code = code_of(rc, sqlite3_system_errno(db));
    *detail = named + ": cannot be made (" + sqlite_message(db, rc) + ")";
    sqlite3_close_v2(db);
    ::unlink(fresh.c_str());
    remove_side_files(fresh);
    return code;
  }
  // Closing folds the log into the file, which then holds everything.
  sqlite3_close_v2(db);
  // A log or journal of the replaced file must not lie beside the new one, where SQLite would take
  // it as belonging to it.
  remove_side_files(path);
  if (::rename(fresh.c_str(), path.c_str()) != 0) {
    // Kept before the calls below, which can overwrite errno.
    int err = errno;
    *detail = named + ": cannot be made (" + std::strerror(err) + ")";
    ::unlink(fresh.c_str());
    return err == EACCES ? kAccessDenied : kDiskError;
  }
  sync_directory_of(path);
  return 0;
}

int Store::columns(int order) const { return static_cast<int>(shape_.orders[order + 1].cols.size()); }
int Store::components(int order) const { return shape_.orders[order + 1].components; }
bool Store::is_index(int order) const { return shape_.orders[order + 1].index; }

// The value of a key as its numbers, unpacked from the record bytes in the order of the key's
// components. Record number order has no components, so it gives an empty list. The result lacks
// the trailing rn or recno, so it suits the seeks by value, not those by position.
std::vector<int64_t> Store::key_value(int order, const uint8_t* record) const {
  std::vector<int64_t> value;
  if (order < 0) return value;
  for (const KeyComponent& c : def_.keys[static_cast<size_t>(order)].components) {
    value.push_back(unpack_decimal(record + c.offset, c.digits));
  }
  return value;
}

// Statements are kept by their SQL text until the store is destroyed, and the caller resets but
// does not finalize them. A failed prepare is not kept, so the next call tries again.
sqlite3_stmt* Store::statement(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    return nullptr;
  }
  statements_[sql] = stmt;
  return stmt;
}

// Builds the query for one kind of seek. Whole positions are compared for kAfter, kBefore and
// kFrom, and the first m columns for the seeks by value. Row comparison goes column by column, so
// (c0, rn) > (5, 2) takes in (5, 3) and (6, 1).
sqlite3_stmt* Store::find_statement(int order, Seek seek, int m) {
  // Packs the three choices into one number: order 0, seek 2 and m 3 give (1 * 16 + 2) * 32 + 3 =
  // 579. Numbers stay distinct while seek is below 16 and m below 32.
  int id = ((order + 1) * 16 + static_cast<int>(seek)) * 32 + m;
  auto it = finds_.find(id);
  if (it != finds_.end()) return it->second;
  const Order& o = shape_.orders[order + 1];
  std::vector<std::string> value_cols(o.cols.begin(), o.cols.begin() + m);
  int n = static_cast<int>(o.cols.size());
  std::string where;
  switch (seek) {
    case Seek::kFirst:
    case Seek::kLast:
      break;
    case Seek::kAfter:
      where = "(" + join(o.cols) + ") > (" + placeholders(2, n) + ")";
      break;
    case Seek::kBefore:
      where = "(" + join(o.cols) + ") < (" + placeholders(2, n) + ")";
      break;
    case Seek::kFrom:
      where = "(" + join(o.cols) + ") >= (" + placeholders(2, n) + ")";
      break;
    case Seek::kAtOrAfter:
    case Seek::kAtOrBefore:
    case Seek::kEqual:
      // With no value columns there is no condition, and the seek starts at the end of the order
      // its direction gives.
      if (m > 0) {
        const char* op = seek == Seek::kAtOrAfter ? ">=" : seek == Seek::kAtOrBefore ? "<=" : "=";
        where = "(" + join(value_cols) + ") " + op + " (" + placeholders(2, m) + ")";
      }
      break;
  }
  // Backward seeks sort downwards, so the first row is the nearest one before. For kAtOrBefore on
  // a value that several entries share, that is the last of them.
  bool backwards = seek == Seek::kLast || seek == Seek::kBefore || seek == Seek::kAtOrBefore;
  std::string sql = "SELECT " + join(o.cols) + ", " + o.recno + ", " + o.data + " FROM " +
                    o.source + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " +
                    join(o.cols, backwards ? " DESC" : "") + " LIMIT 1 OFFSET ?1";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    return nullptr;
  }
  finds_[id] = stmt;
  return stmt;
}

// Finds one entry and skips offset entries beyond it in the direction of the seek. Returns
// SQLITE_ROW with the entry, SQLITE_DONE when there is none, else a failure. A null record asks
// for the position only. For the seeks by position, from must hold every column of the order.
int Store::find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                Entry* entry, uint8_t* record) {
  if (seek == Seek::kAfter && offset == 0) return find_after(order, from, entry, record);
  const Order& o = shape_.orders[order + 1];
  bool by_value = seek == Seek::kAtOrAfter || seek == Seek::kAtOrBefore || seek == Seek::kEqual;
  int m = by_value ? static_cast<int>(from.size()) : 0;
  // A seek by value may be given fewer components than the key has, but not more: extra numbers
  // are dropped, so a whole position can be passed and its rn or recno is left out of the
  // comparison.
  if (m > o.components) m = o.components;
  sqlite3_stmt* stmt = find_statement(order, seek, m);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset{stmt};
  sqlite3_bind_int64(stmt, 1, offset);
  int bound = seek == Seek::kFirst || seek == Seek::kLast ? 0 : by_value ? m : static_cast<int>(o.cols.size());
  for (int i = 0; i < bound; ++i) sqlite3_bind_int64(stmt, i + 2, from[static_cast<size_t>(i)]);
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) return rc;
  int n = static_cast<int>(o.cols.size());
  entry->cols.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) entry->cols[static_cast<size_t>(i)] = sqlite3_column_int64(stmt, i);
  entry->recno = sqlite3_column_int64(stmt, n);
  if (record != nullptr) {
    // The columns are the n of the order, then the record number at n and the data at n + 1. The
    // length is tested before copying, because the caller's buffer holds record_length bytes.
    if (sqlite3_column_bytes(stmt, n + 1) != def_.record_length) return SQLITE_CORRUPT;
    std::memcpy(record, sqlite3_column_blob(stmt, n + 1), static_cast<size_t>(def_.record_length));
  }
  return SQLITE_ROW;
}

// Resetting ends the read the scan holds open, while the statement stays in scans_ for the next
// start. Every write and exec calls this first.
void Store::end_scan() {
  if (scan_ != nullptr) sqlite3_reset(scan_);
  scan_ = nullptr;
}

// Copies out the row scan_ stands on without stepping, so it can be called again for the same row.
// The scan must stand on a row.
int Store::take_scan_row(Entry* entry, uint8_t* record) {
  const int n = static_cast<int>(scan_row_.size());
  if (record != nullptr) {
    if (sqlite3_column_bytes(scan_, n + 1) != def_.record_length) {
      end_scan();
      return SQLITE_CORRUPT;
    }
    std::memcpy(record, sqlite3_column_blob(scan_, n + 1), static_cast<size_t>(def_.record_length));
  }
  entry->cols = scan_row_;
  entry->recno = sqlite3_column_int64(scan_, n);
  return SQLITE_ROW;
}

// Serves repeated next calls from one open statement instead of a new search each time. After (5,
// 1) the scan may stand on (5, 2): asking again after (5, 1) gives that row once more, asking
// after (5, 2) takes one step, and any other position or order starts afresh. from must hold every
// column of the order.
int Store::find_after(int order, const std::vector<int64_t>& from, Entry* entry,
                      uint8_t* record) {
  const bool open_here = scan_ != nullptr && scan_order_ == order;
  if (open_here && from == scan_after_) {
    // Asked again for the row the scan stands on (eof, then next).
    if (scan_at_end_) return SQLITE_DONE;
    return take_scan_row(entry, record);
  }
  // A scan at its end keeps the old scan_row_, so the flag is tested as well. Stepping a finished
  // statement would run it again from its start.
  if (!(open_here && !scan_at_end_ && from == scan_row_)) {
    end_scan();
    sqlite3_stmt*& stmt = scans_[order];
    if (stmt == nullptr) {
      const Order& o = shape_.orders[order + 1];
      std::string sql = "SELECT " + join(o.cols) + ", " + o.recno + ", " + o.data + " FROM " +
                        o.source + " WHERE (" + join(o.cols) + ") > (" +
                        placeholders(1, static_cast<int>(o.cols.size())) + ") ORDER BY " +
                        join(o.cols);
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
          SQLITE_OK) {
        stmt = nullptr;
        scans_.erase(order);
        return sqlite3_errcode(db_);
      }
    }
    // Binding works only on a statement that has been reset, which end_scan did above for the one
    // that was open.
    for (size_t i = 0; i < from.size(); ++i) {
      sqlite3_bind_int64(stmt, static_cast<int>(i) + 1, from[i]);
    }
    scan_ = stmt;
    scan_order_ = order;
  }
  // One step on from the row the scan stood on (or from the fresh start).
  scan_after_ = from;
  const int rc = sqlite3_step(scan_);
  if (rc == SQLITE_DONE) {
    scan_at_end_ = true;
    return SQLITE_DONE;
  }
  if (rc != SQLITE_ROW) {
    end_scan();
    return rc;
  }
  scan_at_end_ = false;
  // from has one number for each column of the order, so its size is also the size of the row's
  // position.
  scan_row_.resize(from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    scan_row_[i] = sqlite3_column_int64(scan_, static_cast<int>(i));
  }
  return take_scan_row(entry, record);
}

int Store::read(int64_t recno, uint8_t* record) {
  sqlite3_stmt* stmt = statement("SELECT data FROM records WHERE recno = ?1");
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset{stmt};
  sqlite3_bind_int64(stmt, 1, recno);
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) return rc;
  if (sqlite3_column_bytes(stmt, 0) != def_.record_length) return SQLITE_CORRUPT;
  std::memcpy(record, sqlite3_column_blob(stmt, 0), static_cast<size_t>(def_.record_length));
  return SQLITE_ROW;
}

// The plain keys and the record number order share one count, since each record has exactly one
// entry in them. An index table holds what its last rebuild put there and is counted by itself.
// The answer is remembered until forget_cache.
int Store::count(int order, int64_t* n) {
  const Order& o = shape_.orders[order + 1];
  int64_t* cached = o.index ? &entry_counts_[static_cast<size_t>(order)] : &record_count_;
  if (*cached < 0) {
    std::string sql = o.index ? "SELECT count(*) FROM index_" + std::to_string(order)
                              : std::string("SELECT count(*) FROM records");
    int64_t value = 0;
    int rc = query_number(sql, &value);
    if (rc != SQLITE_ROW) return rc;
    *cached = value;
  }
  *n = *cached;
  return SQLITE_OK;
}

// Writes the key columns from the record's own bytes, so that they agree with the data stored
// beside them. The order is that of shape_.columns, with rn last, as insert_sql_ lists them.
void Store::bind_columns(sqlite3_stmt* stmt, int first, const uint8_t* record, int64_t recno) {
  int i = first;
  for (const KeyComponent& c : shape_.columns) {
    sqlite3_bind_int64(stmt, i++, unpack_decimal(record + c.offset, c.digits));
  }
  if (shape_.has_rn) sqlite3_bind_int64(stmt, i, recno);
}

// The number a new record takes: the lowest free one when reclaiming, else one past the highest
// ever used.
int Store::new_number(int64_t* recno, bool* from_free) {
  *from_free = false;
  // have_free_ is -1 when not known, 1 when there may be free numbers and 0 when there are none.
  // The query is left out only for 0, so inserting many records does not ask the table each time.
  if (def_.reclaim && have_free_ != 0) {
    int64_t lowest = 0;
    int rc = query_number("SELECT min(recno) FROM free_numbers", &lowest);
    if (rc == SQLITE_ROW) {
      *recno = lowest;
      *from_free = true;
      return SQLITE_OK;
    }
    if (rc != SQLITE_DONE) return rc;
    have_free_ = 0;
  }
  if (next_number_ < 0) {
    int64_t highest = 0;
    // With reclaiming this point is reached only when free_numbers is empty, so the records alone
    // decide. Without it the numbers of deleted records count too: with records up to 7 and a
    // deleted 9, the next is 10. An empty file starts at 1.
    const char* sql = def_.reclaim ? "SELECT max(recno) FROM records"
                                   : "SELECT max((SELECT coalesce(max(recno), 0) FROM records),"
                                     " (SELECT coalesce(max(recno), 0) FROM free_numbers))";
    int rc = query_number(sql, &highest);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    next_number_ = highest + 1;
  }
  *recno = next_number_;
  return SQLITE_OK;
}

// Returns SQLITE_DONE on success and plain SQLITE_CONSTRAINT when a unique key already has the
// value. The cached numbers move only after the statements have succeeded, so a refused record
// uses up no number.
int Store::insert(const uint8_t* record, int64_t* recno) {
  end_scan();
  int64_t number = 0;
  bool from_free = false;
  int rc = new_number(&number, &from_free);
  if (rc != SQLITE_OK) return rc;
  sqlite3_stmt* stmt = statement(insert_sql_);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  {
    ResetOnExit reset{stmt};
    sqlite3_bind_int64(stmt, 1, number);
    // SQLite reads the caller's bytes in place without a copy, so they must stay unchanged until
    // the step below is over.
    sqlite3_bind_blob(stmt, 2, record, def_.record_length, SQLITE_STATIC);
    bind_columns(stmt, 3, record, number);
    rc = sqlite3_step(stmt);
    // The extended code names the kind of constraint, such as 2067 for a unique index. Callers get
    // the plain 19 to compare with.
    if (rc != SQLITE_DONE) return (rc & 0xFF) == SQLITE_CONSTRAINT ? SQLITE_CONSTRAINT : rc;
  }
  if (from_free) {
    sqlite3_stmt* take = statement("DELETE FROM free_numbers WHERE recno = ?1");
    if (take == nullptr) return sqlite3_errcode(db_);
    ResetOnExit reset{take};
    sqlite3_bind_int64(take, 1, number);
    rc = sqlite3_step(take);
    if (rc != SQLITE_DONE) return rc;
  } else {
    ++next_number_;
  }
  if (record_count_ >= 0) ++record_count_;
  *recno = number;
  return SQLITE_DONE;
}

// Replaces the data and the key columns together, so the key indexes follow the new value. The
// record number and rn stay, and the cached counts stay true.
int Store::update(int64_t recno, const uint8_t* record) {
  end_scan();
  sqlite3_stmt* stmt = statement(update_sql_);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset{stmt};
  sqlite3_bind_int64(stmt, 1, recno);
  sqlite3_bind_blob(stmt, 2, record, def_.record_length, SQLITE_STATIC);
  int i = 3;
  for (const KeyComponent& c : shape_.columns) {
    sqlite3_bind_int64(stmt, i++, unpack_decimal(record + c.offset, c.digits));
  }
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) return (rc & 0xFF) == SQLITE_CONSTRAINT ? SQLITE_CONSTRAINT : rc;
  // An UPDATE that matches no row still ends in SQLITE_DONE. Only the number of changed rows tells
  // that the record does not exist.
  return sqlite3_changes(db_) == 0 ? SQLITE_NOTFOUND : SQLITE_DONE;
}

int Store::remove(int64_t recno) {
  end_scan();
  sqlite3_stmt* stmt = statement("DELETE FROM records WHERE recno = ?1");
  if (stmt == nullptr) return sqlite3_errcode(db_);
  {
    ResetOnExit reset{stmt};
    sqlite3_bind_int64(stmt, 1, recno);
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) return rc;
    // Leaves before the number is noted below, so a number that had no record does not get into
    // free_numbers.
    if (sqlite3_changes(db_) == 0) return SQLITE_NOTFOUND;
  }
  // Without reclaiming the table still keeps the number, so that it is never handed out again.
  sqlite3_stmt* keep = statement("INSERT OR IGNORE INTO free_numbers(recno) VALUES(?1)");
  if (keep == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset{keep};
  sqlite3_bind_int64(keep, 1, recno);
  int rc = sqlite3_step(keep);
  if (rc != SQLITE_DONE) return rc;
  if (record_count_ >= 0) --record_count_;
  // Sends the next new_number back to the table, even if an earlier query had found it empty.
  have_free_ = 1;
  return SQLITE_DONE;
}

// Builds the entries of one key again from the records. A plain key only needs its SQLite index
// remade, while an index table is filled with a sorted copy of the key columns and the record
// number. order must be a key, not -1. Success is SQLITE_DONE on both ways.
int Store::rebuild(int order) {
  end_scan();
  const KeyDef& key = def_.keys[static_cast<size_t>(order)];
  std::string n = std::to_string(order);
  if (!key.is_index) {
    std::string sql = "REINDEX key_" + n;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? SQLITE_DONE : rc;
  }
  std::vector<std::string> record_cols;
  for (const KeyComponent& c : key.components) record_cols.push_back(shape_.column_of(c));
  record_cols.push_back("recno");
  const std::string table = "index_" + n;
  int64_t entries = 0;
  int rc = count(-1, &entries);  // room for every entry at once, so the sort area is made once
  if (rc != SQLITE_OK) return rc;
  rc = fill_sorted(db_, "SELECT " + join(record_cols) + " FROM records", table,
                   static_cast<int>(record_cols.size()), &entries);
  if (rc == SQLITE_TOOBIG) {  // too many components to sort here: let SQLite sort
    std::string sql = "DELETE FROM " + table + "; INSERT INTO " + table + " SELECT " +
                      join(record_cols) + " FROM records ORDER BY " + join(record_cols);
    rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Counts the rows of the last completed change, which is the INSERT and not the DELETE before
    // it.
    entries = sqlite3_changes64(db_);
    rc = SQLITE_DONE;
  }
  if (rc != SQLITE_DONE) return rc;
  entry_counts_[static_cast<size_t>(order)] = entries;
  return SQLITE_DONE;
}

// Runs a single statement, and rows it gives are stepped over. The scan is closed first so that no
// read of this store is open when a transaction begins or ends. Success is SQLITE_OK here, unlike
// the writes, which answer SQLITE_DONE.
int Store::exec(const char* sql) {
  end_scan();
  sqlite3_stmt* stmt = statement(sql);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset{stmt};
  int rc = sqlite3_step(stmt);
  while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, so this also
// notices a rollback SQLite made by itself after an error.
bool Store::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

// insert and remove move the cached numbers at once, before any commit, so after a rollback they
// no longer fit the file. Setting them back to unknown makes each be read again when it is next
// needed.
void Store::forget_cache() {
  end_scan();
  record_count_ = -1;
  entry_counts_.assign(def_.keys.size(), -1);
  next_number_ = -1;
  have_free_ = -1;
}

std::string Store::message(int rc) const {
  return sqlite_message(db_, rc);
}

// Does the work of query_int with a kept statement, for queries asked repeatedly. The reset on
// leaving matters also after a row was found, since the statement would otherwise hold its read
// open.
int Store::query_number(const std::string& sql, int64_t* value) {
  sqlite3_stmt* stmt = statement(sql);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset{stmt};
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) return SQLITE_DONE;
    *value = sqlite3_column_int64(stmt, 0);
  }
  return rc;
}

}  // namespace runtime::detail
