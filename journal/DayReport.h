#pragma once

// A day's receipts as the journal window shows them, of one till's journal or of the shop's
// server (shop/): the same rows and the same figures, each computed by one function that both
// share.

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
    // A reprint of it came out: an unconfirmed receipt is then on paper all the same.
    bool reprinted = false;

    ReceiptRef ref() const { return {till, number}; }
    // The number as the view names the receipt: plain in a till's journal; with its till in
    // the shop's, the number six digits at least ("2-000123").
    QString numberText() const;

    bool operator==(const DayRow &) const = default;
};

struct OperatorTotal
{
    QString operatorName;
    qint64 receipts{};
    qint64 totalFen{};

    bool operator==(const OperatorTotal &) const = default;
};

// The receipts of one day (by the day they were printed), each counted once.
struct DaySummary
{
    qint64 receipts{};
    qint64 totalFen{};
    qint64 reprints{};              // reprints made that day, of any day's receipts
    QList<OperatorTotal> operators; // in the order of each one's first receipt that day

    bool operator==(const DaySummary &) const = default;
};

// A day's figures from its receipts grouped by operator (on one till, or on several), in the
// order the summary lists the operators: an operator's groups are summed under the first one.
// `reprints` are those made that day. The till's summary and the shop's both come from here.
DaySummary SummarizeDay(const QList<OperatorTotal> &groups, qint64 reprints);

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
