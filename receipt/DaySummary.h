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
    // The day's corrections and shift closes; none prints no line of them.
    qint64 voids = 0;
    qint64 voidFen = 0;
    qint64 refunds = 0;
    qint64 refundFen = 0;
    struct Shift
    {
        QString time; // "HH:mm:ss"
        QString operatorName;
        qint64 expectedFen = 0;
        qint64 countedFen = 0;
    };
    QList<Shift> shifts;
};

// The day summary receipt (日结单) in the receipt's conventions: text lines end in "\n", a blank
// unit is " \r\n\n"; the margins are converted as ComposeReceipt converts them
// (ReceiptLayout::ConvertMargins), with the same errors (XpError), before any text is made. The
// merchant name prints without the prefix, then the title with the day, the number of receipts, the
// total, one line per operator (name, receipts, total) and the total in capital numerals. A day
// with voids or refunds adds their lines and the net after the operators, and its capitals are
// those of the net; each shift closed that day adds a line (time, operator, cash expected and
// counted).
QString ComposeDaySummary(const DaySummaryInput &input);
