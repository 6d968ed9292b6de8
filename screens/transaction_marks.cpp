// The marks of a transaction, read from the files beside the books when its row is drawn.
#include "screens/transaction_marks.h"

#include "data/cleared.h"
#include "data/receipts.h"
#include "data/transaction_key.h"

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

char clearing_of_row() {
  return data::clearing_of(data::transaction_key(), TRA::AMOUNT.scaled()) ==
                 data::Clearing::kUncleared
             ? kUnclearedMark
             : ' ';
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
