#pragma once

// The papers of the till's money besides the receipt: a refund slip (退货单), a void slip and
// the shift report (交班单, or the X report that closes nothing). Each in the receipt's
// conventions (text lines end in "\n", blank units " \r\n\n"; margins converted as the receipt
// converts them, XpError for a bad box), and no line longer than SlipWidth bytes besides the
// margin's spaces, so that they print whole on 58 mm paper.

#include "base/Margins.h"
#include "base/Payment.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

inline constexpr int SlipWidth = 32;

// What every slip starts with: whose, when and by whom.
struct SlipHead
{
    Margins margins;
    QString merchantName;
    QDateTime at;
    QString operatorName;
};

struct RefundSlipInput
{
    SlipHead head;
    qint64 receipt = 0; // the original's number
    struct Line
    {
        QString product;
        QString unitPrice; // as the receipt printed it
        QString quantity;  // given back, as the receipt writes quantities
        qint64 amountFen = 0;
    };
    QList<Line> lines;
    PaymentMethod method = PaymentMethod::Cash; // how the money went back
};

// The refund slip: its title, the original's number, the goods given back with negative
// quantities and amounts, the amount refunded in figures (negative) and in capitals, and how it
// was paid back.
QString ComposeRefundSlip(const RefundSlipInput &input);

struct VoidSlipInput
{
    SlipHead head;
    qint64 receipt = 0;
    qint64 totalFen = 0;
    QString reason;
};

// 作废 小票号 000123, the receipt's total, the reason, the time and the operator.
QString ComposeVoidSlip(const VoidSlipInput &input);

struct ShiftSlipInput
{
    SlipHead head;
    bool closes = true; // 交班单; false: the X report, which closes nothing
    qint64 receipts = 0;
    qint64 salesFen = 0;
    qint64 voids = 0;
    qint64 voidFen = 0;
    qint64 refunds = 0;
    qint64 refundFen = 0;
    qint64 copies = 0; // copies beyond the first of each sale
    qint64 reprints = 0;
    QList<std::pair<PaymentMethod, qint64>> methods; // the net taken each way
    qint64 floatFen = 0;
    qint64 expectedFen = 0;
    std::optional<qint64> countedFen; // with the difference, when counted
};

QString ComposeShiftSlip(const ShiftSlipInput &input);
