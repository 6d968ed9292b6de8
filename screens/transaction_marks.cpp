// The marks of a transaction, read from the files beside the books when its row is drawn.
#include "screens/transaction_marks.h"

#include <cstdint>
#include <set>
#include <string>

#include "data/cleared.h"
#include "data/receipts.h"
#include "data/transaction_key.h"
#include "model/calendar.h"
#include "runtime/screen/screen.h"

namespace screens {
namespace {

class Mark : public model::Variable {
 public:
  explicit Mark(char (*of)()) : of_(of) {}
  bool is_text() const override { return true; }
  std::string text() const override { return std::string(1, of_()); }

 private:
  char (*of_)();
};

char receipt_of_row() { return data::has_receipts(data::transaction_key()) ? kReceiptMark : ' '; }

// The types of the transactions that any mark confirms: the types some statement was
// reconciled against. Read again after each key, and for other books.
const std::set<int64_t>& reconciled_types() {
  static std::set<int64_t> types;
  static int64_t read_at_key = -1;
  static std::string read_of;
  const std::string of = CLR::FILE.file_name();
  if (read_at_key == runtime::keys_read() && read_of == of) return types;
  read_at_key = runtime::keys_read();
  read_of = of;
  types.clear();
  const int code = runtime::errorcode();
  const std::string detail = runtime::last_error_detail();
  data::ClearedMarks marks;
  if (data::cleared_marks(model::first_day_number(), model::last_day_number(), &marks)) {
    for (const auto& [key, mark] : marks) types.insert(key.type);
  }
  runtime::set_error(code, detail);
  return types;
}

// "?" only on a transaction of a type that statements are reconciled against: a type no
// statement covers (cash) would carry it on every row, and the mark would say nothing.
char clearing_of_row() {
  const data::TransactionKey key = data::transaction_key();
  if (data::clearing_of(key, TRA::AMOUNT.scaled()) != data::Clearing::kUncleared) return ' ';
  return reconciled_types().count(key.type) != 0 ? kUnclearedMark : ' ';
}

}  // namespace

model::Variable& receipt_mark() {
  static Mark mark(&receipt_of_row);
  return mark;
}

model::Variable& uncleared_mark() {
  static Mark mark(&clearing_of_row);
  return mark;
}

}  // namespace screens
