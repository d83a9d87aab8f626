#pragma once

// Reads of the shop server's records of every till (ShopDatabase.h), as the journal window
// shows a till's own: a day's receipts, a day's summary, the CSV export. Each is one query over
// the day's index; every failure throws XpError with ShopErrors::Unreachable, an export of days
// without receipts JournalErrors::NoReceiptsToExport.

#include "journal/Journal.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class QSqlQueryModel;
class ShopDatabase;

// A receipt on the shop server: its till and its number there.
struct ShopReceiptKey
{
    int till = 0;
    qint64 number = 0;

    bool operator==(const ShopReceiptKey &) const = default;
};

// The columns LoadShopDay fills: Journal::DayColumn's, the first holding the till and the number
// as one text ("2-000123": the number with at least six digits), then the key's two figures, for
// the view to hide.
enum ShopDayColumn {
    ShopTillColumn = Journal::StateColumn + 1,
    ShopNumberColumn,
};

// Fills `model` with the day's receipts of every till but unprinted ones, by till then number,
// every row fetched. The model holds a query on the database's connection: clear it before the
// ShopDatabase goes.
void LoadShopDay(const ShopDatabase &database, QSqlQueryModel &model, QDate day);
// The receipt in row `row` of a model LoadShopDay filled.
ShopReceiptKey ShopReceiptAt(const QSqlQueryModel &model, int row);
// The text the receipt printed; nullopt when the server has no such receipt.
std::optional<QString> ShopPrintedText(const ShopDatabase &database, const ShopReceiptKey &key);

struct TillDaySummary
{
    int till = 0;
    DaySummary summary;

    bool operator==(const TillDaySummary &) const = default;
};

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
