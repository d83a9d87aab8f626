#pragma once

// A day's receipts as the journal window shows them, of one till's journal or of the shop's
// server (shop/): the same rows and the same figures, each computed by one function that both
// share.

#include "MoneyReport.h"
#include "RecordState.h"

#include <QList>
#include <QString>

// A receipt in a book of receipts: its till (0 in a till's own journal) and its number there.
struct ReceiptRef
{
    int till = 0;
    qint64 number = 0;

    bool operator==(const ReceiptRef &) const = default;
};

// A receipt as a day's view lists it.
struct DayRow
{
    int till = 0; // 0 in a till's own journal
    qint64 number = 0;
    QString time; // "HH:mm:ss", local, as printed
    QString operatorName;
    qint64 lineCount = 0;
    QString total; // as printed
    RecordState state = RecordState::Printed;
    bool voided = false;    // a void record points at it
    qint64 refundedFen = 0; // what refunds (not unprinted ones) gave back of it
    // A reprint of it came out: an unconfirmed receipt is then on paper all the same.
    bool reprinted = false;

    ReceiptRef ref() const { return {till, number}; }
    // The number as the view names the receipt: plain in a till's journal; with its till in
    // the shop's, the number six digits at least ("2-000123").
    QString numberText() const;

    bool operator==(const DayRow &) const = default;
};

// What corrects a receipt, as the CSV export's last column (更正) says it: "已作废" for a void
// one, "已退货 12.50" for one with refunds, empty for neither.
QString CorrectionMark(bool voided, qint64 refundedFen);

struct OperatorTotal
{
    QString operatorName;
    qint64 receipts{};
    qint64 totalFen{};

    bool operator==(const OperatorTotal &) const = default;
};

// A shift closed that day: the cash the journal expected in the drawer and the cash counted.
struct ShiftClose
{
    int till = 0; // 0 in a till's own journal
    QString time; // "HH:mm:ss"
    QString operatorName;
    qint64 expectedFen = 0;
    qint64 countedFen = 0;

    bool operator==(const ShiftClose &) const = default;
};

// The receipts of one day (by the day they were printed), each counted once.
struct DaySummary
{
    qint64 receipts{};
    qint64 totalFen{};
    qint64 reprints{};              // reprints made that day, of any day's receipts
    QList<OperatorTotal> operators; // in the order of each one's first receipt that day
    // The corrections made that day, of any day's receipts: voids (each its receipt's total)
    // and refunds.
    qint64 voids{};
    qint64 voidFen{};
    qint64 refunds{};
    qint64 refundFen{};
    QList<ShiftClose> shifts; // the shift closes of the day, in their order

    // What the day took: its sales less the day's voids and refunds.
    qint64 netFen() const { return totalFen - voidFen - refundFen; }
    bool operator==(const DaySummary &) const = default;
};

// A day's figures from its receipts grouped by operator (on one till, or on several), in the
// order the summary lists the operators: an operator's groups are summed under the first one.
// `reprints` are those made that day; `corrections` the voids and refunds made that day
// (SummarizeMoney's groups). The till's summary and the shop's both come from here.
DaySummary SummarizeDay(const QList<OperatorTotal> &groups, qint64 reprints,
                        const QList<MoneyGroup> &corrections = {},
                        const QList<ShiftClose> &shifts = {});

struct TillDaySummary
{
    int till = 0;
    DaySummary summary;

    bool operator==(const TillDaySummary &) const = default;
};

// A day's figures as a book of receipts gives them: the whole book's, and each till's where
// the book holds several (none for a till's own journal).
struct BookDaySummary
{
    QList<TillDaySummary> tills;
    DaySummary whole;

    bool operator==(const BookDaySummary &) const = default;
};
