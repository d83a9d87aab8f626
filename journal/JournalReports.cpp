// A day's reports of the till's journal: the receipts a day's view lists, the day's summary and
// the CSV export of a range of days. The shop's server gives the same of every till
// (shop/ShopReports.h); both take their figures from DayReport.h.

#include "Journal.h"

#include "Csv.h"
#include "JournalAccess.h"
#include "JournalErrors.h"
#include "SqlSupport.h"

#include "base/Error.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace JournalAccess;

QList<DayRow> Journal::dayRows(QDate day) const
{
    return guardedRead([&](const QSqlDatabase &db) {
        QSqlQuery query = Select(db, uR"(SELECT number, time, operator, line_count, total, state,
            EXISTS (SELECT 1 FROM reprints AS p WHERE p.receipt = receipts.number
                AND p.state = 'printed')
            FROM receipts WHERE day = ? AND state <> 'unprinted' ORDER BY number)"_s,
                                 {dayText(day)});
        QList<DayRow> rows;
        while (NextRow(query)) {
            DayRow &row = rows.emplace_back();
            row.number = query.value(0).toLongLong();
            row.time = query.value(1).toString();
            row.operatorName = query.value(2).toString();
            row.lineCount = query.value(3).toLongLong();
            row.total = query.value(4).toString();
            row.state = stateOf(query.value(5));
            row.reprinted = query.value(6).toBool();
        }
        return rows;
    });
}

DaySummary Journal::summary(QDate day) const
{
    return guardedRead([&](const QSqlDatabase &db) {
        // Each operator's receipts, in the order of the first one's number.
        QSqlQuery query = Select(db, uR"(SELECT operator, COUNT(*), SUM(total_fen),
            MIN(number) AS first FROM receipts WHERE day = ? AND state <> 'unprinted'
            GROUP BY operator ORDER BY first)"_s,
                                 {dayText(day)});
        QList<OperatorTotal> groups;
        while (NextRow(query)) {
            groups.append({query.value(0).toString(), query.value(1).toLongLong(),
                           query.value(2).toLongLong()});
        }
        const qint64 reprints
            = SingleValue(db,
                          u"SELECT COUNT(*) FROM reprints WHERE day = ? AND state <> 'unprinted'"_s,
                          {dayText(day)})
                  .toLongLong();
        return SummarizeDay(groups, reprints);
    });
}

QByteArray Journal::exportCsv(QDate from, QDate to) const
{
    QByteArray csv = Csv::ByteOrderMark;
    Csv::AppendRow(csv, Csv::ReceiptHeadings());
    const QList<bool> textColumns = Csv::ReceiptTextColumns();
    bool any = false;
    guardedRead([&](const QSqlDatabase &db) {
        // The hash as a subquery through chain_by_record: as a join, SQLite would scan every
        // receipt and build an index of the chain for each export.
        QSqlQuery query = Select(db, uR"(SELECT r.number, r.day, r.time, r.queue, r.operator,
            r.merchant, g.product, g.unit_price, g.quantity, g.amount, r.total, r.state,
            (SELECT lower(hex(hash)) FROM chain WHERE kind = 'receipt' AND record = r.number
                AND event = 'record' ORDER BY seq LIMIT 1)
            FROM receipts AS r LEFT JOIN goods_lines AS g ON g.receipt = r.number
            WHERE r.day BETWEEN ? AND ? AND r.state <> 'unprinted'
            ORDER BY r.number, g.position)"_s,
                                 {dayText(from), dayText(to)});
        QStringList fields;
        while (NextRow(query)) {
            any = true;
            fields.clear();
            for (qsizetype i = 0; i < textColumns.size(); ++i)
                fields.append(query.value(i).toString());
            fields[Csv::StateColumn()] = Csv::StateText(fields[Csv::StateColumn()]);
            Csv::AppendRow(csv, fields, textColumns);
        }
    });
    if (!any)
        throw XpError(JournalErrors::NoReceiptsToExport(from, to));
    return csv;
}
