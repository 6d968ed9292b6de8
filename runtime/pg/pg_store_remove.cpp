// Removing a keyed file from a PostgreSQL database: its schema and every table in it, only when
// the schema is a data file of this program (its meta table bears the program's mark).
#include "runtime/pg/internal/pg_file_lock.h"
#include "runtime/pg/pg_store.h"

namespace runtime::pg {

using store::Status;

Status PgStore::remove_file(const std::string& uri, const std::string& file_name,
                            std::string* detail) {
  std::string why;
  std::unique_ptr<Connection> conn = Connection::connect(uri, &why);
  if (conn == nullptr) {
    *detail = why;
    return Status::kFailed;
  }
  const std::string where = file_name + " on " + conn->where();
  auto fail = [&](const Result& r) {
    *detail = where + ": cannot be removed (" + r.message() + ")";
    const bool denied = r.sqlstate() == "42501";
    if (!conn->broken() && conn->in_transaction()) conn->rollback();
    return denied ? Status::kDenied : Status::kFailed;
  };
  // The lock the making of a file takes too: never removed while another program makes it.
  Standing standing = Standing::kNone;
  Result r;
  if (!hold_file_name(*conn, file_name, &standing, &r)) return fail(r);
  if (standing == Standing::kNone) {
    conn->rollback();
    return Status::kOk;
  }
  if (standing == Standing::kOther) {
    conn->rollback();
    *detail = where + kLeftAsItIs;
    return Status::kDamaged;
  }
  r = conn->run("DROP SCHEMA " + conn->identifier(file_name) + " CASCADE");
  if (!r.ok()) return fail(r);
  r = conn->commit();
  if (!r.ok()) return fail(r);
  return Status::kOk;
}

}  // namespace runtime::pg
