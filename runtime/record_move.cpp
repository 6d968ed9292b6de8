// The atomic move of records between two keyed files of one layout: the destination attached
// to the source's connection, both in rollback-journal mode, one transaction over both.
#include "runtime/record_move.h"

#include <sqlite3.h>

#include <string>

#include "runtime/keyed_state.h"
#include "runtime/sqlite_errors.h"
#include "runtime/sqlite_statement.h"

namespace runtime {
namespace {

using detail::fail;
using detail::FileState;
using detail::state_of;
using detail::Statement;
using detail::succeed;

// Sets a schema's journal mode; true when the connection reports the mode set.
bool journal_mode(sqlite3* db, const char* schema, const char* mode) {
  Statement s(db, std::string("PRAGMA ") + schema + ".journal_mode = " + mode);
  if (!s.ok() || s.step() != SQLITE_ROW) return false;
  const unsigned char* got = sqlite3_column_text(s.get(), 0);
  return got != nullptr && sqlite3_stricmp(reinterpret_cast<const char*>(got), mode) == 0;
}

// The transaction itself, on the source connection with the destination attached as "dest".
// SQLITE_DONE when every record has moved (the caller commits), else the failing code.
int move_all(sqlite3* db, const FileDef& to_def, const std::vector<int64_t>& numbers,
             int64_t* missing) {
  const detail::Shape shape(to_def);
  std::string cols = "data";
  for (const std::string& column : shape.key_columns()) cols += ", " + column;
  const std::string rn = shape.has_rn ? ", rn" : "";
  Statement copy(db, "INSERT INTO dest.records(recno, " + cols + rn + ") SELECT ?2, " + cols +
                         (shape.has_rn ? ", ?2" : "") + " FROM main.records WHERE recno = ?1");
  Statement erase(db, "DELETE FROM main.records WHERE recno = ?1");
  Statement keep(db, "INSERT OR IGNORE INTO main.free_numbers(recno) VALUES(?1)");
  Statement lowest_free(db, "SELECT min(recno) FROM dest.free_numbers");
  Statement take_free(db, "DELETE FROM dest.free_numbers WHERE recno = ?1");
  Statement highest(db, to_def.reclaim
                            ? "SELECT coalesce(max(recno), 0) FROM dest.records"
                            : "SELECT max((SELECT coalesce(max(recno), 0) FROM dest.records),"
                              " (SELECT coalesce(max(recno), 0) FROM dest.free_numbers))");
  for (Statement* s : {&copy, &erase, &keep, &lowest_free, &take_free, &highest}) {
    if (!s->ok()) return s->prepare_rc();
  }
  // The number past the highest is looked up once the free numbers are used up, so that it also
  // passes free numbers above the highest record that the move has taken meanwhile.
  int64_t next_number = 0;
  int rc = SQLITE_OK;
  for (int64_t old_number : numbers) {
    int64_t number = 0;
    if (to_def.reclaim) {
      rc = lowest_free.number(&number);  // none free: number stays 0
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    }
    const bool from_free = number != 0;
    if (!from_free) {
      if (next_number == 0) {
        rc = highest.number(&next_number);
        if (rc != SQLITE_ROW) return rc;
        ++next_number;
      }
      number = next_number;
    }
    rc = copy.run({old_number, number});
    if (rc != SQLITE_DONE) return rc;
    if (sqlite3_changes(db) == 0) {
      *missing = old_number;
      return SQLITE_NOTFOUND;
    }
    if (from_free) {
      rc = take_free.run({number});
    } else {
      ++next_number;
    }
    if (rc != SQLITE_DONE) return rc;
    rc = erase.run({old_number});
    if (rc != SQLITE_DONE) return rc;
    rc = keep.run({old_number});
    if (rc != SQLITE_DONE) return rc;
  }
  return SQLITE_DONE;
}

}  // namespace

void move_records(KeyedFile& from, KeyedFile& to, const std::vector<int64_t>& record_numbers) {
  FileState* source = state_of(from);
  FileState* dest = state_of(to);
  if (source == nullptr || dest == nullptr) {
    fail(kRecordNotAvailable,
         "MOVE: " + (source == nullptr ? from : to).file_name() + " is not open");
    return;
  }
  if (source->bulk_depth > 0 || dest->bulk_depth > 0) {
    fail(kRecordNotAvailable, "MOVE: records cannot move during bulk work");
    return;
  }
  if (layout_text(from.definition()) != layout_text(to.definition())) {
    fail(kLayoutDiffers,
         "MOVE: " + to.file_name() + " has another layout than " + from.file_name());
    return;
  }
  const std::string dest_path = dest->path;
  if (dest_path == source->path) {
    fail(kInvalidFilename, "MOVE: " + dest_path + " cannot receive its own records");
    return;
  }
  // The destination's own connection would keep its write-ahead log in use: it closes for the
  // move and stays closed.
  close(to);
  sqlite3* db = source->store->handle();
  std::string problem;
  int code = 0;
  int64_t missing = 0;
  bool attached = false;
  if (!journal_mode(db, "main", "delete")) {
    code = kDiskError;
    problem = source->path + ": cannot leave the write-ahead log: " + detail::sqlite_message(db);
  } else {
    Statement attach(db, "ATTACH DATABASE ?1 AS dest");
    if (attach.ok()) attach.bind_text(1, dest_path);
    attached = attach.ok() && attach.step() == SQLITE_DONE;
    if (!attached) {
      code = kDiskError;
      problem = dest_path + ": cannot be attached: " + detail::sqlite_message(db);
    } else if (!journal_mode(db, "dest", "delete") ||
               sqlite3_exec(db, "PRAGMA dest.synchronous = FULL", nullptr, nullptr, nullptr) !=
                   SQLITE_OK) {
      code = kDiskError;
      problem = dest_path + ": cannot leave the write-ahead log: " + detail::sqlite_message(db);
    }
  }
  if (code == 0) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = move_all(db, to.definition(), record_numbers, &missing);
    if (rc == SQLITE_DONE) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      if (rc == SQLITE_NOTFOUND) {
        code = kRecordNotAvailable;
        problem = source->path + ": record " + std::to_string(missing) + " does not exist";
      } else if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
        code = kDuplicateKey;
        problem = dest_path + ": a unique key of " + to.file_name() + " already holds the value" +
                  " of a record to move";
      } else {
        code = detail::code_of_failure(rc);
        problem = source->path + ": " + detail::sqlite_message(db, rc);
      }
    }
  }
  if (attached) sqlite3_exec(db, "DETACH DATABASE dest", nullptr, nullptr, nullptr);
  // Back to the log; should that fail the file keeps its journal until it is next opened.
  journal_mode(db, "main", "wal");
  source->store->forget_cache();
  source->current = 0;
  if (code != 0) {
    fail(code, problem);
  } else {
    succeed();
  }
}

}  // namespace runtime
