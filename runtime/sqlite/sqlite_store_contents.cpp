// The contents a keyed file keeps in SQLite: one table beside the records,
//   contents(name TEXT PRIMARY KEY, data BLOB NOT NULL)
// made inside the transaction of the first content kept, so that a file that never kept one
// has no such table and reads as keeping none. A content is written whole in one statement of
// the transaction that holds the file's write lock; readers see it once that commits. The
// database's own check (verify's quick_check) covers the table's pages.
#include <sqlite3.h>

#include "runtime/sqlite/sqlite_store.h"

namespace runtime::internal {

int SqliteStore::contents_table() {
  Statement stmt(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'contents'");
  if (!stmt.ok()) return stmt.prepare_rc();
  int64_t one = 0;
  return stmt.number(&one);
}

Status SqliteStore::content(const std::string& name, std::string* bytes) {
  end_scan();
  const int there = contents_table();
  if (there == SQLITE_DONE) return Status::kNotFound;
  if (there != SQLITE_ROW) return failed(there);
  Statement stmt(db_, "SELECT data FROM contents WHERE name = ?1");
  if (!stmt.ok()) return failed(stmt.prepare_rc());
  stmt.bind_text(1, name);
  const int rc = stmt.step();
  if (rc == SQLITE_DONE) return Status::kNotFound;
  if (rc != SQLITE_ROW) return failed(rc);
  const auto* data = static_cast<const char*>(stmt.column_blob(0));
  bytes->assign(data == nullptr ? "" : data, data == nullptr ? 0 : stmt.column_bytes(0));
  return Status::kOk;
}

Status SqliteStore::content_size(const std::string& name, int64_t* size) {
  end_scan();
  const int there = contents_table();
  if (there == SQLITE_DONE) return Status::kNotFound;
  if (there != SQLITE_ROW) return failed(there);
  Statement stmt(db_, "SELECT length(data) FROM contents WHERE name = ?1");
  if (!stmt.ok()) return failed(stmt.prepare_rc());
  stmt.bind_text(1, name);
  const int rc = stmt.number(size);
  if (rc == SQLITE_DONE) return Status::kNotFound;
  return rc == SQLITE_ROW ? Status::kOk : failed(rc);
}

Status SqliteStore::contents(const std::function<void(const std::string&, int64_t)>& each) {
  end_scan();
  const int there = contents_table();
  if (there == SQLITE_DONE) return Status::kOk;
  if (there != SQLITE_ROW) return failed(there);
  // The names compared as bytes (BINARY), whatever the text holds.
  Statement stmt(db_, "SELECT name, length(data) FROM contents ORDER BY name");
  if (!stmt.ok()) return failed(stmt.prepare_rc());
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) each(stmt.column_text(0), stmt.column_int(1));
  return rc == SQLITE_DONE ? Status::kOk : failed(rc);
}

Status SqliteStore::put_content(const std::string& name, std::string_view bytes) {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  if (!in_transaction()) return refuse(Status::kFailed, "a content is kept only in bulk work");
  return write([&] {
    int rc = exec("CREATE TABLE IF NOT EXISTS contents(name TEXT PRIMARY KEY, data BLOB NOT NULL)");
    if (rc != SQLITE_OK) return failed(rc);
    Statement stmt(db_, "INSERT INTO contents(name, data) VALUES(?1, ?2)");
    if (!stmt.ok()) return failed(stmt.prepare_rc());
    stmt.bind_text(1, name);
    sqlite3_bind_blob64(stmt.get(), 2, bytes.data(), bytes.size(), SQLITE_STATIC);
    rc = stmt.step();
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) {
      return refuse(Status::kDuplicate, "a content named " + name + " is kept already");
    }
    return rc == SQLITE_DONE ? Status::kOk : failed(rc);
  });
}

Status SqliteStore::remove_content(const std::string& name) {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  if (!in_transaction()) return refuse(Status::kFailed, "a content is forgotten only in bulk work");
  return write([&] {
    const int there = contents_table();
    if (there == SQLITE_DONE) return Status::kOk;
    if (there != SQLITE_ROW) return failed(there);
    Statement stmt(db_, "DELETE FROM contents WHERE name = ?1");
    if (!stmt.ok()) return failed(stmt.prepare_rc());
    stmt.bind_text(1, name);
    const int rc = stmt.step();
    return rc == SQLITE_DONE ? Status::kOk : failed(rc);
  });
}

}  // namespace runtime::internal
