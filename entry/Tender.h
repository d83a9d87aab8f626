#pragma once

#include "base/Payment.h"

#include <QString>

// The rules of the 收款 box: what the customer handed over, and the change, to the fen.
namespace Tender {

// The total box as fen; throws XpError as the receipt's conversion of it does.
qint64 TotalFen(const QString &total);

// The payment of a sale of `totalFen` by `method` with `tendered` typed (empty: the exact
// total). Paid another way than cash, the tendered amount is the total and there is no
// change. Cash below the total is refused (XpError, TooLittleText), as is a typed amount that
// does not convert or is not above zero.
PaymentLines Settle(qint64 totalFen, PaymentMethod method, const QString &tendered);

QString TooLittleText(qint64 tenderedFen, qint64 totalFen);

} // namespace Tender
