#pragma once

#include "base/Margins.h"

#include <QDate>
#include <QList>
#include <QString>

// A day's figures as the day summary receipt prints them, with the window's margin boxes
// (texts unconverted, as for ReceiptInput).
struct DaySummaryInput
{
    Margins margins;
    QString merchantName;
    QDate day;
    qint64 receipts = 0;
    qint64 totalFen = 0;
    struct Operator
    {
        QString name;
        qint64 receipts = 0;
        qint64 totalFen = 0;
    };
    QList<Operator> operators; // in the order they are printed
};

// The day summary receipt (日结单) in the receipt's conventions: text lines end in "\n", a blank
// unit is " \r\n\n"; the margins are converted as ComposeReceipt converts them
// (ReceiptLayout::ConvertMargins), with the same errors (XpError), before any text is made. The
// merchant name prints without the prefix, then the title with the day, the number of receipts, the
// total, one line per operator (name, receipts, total) and the total in capital numerals.
QString ComposeDaySummary(const DaySummaryInput &input);
