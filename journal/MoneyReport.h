#pragma once

// The money of a day or a shift, of one till's journal or of the shop's server: the sales, the
// voids and refunds that correct them, and what went through each way of paying. Both books
// group their records the same way (MoneyGroup) and take their figures from SummarizeMoney.

#include "base/Payment.h"

#include <QList>

enum class MoneyKind { Sale, Void, Refund };

// Records of one kind paid one way: a sale's total, a voided receipt's total, a refund's amount.
// `copies` counts the paper that came out of the sales (one per copy).
struct MoneyGroup
{
    MoneyKind kind = MoneyKind::Sale;
    PaymentMethod method = PaymentMethod::Unknown;
    qint64 count = 0;
    qint64 fen = 0;
    qint64 copies = 0;

    bool operator==(const MoneyGroup &) const = default;
};

// The net taken one way: sales less voids and refunds.
struct MethodTotal
{
    PaymentMethod method = PaymentMethod::Unknown;
    qint64 fen = 0;

    bool operator==(const MethodTotal &) const = default;
};

struct MoneyTotals
{
    qint64 sales = 0;
    qint64 salesFen = 0;
    qint64 copies = 0; // receipts printed for the sales, copies included
    qint64 voids = 0;
    qint64 voidFen = 0;
    qint64 refunds = 0;
    qint64 refundFen = 0;
    QList<MethodTotal> methods; // in PaymentMethod's order, those with records only
    qint64 drawerInFen = 0;     // cash taken (sales paid at the drawer less their voids)
    qint64 drawerOutFen = 0;    // cash paid back by refunds

    qint64 netFen() const { return salesFen - voidFen - refundFen; }
    bool operator==(const MoneyTotals &) const = default;
};

MoneyTotals SummarizeMoney(const QList<MoneyGroup> &groups);

// What a shift close compares: the records since the last close, and the cash the drawer
// should hold (the float plus the cash taken less the cash paid back).
struct ShiftFigures
{
    qint64 sinceShift = 0;   // the last shift close's id; 0 before the first
    qint64 lastFloatFen = 0; // the float the last shift close counted with
    MoneyTotals money;
    qint64 reprints = 0;
    qint64 floatFen = 0;

    qint64 expectedFen() const { return floatFen + money.drawerInFen - money.drawerOutFen; }
    bool operator==(const ShiftFigures &) const = default;
};
