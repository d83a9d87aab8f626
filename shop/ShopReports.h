#pragma once

// Reads of the shop server's records of every till (ShopDatabase.h), as the journal window shows
// a till's own: a day's receipts, a day's summary, the CSV export. Each is one query over the
// day's index; every failure throws XpError with ShopErrors::Unreachable, an export of days
// without receipts JournalErrors::NoReceiptsToExport.

#include "journal/DayReport.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class ShopDatabase;

// The day's receipts of every till but unprinted ones, by till then number.
QList<DayRow> ShopDayRows(const ShopDatabase &database, QDate day);
// The text the receipt printed; nullopt when the server has no such receipt.
std::optional<QString> ShopPrintedText(const ShopDatabase &database, const ReceiptRef &ref);

// Whether a void record of its till points at the receipt.
bool ShopReceiptVoided(const ShopDatabase &database, const ReceiptRef &ref);

struct ShopDaySummary
{
    QList<TillDaySummary> tills; // by till; a till with neither receipt nor reprint left out
    // Every till's together; an operator's figures summed over the tills, in the order of each
    // one's first receipt in the shop (by time, then till).
    DaySummary shop;

    bool operator==(const ShopDaySummary &) const = default;
};

ShopDaySummary ShopSummaryOf(const ShopDatabase &database, QDate day);

// Journal::exportCsv's file for every till, by till then number, with the till (收银台) as the
// first column.
QByteArray ExportShopCsv(const ShopDatabase &database, QDate from, QDate to);
