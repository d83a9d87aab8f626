/*
 * Reads what the tills have sent to the shop's server and shapes it for a day's list, one
 * receipt's text, a day's summary and a CSV file. Each read runs as a callback inside one guard,
 * which limits the wait for an answer and turns a failed statement into the user's text. The
 * lists, totals and export leave out unprinted records in their SQL; the lookup of a single
 * receipt's text does not. For the summary the server groups by till and operator, and the code
 * here then arranges those groups once per till and once for the shop.
 */
#include "ShopReports.h"

#include "journal/Csv.h"
#include "journal/JournalErrors.h"
#include "ShopDatabase.h"
#include "journal/SqlSupport.h"

#include <QMap>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Runs a read of the server; a failure of it is the user's "cannot be reached".
template<typename Read>
auto guardedRead(const ShopDatabase &database, Read &&read)
{
    // Held in a local outside the try, so the limit spans the callback's whole work, fetching rows
    // as well as running the statement, and still stands while failure() words the error.
    const auto deadline = database.awaitAnswer();
    try {
        return read(database.connection());
    } catch (const SqlFailure &failure) {
        throw database.failure(failure);
    }
}

// An operator's receipts of the day on one till, and where the first of them stands in the
// shop: by time, then till, then number.
struct TillOperatorDay
{
    int till = 0;
    OperatorTotal total;
    QString firstTime;
    qint64 firstNumber = 0;

    // A tuple of references into this row, for comparing on the spot and not for keeping. With
    // equal times, till 1 comes before till 2.
    auto firstKey() const { return std::tie(firstTime, till, firstNumber); }
};

// Each till's operators in the order of their first receipt's number, by till.
QList<TillOperatorDay> operatorDays(const QSqlDatabase &db, QDate day)
{
    // An operator who worked on two tills comes back as two rows, one for each till.
    QSqlQuery query = Select(db, uR"(SELECT till, "operator", count(*), sum(total_fen),
        min(number) AS first, min("time")
        FROM receipts WHERE day = ? AND state <> 'unprinted'
        GROUP BY till, "operator" ORDER BY till, first)"_s,
                             {day});
    QList<TillOperatorDay> days;
    while (NextRow(query)) {
        // Column 5, the time, is read before column 4, the number, because the braces fill the
        // struct in its declared order.
        days.append(
            {query.value(0).toInt(),
             {query.value(1).toString(), query.value(2).toLongLong(), query.value(3).toLongLong()},
             query.value(5).toString(),
             query.value(4).toLongLong()});
    }
    return days;
}

} // namespace

QList<DayRow> ShopDayRows(const ShopDatabase &database, QDate day)
{
    return guardedRead(database, [&](const QSqlDatabase &db) {
        QSqlQuery query = Select(db, uR"(SELECT till, number, "time", "operator", line_count,
            total, state FROM receipts WHERE day = ? AND state <> 'unprinted'
            ORDER BY till, number)"_s,
                                 {day});
        QList<DayRow> rows;
        while (NextRow(query)) {
            DayRow &row = rows.emplace_back();
            row.till = query.value(0).toInt();
            row.number = query.value(1).toLongLong();
            row.time = query.value(2).toString();
            row.operatorName = query.value(3).toString();
            row.lineCount = query.value(4).toLongLong();
            row.total = query.value(5).toString();
            row.state = RecordStateOf(query.value(6).toString());
        }
        return rows;
    });
}

std::optional<QString> ShopPrintedText(const ShopDatabase &database, const ReceiptRef &ref)
{
    return guardedRead(database, [&](const QSqlDatabase &db) -> std::optional<QString> {
        QSqlQuery query
            = Select(db, u"SELECT printed_text FROM receipts WHERE till = ? AND number = ?"_s,
                     {ref.till, ref.number});
        // No row gives nullopt, while a receipt stored with an empty text gives an empty string,
        // so callers can tell the two apart.
        if (!NextRow(query))
            return std::nullopt;
        return query.value(0).toString();
    });
}

