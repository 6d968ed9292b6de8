// Removing a keyed file from a PostgreSQL database: its schema and every table in it, only when
// the schema is a data file of this program (its meta table bears the program's mark); and
// renaming data files, several in one transaction.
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

Status PgStore::rename_files(const std::string& uri,
                             const std::vector<std::pair<std::string, std::string>>& names,
                             std::string* detail) {
  std::string why;
  std::unique_ptr<Connection> conn = Connection::connect(uri, &why);
  if (conn == nullptr) {
    *detail = why;
    return Status::kFailed;
  }
  auto fail = [&](const std::string& name, const Result& r) {
    *detail = name + " on " + conn->where() + ": cannot be renamed (" + r.message() + ")";
    const bool denied = r.sqlstate() == "42501";
    if (!conn->broken() && conn->in_transaction()) conn->rollback();
    return denied ? Status::kDenied : Status::kFailed;
  };
  Result r = conn->begin();
  if (!r.ok()) return fail(names.empty() ? "" : names.front().first, r);
  for (const auto& [from, to] : names) {
    // Both names held, as the making and the removing of a file hold them.
    Standing giving = Standing::kNone;
    Standing taking = Standing::kNone;
    if (!take_file_name(*conn, from, &giving, &r)) return fail(from, r);
    if (!take_file_name(*conn, to, &taking, &r)) return fail(to, r);
    if (giving != Standing::kOurs || taking != Standing::kNone) {
      conn->rollback();
      *detail = (giving != Standing::kOurs ? from : to) + " on " + conn->where() +
                (giving != Standing::kOurs ? ": is no data file of this program"
                                           : ": the name stands for something already") +
                "; nothing was renamed";
      return Status::kDamaged;
    }
    r = conn->run("ALTER SCHEMA " + conn->identifier(from) + " RENAME TO " + conn->identifier(to));
    if (!r.ok()) return fail(from, r);
  }
  r = conn->commit();
  if (!r.ok()) return fail(names.empty() ? "" : names.front().first, r);
  return Status::kOk;
}

}  // namespace runtime::pg
