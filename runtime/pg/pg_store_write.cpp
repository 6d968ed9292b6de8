// Writing a keyed file in PostgreSQL: each write whole inside a transaction of the server (its
// own, or a savepoint of the caller's), new record numbers taken there, changes and deletes
// that touch a record only while it holds the bytes that were read, the settings and the
// transactions of bulk work.
#include "runtime/pg/pg_store.h"
#include "runtime/record/packed.h"

namespace runtime::pg {

using store::Status;

namespace {

// How many times a write of its own is tried when the server broke a deadlock by ending it.
constexpr int kDeadlockTries = 3;

bool deadlock(const std::string& state) { return state == "40P01" || state == "40001"; }

}  // namespace

Status PgStore::failed(const Result& result) {
  message_ = result.message();
  last_state_ = result.sqlstate();
  if (conn_->broken()) return Status::kLost;
  const std::string& s = last_state_;
  if (s == "23505") return Status::kDuplicate;
  if (s == "55P03") {
    message_ = where() + ": the books are in use by another program, which held the file for" +
               " longer than " + store::lock_wait_words(options_.lock_wait_ms) + " (" +
               result.message() + ")";
    return Status::kBusy;
  }
  if (deadlock(s)) return Status::kBusy;
  if (s == "25006" || s == "42501") return Status::kDenied;
  if (s.starts_with("08") || s.starts_with("57P")) return Status::kLost;
  if (s.starts_with("XX") || s.starts_with("42")) return Status::kDamaged;
  return Status::kFailed;
}

Status PgStore::refuse(Status status, std::string why) {
  message_ = where() + ": " + std::move(why);
  last_state_.clear();
  return status;
}

Status PgStore::run_step(bool own, const std::function<Status()>& body) {
  Result r = conn_->run(own ? "BEGIN" : "SAVEPOINT step");
  if (!r.ok()) return failed(r);
  Status st = body();
  if (st == Status::kOk) {
    commit_asked_ = own;
    r = conn_->run(own ? "COMMIT" : "RELEASE SAVEPOINT step");
    if (r.ok()) return Status::kOk;
    st = failed(r);
    if (own && st == Status::kLost) {
      message_ +=
          " (whether the write reached the server before the connection was lost is not"
          " known)";
    }
  }
  // Undo what the write did; keep the words of why it failed.
  if (conn_->broken()) return st;
  if (own) {
    if (conn_->in_transaction()) conn_->rollback();
  } else if (!conn_->run("ROLLBACK TO SAVEPOINT step").ok() ||
             !conn_->run("RELEASE SAVEPOINT step").ok()) {
    conn_->rollback();  // the caller's transaction cannot go on
  }
  return st;
}

Status PgStore::write(const std::function<Status()>& body) {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  end_read();  // a write ends a moment of reading
  // A step of bulk work whose transaction went with the connection is no write of its own.
  if (bulk_open_ && !conn_->in_transaction()) {
    return refuse(Status::kLost, "the connection was lost in the middle of bulk work");
  }
  const bool own = !conn_->in_transaction();
  if (!own && conn_->transaction_failed()) {
    return refuse(Status::kFailed, "the transaction failed before this write");
  }
  if (own && conn_->broken()) {
    message_ = where() + ": the connection was lost";
    if (!reconnect()) return Status::kLost;
  }
  for (int tries = 1;; ++tries) {
    commit_asked_ = false;
    const Status st = run_step(own, body);
    if (own && st == Status::kBusy && deadlock(last_state_) && tries < kDeadlockTries) continue;
    // Lost before its commit was asked for, the write made nothing: it is made again on a new
    // connection when the handler says so.
    if (own && st == Status::kLost && !commit_asked_ && reconnect()) continue;
    return st;
  }
}

void PgStore::add_columns(Params& p, const uint8_t* record) const {
  for (const KeyComponent& c : columns_) p.add(unpack_decimal(record + c.offset, c.digits));
}

Status PgStore::count_by(int64_t change) {
  Result r = conn_->query("UPDATE " + schema_ + ".counts SET n = n + $1 WHERE name = $2",
                          Params().add(change).add_text("records"));
  if (!r.ok()) return failed(r);
  if (r.affected() != 1)
    return refuse(Status::kDamaged, "the file is damaged (no 'records' count)");
  return Status::kOk;
}

Status PgStore::new_number(int64_t* recno) {
  if (def_.reclaim) {
    // The lowest free number that no other write holds at this moment.
    Result free = conn_->query(
        "DELETE FROM " + schema_ + ".free_numbers WHERE recno = (SELECT recno FROM " + schema_ +
            ".free_numbers ORDER BY recno LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING recno",
        Params());
    if (!free.ok()) return failed(free);
    if (free.rows() == 1) {
      *recno = free.number(0, 0);
      return Status::kOk;
    }
  }
  Result next = conn_->query("UPDATE " + schema_ +
                                 ".counts SET n = n + 1 WHERE name = $1"
                                 " RETURNING n - 1",
                             Params().add_text("next"));
  if (!next.ok()) return failed(next);
  if (next.rows() != 1) return refuse(Status::kDamaged, "the file is damaged (no 'next' count)");
  *recno = next.number(0, 0);
  return Status::kOk;
}

// Each write keeps the entry it was given in the history, as one more statement of its
// transaction: should that fail, the write is rolled back with it.
Status PgStore::insert(const uint8_t* record, int64_t* recno) {
  store::HistoryEntry* entry = take_next_entry();
  if (bulk_loading() && entry == nullptr) return bulk_insert(record, recno);
  int64_t number = 0;
  const Status st = write([&] {
    Status counted = count_by(1);
    if (counted != Status::kOk) return counted;
    Status taken = new_number(&number);
    if (taken != Status::kOk) return taken;
    Params p;
    p.add(number).add_bytes(record, static_cast<size_t>(def_.record_length));
    add_columns(p, record);
    Result r = conn_->query(insert_sql_, p);
    if (!r.ok()) return failed(r);
    if (r.affected() == 0) {
      return refuse(Status::kDuplicate,
                    "a unique key of " + file_name_ + " already holds this value");
    }
    return kept_with_write(entry, number);
  });
  if (st == Status::kOk) *recno = number;
  return st;
}

Status PgStore::gone_or_changed(int64_t recno) {
  Result r =
      conn_->query("SELECT 1 FROM " + schema_ + ".records WHERE recno = $1", Params().add(recno));
  if (!r.ok()) return failed(r);
  const std::string name = "record " + std::to_string(recno);
  if (r.rows() == 0)
    return refuse(Status::kGone, name + " is no longer there (deleted by another user)");
  return refuse(Status::kChanged, name + " was changed by another user since it was read");
}

Status PgStore::update(int64_t recno, const uint8_t* was, const uint8_t* record) {
  store::HistoryEntry* entry = take_next_entry();
  bulk_wrote(record);
  return write([&] {
    const auto length = static_cast<size_t>(def_.record_length);
    Params p;
    p.add(recno).add_bytes(record, length);
    add_columns(p, record);
    p.add_bytes(was, length);
    Result r = conn_->query(update_sql_, p);
    if (!r.ok()) {
      const Status st = failed(r);
      if (st == Status::kDuplicate) {
        return refuse(st, "a unique key of " + file_name_ + " already holds this value");
      }
      return st;
    }
    return r.affected() == 1 ? kept_with_write(entry, recno) : gone_or_changed(recno);
  });
}

Status PgStore::remove(int64_t recno, const uint8_t* was) {
  store::HistoryEntry* entry = take_next_entry();
  bulk_wrote(nullptr);
  return write([&] {
    Status counted = count_by(-1);
    if (counted != Status::kOk) return counted;
    Result r =
        conn_->query("DELETE FROM " + schema_ + ".records WHERE recno = $1 AND data = $2",
                     Params().add(recno).add_bytes(was, static_cast<size_t>(def_.record_length)));
    if (!r.ok()) return failed(r);
    if (r.affected() != 1) return gone_or_changed(recno);
    if (def_.reclaim) {
      r = conn_->query("INSERT INTO " + schema_ +
                           ".free_numbers(recno) VALUES($1)"
                           " ON CONFLICT DO NOTHING",
                       Params().add(recno));
      if (!r.ok()) return failed(r);
    }
    return kept_with_write(entry, recno);
  });
}

// ---- Settings ----
// One row of meta per setting, its name prefixed "setting:" so that it never meets the rows of
// the file's own (record_length, layout, ...), as in the SQLite store.

namespace {
std::string setting_row(const std::string& name) { return "setting:" + name; }
}  // namespace

Status PgStore::setting(const std::string& name, std::optional<std::string>* value) {
  return reading([&] { return setting_once(name, value); });
}

Status PgStore::setting_once(const std::string& name, std::optional<std::string>* value) {
  Result r = conn_->query("SELECT value FROM " + schema_ + ".meta WHERE name = $1",
                          Params().add_text(setting_row(name)));
  if (!r.ok()) return failed(r);
  if (r.rows() == 0) {
    value->reset();
  } else {
    *value = std::string(r.bytes(0, 0));
  }
  return Status::kOk;
}

Status PgStore::put_setting(const std::string& name, const std::string& value) {
  return write([&] {
    Result r = conn_->query("INSERT INTO " + schema_ +
                                ".meta(name, value) VALUES($1, $2)"
                                " ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value",
                            Params().add_text(setting_row(name)).add_text(value));
    return r.ok() ? Status::kOk : failed(r);
  });
}

Status PgStore::remove_setting(const std::string& name) {
  return write([&] {
    Result r = conn_->query("DELETE FROM " + schema_ + ".meta WHERE name = $1",
                            Params().add_text(setting_row(name)));
    return r.ok() ? Status::kOk : failed(r);
  });
}

// ---- Transactions ----

Status PgStore::begin() {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  end_read();
  if (conn_->in_transaction()) return refuse(Status::kFailed, "a transaction is open already");
  if (conn_->broken()) {
    message_ = where() + ": the connection was lost";
    if (!reconnect()) return Status::kLost;
  }
  for (;;) {
    Result r = conn_->begin();
    // Bulk work holds the whole file for writing, as on SQLite: it waits (up to the lock wait)
    // for the writes other programs have under way and keeps theirs out until it ends, so that
    // what it read stays true while it works; readers go on. The counts come first, as every add
    // and delete changes them first: no program holds a table here while it waits for another.
    if (r.ok()) {
      r = conn_->run("LOCK TABLE " + schema_ + ".counts, " + schema_ + ".records, " + schema_ +
                     ".free_numbers, " + schema_ + ".meta IN EXCLUSIVE MODE");
    }
    if (r.ok()) {
      bulk_open_ = true;
      return Status::kOk;
    }
    const Status st = failed(r);
    // Nothing is begun yet: on a connection lost meanwhile it is begun again on a new one, when
    // the handler says so, as a write of its own would be.
    if (st == Status::kLost && conn_->broken() && reconnect()) continue;
    if (!conn_->broken() && conn_->in_transaction()) conn_->rollback();
    return st;
  }
}

Status PgStore::commit() {
  const bool bulk = bulk_open_;
  bulk_open_ = false;
  if (!conn_->in_transaction()) {
    return bulk ? refuse(Status::kLost, "the connection was lost in the middle of bulk work")
                : refuse(Status::kFailed, "no transaction to commit");
  }
  if (conn_->transaction_failed()) {
    conn_->rollback();
    return refuse(Status::kFailed, "the transaction failed and was rolled back");
  }
  Result r = conn_->commit();
  if (r.ok()) return Status::kOk;
  const Status st = failed(r);
  if (!conn_->broken() && conn_->in_transaction()) conn_->rollback();
  return st;
}

Status PgStore::rollback() {
  bulk_open_ = false;
  bulk_drop();
  if (!conn_->in_transaction()) return Status::kOk;
  Result r = conn_->rollback();
  return r.ok() ? Status::kOk : failed(r);
}

bool PgStore::in_transaction() const { return !conn_->broken() && conn_->in_transaction(); }

}  // namespace runtime::pg