ShopDaySummary ShopSummaryOf(const ShopDatabase &database, QDate day)
{
    return guardedRead(database, [&](const QSqlDatabase &db) {
        QList<TillOperatorDay> operators = operatorDays(db, day);
        QMap<int, qint64> reprints;
        QSqlQuery query = Select(db, uR"(SELECT till, count(*) FROM reprints
            WHERE day = ? AND state <> 'unprinted' GROUP BY till)"_s,
                                 {day});
        while (NextRow(query))
            reprints.insert(query.value(0).toInt(), query.value(1).toLongLong());

        // Each till's figures, as its own journal gives them: a till that only reprinted is
        // there too.
        QMap<int, QList<OperatorTotal>> tills;
        for (const TillOperatorDay &op : std::as_const(operators))
            tills[op.till].append(op.total);
        // operator[] adds an empty list under a missing key, and that is all this line is for: a
        // till with 2 reprints and no receipts gets a summary of no operators and 2 reprints.
        for (auto it = reprints.cbegin(); it != reprints.cend(); ++it)
            tills[it.key()];
        ShopDaySummary result;
        // QMap walks its keys in ascending order, which puts the result in order of till; value()
        // gives 0 for a till without reprints.
        for (auto it = tills.cbegin(); it != tills.cend(); ++it)
            result.tills.append({it.key(), SummarizeDay(it.value(), reprints.value(it.key()))});

        // The shop's: every till's groups, in the order of their first receipts in the shop.
        std::sort(operators.begin(), operators.end(),
                  [](const TillOperatorDay &a, const TillOperatorDay &b) {
                      // Sorted only after the per-till lists are filled, since those need the
                      // query's order by receipt number.
                      return a.firstKey() < b.firstKey();
                  });
        QList<OperatorTotal> groups;
        for (const TillOperatorDay &op : std::as_const(operators))
            groups.append(op.total);
        qint64 shopReprints = 0;
        for (const qint64 count : std::as_const(reprints))
            shopReprints += count;
        result.shop = SummarizeDay(groups, shopReprints);
        return result;
    });
}

QByteArray ExportShopCsv(const ShopDatabase &database, QDate from, QDate to)
{
    QByteArray csv = Csv::ByteOrderMark;
    Csv::AppendRow(csv, QStringList{u"收银台"_s} + Csv::ReceiptHeadings());
    // The till goes in front of the headings and the text flags alike, which moves every receipt
    // column one to the right. The select below must keep the same order, as its values are copied
    // by index.
    const QList<bool> textColumns = QList<bool>{false} + Csv::ReceiptTextColumns();
    const qsizetype columns = textColumns.size();
    bool any = false;
    guardedRead(database, [&](const QSqlDatabase &db) {
        // A receipt with three goods lines gives three rows that repeat its own fields; the left
        // join keeps one without lines as a single row with empty goods fields. The subquery's
        // LIMIT 1 holds it to one hash, that of the earliest matching event. Both end days are
        // included.
        QSqlQuery query = Select(db, uR"(SELECT r.till, r.number, to_char(r.day, 'YYYY-MM-DD'),
            r."time", r.queue, r."operator", r.merchant, g.product, g.unit_price, g.quantity,
            g.amount, r.total, r.state,
            (SELECT encode(c.hash, 'hex') FROM chain AS c WHERE c.till = r.till
                AND c.kind = 'receipt' AND c.record = r.number AND c.event = 'record'
                ORDER BY c.seq LIMIT 1)
            FROM receipts AS r LEFT JOIN goods_lines AS g
                ON g.till = r.till AND g.receipt = r.number
            WHERE r.day BETWEEN ? AND ? AND r.state <> 'unprinted'
            ORDER BY r.till, r.number, g.position)"_s,
                                 {from, to});
        QStringList fields;
        while (NextRow(query)) {
            any = true;
            fields.clear();
            for (int i = 0; i < columns; ++i)
                fields.append(query.value(i).toString());
            // After the till's column.
            fields[Csv::StateColumn() + 1] = Csv::StateText(fields[Csv::StateColumn() + 1]);
            Csv::AppendRow(csv, fields, textColumns);
        }
    });
    // Headings alone are not returned as a file: a range without printed receipts, or one whose
    // start is after its end, ends here.
    if (!any)
        throw XpError(JournalErrors::NoReceiptsToExport(from, to));
    return csv;
}
