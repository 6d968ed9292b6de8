// The lock of a file's name on the server, and what stands under the name, for the making and
// the removing of a file.
#include "runtime/pg/internal/pg_file_lock.h"

#include <utility>

#include "runtime/pg/pg_store.h"

namespace runtime::pg {

int holds_our_file(Connection& conn, const std::string& schema, Result* failure) {
  Result table = conn.query("SELECT to_regclass($1) IS NOT NULL",
                            Params().add_text(schema + ".meta"), Format::kText);
  if (!table.ok()) {
    *failure = std::move(table);
    return -1;
  }
  if (table.bytes(0, 0) != "t") return 0;
  Result mark = conn.query("SELECT value FROM " + schema + ".meta WHERE name = $1",
                           Params().add_text("application"), Format::kText);
  if (!mark.ok()) {
    *failure = std::move(mark);
    return -1;
  }
  return mark.rows() == 1 && mark.bytes(0, 0) == kApplicationMark ? 1 : 0;
}

bool hold_file_name(Connection& conn, const std::string& file_name, Standing* standing,
                    Result* failure) {
  Result r = conn.begin();
  if (!r.ok()) {
    *failure = std::move(r);
    return false;
  }
  return take_file_name(conn, file_name, standing, failure);
}

bool take_file_name(Connection& conn, const std::string& file_name, Standing* standing,
                    Result* failure) {
  // The lock is the database's advisory lock on the hash of this program's words for the name,
  // let go when the transaction ends.
  Result r = conn.query("SELECT pg_advisory_xact_lock(hashtext($1))",
                        Params().add_text("expense keyed file " + file_name), Format::kText);
  if (r.ok()) {
    r = conn.query("SELECT count(*) FROM pg_namespace WHERE nspname = $1",
                   Params().add_text(file_name), Format::kText);
  }
  if (!r.ok()) {
    *failure = std::move(r);
    return false;
  }
  if (r.bytes(0, 0) == "0") {
    *standing = Standing::kNone;
    return true;
  }
  const int ours = holds_our_file(conn, conn.identifier(file_name), failure);
  if (ours < 0) return false;
  *standing = ours == 1 ? Standing::kOurs : Standing::kOther;
  return true;
}

}  // namespace runtime::pg
