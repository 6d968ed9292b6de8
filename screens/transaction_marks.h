// The marks the present style's table of transactions shows after the payee: whether the
// transaction in TRA's record buffer holds a receipt, and whether no bank or card statement has
// confirmed it. Each is a variable of one character that a display field of the table shows, read
// when the row is drawn.
#pragma once

#include "model/variable.h"

namespace screens {

// "■" when the transaction holds a receipt (data::has_receipts), else a blank.
model::Variable& receipt_mark();
// "?" when the books keep cleared marks, none confirms the transaction with its amount
// (data::clearing_of) and some mark confirms a transaction of its type, else a blank: books that
// were never reconciled show no mark, nor do the types no statement was reconciled against.
model::Variable& uncleared_mark();

// The characters of the marks, in the PC character set.
inline constexpr char kReceiptMark = '\xFE';
inline constexpr char kUnclearedMark = '?';

}  // namespace screens
