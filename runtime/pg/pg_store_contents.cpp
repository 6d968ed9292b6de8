// The contents a keyed file keeps in PostgreSQL: one table of the file's schema,
//   contents(name text PRIMARY KEY, data bytea NOT NULL)
// made inside the transaction of the first content kept, so that a file that never kept one
// has no such table and reads as keeping none. The bytes are stored as they are, never
// compressed (a scanned receipt is compressed already), and travel in binary both ways.
// Contents are written only in bulk work, which holds the file's tables for writing: two
// programs never make the table, or keep the same content, at once.
#include "runtime/pg/pg_store.h"

namespace runtime::pg {

using store::Status;

Status PgStore::contents_table(bool* there) {
  Result r = conn_->query("SELECT to_regclass($1) IS NOT NULL",
                          Params().add_text(schema_ + ".contents"), Format::kText);
  if (!r.ok()) return failed(r);
  *there = r.bytes(0, 0) == "t";
  return Status::kOk;
}

Status PgStore::content(const std::string& name, std::string* bytes) {
  return reading([&] {
    bool there = false;
    if (const Status st = contents_table(&there); st != Status::kOk) return st;
    if (!there) return Status::kNotFound;
    Result r = conn_->query("SELECT data FROM " + schema_ + ".contents WHERE name = $1",
                            Params().add_text(name));
    if (!r.ok()) return failed(r);
    if (r.rows() == 0) return Status::kNotFound;
    bytes->assign(r.bytes(0, 0));
    return Status::kOk;
  });
}

Status PgStore::content_size(const std::string& name, int64_t* size) {
  return reading([&] {
    bool there = false;
    if (const Status st = contents_table(&there); st != Status::kOk) return st;
    if (!there) return Status::kNotFound;
    Result r = conn_->query(
        "SELECT octet_length(data)::bigint FROM " + schema_ + ".contents WHERE name = $1",
        Params().add_text(name));
    if (!r.ok()) return failed(r);
    if (r.rows() == 0) return Status::kNotFound;
    *size = r.number(0, 0);
    return Status::kOk;
  });
}

Status PgStore::contents(const std::function<void(const std::string&, int64_t)>& each) {
  bool handed = false;
  return reading(
      [&] {
        bool there = false;
        if (const Status st = contents_table(&there); st != Status::kOk) return st;
        if (!there) return Status::kOk;
        // The names compared as bytes, whatever the database's collation.
        Result r = conn_->query("SELECT name, octet_length(data)::bigint FROM " + schema_ +
                                    ".contents ORDER BY name COLLATE \"C\"",
                                Params());
        if (!r.ok()) return failed(r);
        for (int i = 0; i < r.rows(); ++i) {
          handed = true;
          each(std::string(r.bytes(i, 0)), r.number(i, 1));
        }
        return Status::kOk;
      },
      &handed);
}

Status PgStore::put_content(const std::string& name, std::string_view bytes) {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  if (!bulk_open_) return refuse(Status::kFailed, "a content is kept only in bulk work");
  return write([&] {
    bool there = false;
    if (const Status st = contents_table(&there); st != Status::kOk) return st;
    if (!there) {
      Result made = conn_->run("CREATE TABLE " + schema_ +
                               ".contents(name text PRIMARY KEY, data bytea NOT NULL);"
                               " ALTER TABLE " +
                               schema_ + ".contents ALTER COLUMN data SET STORAGE EXTERNAL");
      if (!made.ok()) return failed(made);
    }
    Result r = conn_->query("INSERT INTO " + schema_ + ".contents(name, data) VALUES($1, $2)",
                            Params().add_text(name).add_bytes(bytes.data(), bytes.size()));
    if (!r.ok()) {
      const Status st = failed(r);
      if (st == Status::kDuplicate) {
        return refuse(Status::kDuplicate, "a content named " + name + " is kept already");
      }
      return st;
    }
    return Status::kOk;
  });
}

Status PgStore::remove_content(const std::string& name) {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  if (!bulk_open_) return refuse(Status::kFailed, "a content is forgotten only in bulk work");
  return write([&] {
    bool there = false;
    if (const Status st = contents_table(&there); st != Status::kOk) return st;
    if (!there) return Status::kOk;
    Result r = conn_->query("DELETE FROM " + schema_ + ".contents WHERE name = $1",
                            Params().add_text(name));
    return r.ok() ? Status::kOk : failed(r);
  });
}

}  // namespace runtime::pg
