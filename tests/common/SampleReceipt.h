/*
 * Fills a new receipt input with fixed sample values on each call, so that a test can vary the
 * left margin or the quantity alone.
 */
#pragma once

// The receipt the tests print most: 星光咖啡馆, 24 July 2013, 张三, one goods line 咖啡 12.00 x 2.

#include "receipt/Receipt.h"

inline ReceiptInput CoffeeReceipt(const QString &leadingSpaces = QStringLiteral("2"),
                                  const QString &quantity = QStringLiteral("2.00"))
{
    ReceiptInput in;
    in.margins.leadingSpaces = leadingSpaces;
    in.margins.blankBefore = QStringLiteral("1");
    in.margins.blankAfter = QStringLiteral("2");
    in.merchantName = QStringLiteral(u"星光咖啡馆");
    in.date = QDate(2013, 7, 24);
    in.operatorName = QStringLiteral(u"张三");
    // The amount is fixed text, matching 12.00 x 2.00; another `quantity` changes neither it nor
    // the total below.
    in.lines[0]
        = {QStringLiteral(u"咖啡"), QStringLiteral("12.00"), quantity, QStringLiteral("24.00")};
    in.total = QStringLiteral("24.00");
    in.address = QStringLiteral(u"人民路1号");
    in.phone = QStringLiteral("0871-1234567");
    in.closing = QStringLiteral(u"谢谢惠顾，欢迎再来！");
    return in;
}
