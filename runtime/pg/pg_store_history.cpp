// The history of a keyed file in PostgreSQL: the table history of the file's schema, each entry
// inserted inside the transaction of the change it tells of (a write's own, or a step of bulk
// work), numbered from the 'history' row of counts (which stays locked until the transaction
// ends, so that two programs never take one number and the numbers follow the commits), the
// person the server's user of the session, and read newest first.
#include <cstdint>
#include <limits>

#include "runtime/pg/pg_store.h"

namespace runtime::pg {

using store::Status;

std::string pg_history_sql(const std::string& schema) {
  return "CREATE TABLE " + schema +
         ".history(seq bigint PRIMARY KEY, at bigint NOT NULL, person text NOT NULL,"
         " program text NOT NULL, action text NOT NULL, detail text NOT NULL,"
         " recno bigint NOT NULL, before bytea, after bytea, added text NOT NULL,"
         " removed text NOT NULL, digest bigint NOT NULL, undoes bigint NOT NULL);"
         " INSERT INTO " +
         schema + ".counts(name, n) VALUES('history', 1);";
}

Status PgStore::history_step(store::HistoryEntry* entry) {
  if (format_ < kPgHistoryFormat) {
    return refuse(Status::kFailed, "the file keeps no history yet (format " +
                                       std::to_string(format_) +
                                       "): it could not be brought up to date when it was opened");
  }
  // A new entry takes the next number and the session's user; one carried over from another
  // history keeps both, and the next number moves past it.
  const bool carried = entry->seq > 0;
  Result number =
      carried ? conn_->query("UPDATE " + schema_ +
                                 ".counts SET n = greatest(n, $1 + 1) WHERE name = 'history'"
                                 " RETURNING $1::bigint",
                             Params().add(entry->seq))
              : conn_->query("UPDATE " + schema_ +
                                 ".counts SET n = n + 1 WHERE name = 'history' RETURNING n - 1",
                             Params());
  if (!number.ok()) return failed(number);
  if (number.rows() != 1) {
    return refuse(Status::kDamaged, "the file is damaged (no 'history' count)");
  }
  const int64_t seq = number.number(0, 0);
  Params p;
  p.add(seq).add(entry->at);
  if (carried) p.add_text(entry->person);
  p.add_text(entry->program).add_text(entry->action).add_text(entry->detail).add(entry->recno);
  p.add_bytes(entry->before.data(), entry->before.size());
  p.add_bytes(entry->after.data(), entry->after.size());
  p.add_text(entry->added).add_text(entry->removed).add(entry->digest).add(entry->undoes);
  // No record's bytes travel as none at all and are kept as NULL.
  const std::string values =
      carried ? "$1, $2, $3, $4, $5, $6, $7, NULLIF($8, ''::bytea), NULLIF($9, ''::bytea), $10,"
                " $11, $12, $13"
              : "$1, $2, session_user, $3, $4, $5, $6, NULLIF($7, ''::bytea),"
                " NULLIF($8, ''::bytea), $9, $10, $11, $12";
  Result r = conn_->query("INSERT INTO " + schema_ +
                              ".history(seq, at, person, program, action, detail, recno, before,"
                              " after, added, removed, digest, undoes) VALUES(" +
                              values + ") ON CONFLICT DO NOTHING",
                          p);
  if (!r.ok()) return failed(r);
  if (r.affected() == 0) {
    return refuse(Status::kDuplicate,
                  "the history holds an entry numbered " + std::to_string(seq) + " already");
  }
  entry->seq = seq;
  return Status::kOk;
}

Status PgStore::kept_with_write(store::HistoryEntry* entry, int64_t recno) {
  if (entry == nullptr) return Status::kOk;
  // A copy: a write tried again (after a deadlock, a lost connection) numbers it afresh.
  store::HistoryEntry kept = *entry;
  kept.seq = 0;
  kept.recno = recno;
  const Status status = history_step(&kept);
  if (status == Status::kOk) {
    entry->seq = kept.seq;
    entry->recno = recno;
  }
  return status;
}

Status PgStore::add_history(store::HistoryEntry* entry) {
  store::HistoryEntry kept = *entry;
  const Status status = write([&] { return history_step(&kept); });
  if (status == Status::kOk) entry->seq = kept.seq;
  return status;
}

Status PgStore::history(int64_t below, int64_t from, int64_t to, const store::EachHistory& each) {
  bool handed = false;  // entries handed on are never handed again on a new connection
  return reading([&] { return history_once(below, from, to, each, &handed); }, &handed);
}

Status PgStore::history_once(int64_t below, int64_t from, int64_t to,
                             const store::EachHistory& each, bool* handed) {
  if (format_ < kPgHistoryFormat) {
    // Read as it is, the file may have been brought up to date by another program since.
    Result there = conn_->query("SELECT to_regclass($1) IS NOT NULL",
                                Params().add_text(schema_ + ".history"), Format::kText);
    if (!there.ok()) return failed(there);
    if (there.bytes(0, 0) != "t") return Status::kOk;
  }
  // Streamed, a row at a time, so that a long history is never held whole; once `each` has
  // answered false the rest of the rows pass by unread.
  bool going = true;
  Result r = conn_->stream(
      "SELECT seq, at, person, program, action, detail, recno, before, after, added, removed,"
      " digest, undoes FROM " +
          schema_ + ".history WHERE seq < $1 AND at BETWEEN $2 AND $3 ORDER BY seq DESC",
      Params().add(below > 0 ? below : std::numeric_limits<int64_t>::max()).add(from).add(to),
      [&](const Result& row) {
        if (!going) return;
        *handed = true;
        store::HistoryEntry e;
        e.seq = row.number(0, 0);
        e.at = row.number(0, 1);
        e.person = std::string(row.bytes(0, 2));
        e.program = std::string(row.bytes(0, 3));
        e.action = std::string(row.bytes(0, 4));
        e.detail = std::string(row.bytes(0, 5));
        e.recno = row.number(0, 6);
        if (!row.is_null(0, 7)) e.before = std::string(row.bytes(0, 7));
        if (!row.is_null(0, 8)) e.after = std::string(row.bytes(0, 8));
        e.added = std::string(row.bytes(0, 9));
        e.removed = std::string(row.bytes(0, 10));
        e.digest = row.number(0, 11);
        e.undoes = row.number(0, 12);
        going = each(e);
      });
  return r.ok() ? Status::kOk : failed(r);
}

}  // namespace runtime::pg
