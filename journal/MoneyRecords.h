#pragma once

// The till's money beside its receipts: how a sale was paid and how many copies came out, a
// void, a refund and a shift close. Each is a record of its own, appended and chained
// (JournalChain.h); nothing is edited to correct a mistake: a void or a refund points at the
// receipt it corrects.

#include "RecordState.h"

#include "base/Payment.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What the journal keeps with a receipt besides its text: how it was paid and how many copies
// of it came out (one job). Written with the receipt, in its transaction.
struct SaleFacts
{
    PaymentMethod method = PaymentMethod::Unknown;
    qint64 tenderedFen = 0; // what the customer handed over
    qint64 changeFen = 0;   // what was given back
    int copies = 1;

    bool operator==(const SaleFacts &) const = default;
};

// A receipt taken back whole: it stays in the journal, marked void, and its total leaves the
// day's net.
struct VoidRecord
{
    qint64 receipt = 0;
    QDateTime at;
    QString operatorName;
    QString reason;
};

// Part of a goods line given back: its place on the receipt (0 for the first line), the
// quantity as the receipt writes quantities ("2.00") and the money for it.
struct RefundLine
{
    qint64 line = 0;
    QString quantity;
    qint64 amountFen = 0;

    bool operator==(const RefundLine &) const = default;
};

// Goods of a receipt given back and paid back, printed as a refund slip (退货单). Recorded as
// sending before its slip goes and settled as a receipt is.
struct RefundRecord
{
    qint64 receipt = 0;
    QDateTime at;
    QString operatorName;
    PaymentMethod method = PaymentMethod::Cash; // how the money went back
    QList<RefundLine> lines;
    QString queue;
    QString printedText;
    RecordState state = RecordState::Printed;
    QString jobTitle;
    int jobId = 0;

    qint64 amountFen() const
    {
        qint64 sum = 0;
        for (const RefundLine &line : lines)
            sum += line.amountFen;
        return sum;
    }
};

// A goods line of a receipt as a refund may take it: what was sold and what earlier refunds
// (not unprinted ones) took back already, in hundredths of the quantity and in fen.
struct RefundableLine
{
    qint64 line = 0;
    QString product;
    QString unitPrice;
    qint64 unitFen = 0;
    qint64 soldHundredths = 0;
    qint64 soldFen = 0;
    qint64 refundedHundredths = 0;
    qint64 refundedFen = 0;

    qint64 leftHundredths() const { return soldHundredths - refundedHundredths; }
    qint64 leftFen() const { return soldFen - refundedFen; }

    // The money for `hundredths` of the quantity given back: all that is left of the line when
    // the rest of it comes back, else the unit price times the quantity to the fen, never more
    // than is left.
    qint64 refundFen(qint64 hundredths) const
    {
        if (hundredths >= leftHundredths())
            return leftFen();
        const qint64 fen = (unitFen * hundredths + 50) / 100;
        return fen < leftFen() ? fen : leftFen();
    }
};

// A shift closed: the float the drawer started with, the cash expected in it by the journal and
// the cash counted. The figures cover the records since the last shift close.
struct ShiftRecord
{
    QDateTime at;
    QString operatorName;
    qint64 floatFen = 0;
    qint64 expectedFen = 0;
    qint64 countedFen = 0;
};
