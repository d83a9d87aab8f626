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

// The day is the receipt's own, while its marks count corrections made on any day. A receipt of
// Monday refunded on Tuesday shows the refund in Monday's list, whereas summary counts that refund
// on Tuesday.
QList<DayRow> Journal::dayRows(QDate day) const
{
    return guardedRead([&](const QSqlDatabase &db) {
        // The marks are subqueries because joins would repeat a receipt for each of its refunds
        // and reprints. COALESCE gives 0 where there is no refund, and a reprint marks the receipt
        // only once it is 'printed'.
        QSqlQuery query = Select(db, uR"(SELECT number, time, operator, line_count, total, state,
            EXISTS (SELECT 1 FROM money WHERE receipt = number AND kind = 'void'),
            (SELECT COALESCE(SUM(amount_fen), 0) FROM money WHERE receipt = number
                AND kind = 'refund' AND state <> 'unprinted'),
            EXISTS (SELECT 1 FROM reprints AS p WHERE p.receipt = number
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
            row.voided = query.value(6).toBool();
            row.refundedFen = query.value(7).toLongLong();
            row.reprinted = query.value(8).toBool();
        }
        return rows;
    });
}

// Gathers the day's figures in separate queries and leaves the totals to SummarizeDay. Receipts
// that did not print are left out throughout.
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
        // Counted by the day of the reprint, whatever day its receipt is from.
        const qint64 reprints
            = SingleValue(db,
                          u"SELECT COUNT(*) FROM reprints WHERE day = ? AND state <> 'unprinted'"_s,
                          {dayText(day)})
                  .toLongLong();
        // The day's voids (each its receipt's total) and refunds, of any day's receipts.
        QSqlQuery corrections = Select(db, uR"(SELECT kind, COUNT(*), SUM(amount_fen) FROM money
            WHERE day = ? AND kind IN ('void', 'refund') AND state <> 'unprinted'
            GROUP BY kind)"_s,
                                       {dayText(day)});
        // Grouped by kind alone, so there are at most two groups and the payment method stays
        // Unknown. Voids have an empty state and so pass the query's test for 'unprinted'.
        QList<MoneyGroup> money;
        while (NextRow(corrections)) {
            money.append(
                {corrections.value(0).toString() == u"void"_s ? MoneyKind::Void : MoneyKind::Refund,
                 PaymentMethod::Unknown, corrections.value(1).toLongLong(),
                 corrections.value(2).toLongLong(), 0});
        }
        // For a shift close amount_fen holds the expected cash, read here beside the counted cash.
        QSqlQuery closes = Select(db, uR"(SELECT time, operator, amount_fen, counted_fen FROM money
            WHERE day = ? AND kind = 'shift' ORDER BY id)"_s,
                                  {dayText(day)});
        QList<ShiftClose> shifts;
        while (NextRow(closes)) {
            shifts.append({0, closes.value(0).toString(), closes.value(1).toString(),
                           closes.value(2).toLongLong(), closes.value(3).toLongLong()});
        }
        return SummarizeDay(groups, reprints, money, shifts);
    });
}

// Writes one row for each goods line, with the receipt's own columns repeated: a receipt of three
// lines shows its total three times, so that column must not simply be added up. The left join
// gives a receipt without goods lines one row with those fields empty.
QByteArray Journal::exportCsv(QDate from, QDate to) const
{
    // The mark must be the very first bytes, ahead of the headings, for a spreadsheet program to
    // recognise the encoding.
    QByteArray csv = Csv::ByteOrderMark;
    Csv::AppendRow(csv, Csv::ReceiptHeadings());
    const QList<bool> textColumns = Csv::ReceiptTextColumns();
    // The headings are already in the text, so its length cannot tell whether a receipt was found.
    bool any = false;
    // Days are stored as "yyyy-MM-dd", whose text order is the order of the dates, so BETWEEN
    // works on them as they are and includes both ends.
    guardedRead([&](const QSqlDatabase &db) {
        // The hash as a subquery through chain_by_record: as a join, SQLite would scan every
        // receipt and build an index of the chain for each export.
        QSqlQuery query = Select(db, uR"(SELECT r.number, r.day, r.time, r.queue, r.operator,
            r.merchant, g.product, g.unit_price, g.quantity, g.amount, r.total, r.state,
            (SELECT lower(hex(hash)) FROM chain WHERE kind = 'receipt' AND record = r.number
                AND event = 'record' ORDER BY seq LIMIT 1),
            EXISTS (SELECT 1 FROM money WHERE receipt = r.number AND kind = 'void'),
            (SELECT COALESCE(SUM(amount_fen), 0) FROM money WHERE receipt = r.number
                AND kind = 'refund' AND state <> 'unprinted')
            FROM receipts AS r LEFT JOIN goods_lines AS g ON g.receipt = r.number
            WHERE r.day BETWEEN ? AND ? AND r.state <> 'unprinted'
            ORDER BY r.number, g.position)"_s,
                                 {dayText(from), dayText(to)});
        QStringList fields;
        while (NextRow(query)) {
            any = true;
            fields.clear();
            // The last CSV column is made of the last two query columns, the void flag and the
            // refunded sum; those before it are copied one to one. A new column therefore goes
            // before these two in the query, and at the same place in the headings and the text
            // columns.
            const qsizetype corrections = textColumns.size() - 1;
            for (qsizetype i = 0; i < corrections; ++i)
                fields.append(query.value(i).toString());
            fields.append(CorrectionMark(query.value(corrections).toBool(),
                                         query.value(corrections + 1).toLongLong()));
            // The row holds the stored state word up to here; it is replaced in place by the
            // wording of the export.
            fields[Csv::StateColumn()] = Csv::StateText(fields[Csv::StateColumn()]);
            Csv::AppendRow(csv, fields, textColumns);
        }
    });
    // A range whose start is after its end matches nothing and so ends here too.
    if (!any)
        throw XpError(JournalErrors::NoReceiptsToExport(from, to));
    return csv;
}
