#include "ShopReports.h"

#include "journal/Csv.h"
#include "journal/JournalErrors.h"
#include "ShopDatabase.h"
#include "journal/SqlSupport.h"

#include <QHash>
#include <QSqlQueryModel>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The digits a receipt's number shows at least, as the till's receipts number them.
constexpr int NumberDigits = 6;

// Runs a read of the server; a failure of it is the user's "cannot be reached".
template<typename Read>
auto guardedRead(const ShopDatabase &database, Read &&read)
{
    try {
        return read(database.connection());
    } catch (const SqlFailure &failure) {
        throw XpError(ShopErrors::Unreachable(failure.error.text()));
    }
}

// Where an operator's first receipt of the day stands in the shop.
struct FirstReceipt
{
    QString time;
    int till = 0;
    qint64 number = 0;

    auto key() const { return std::tie(time, till, number); }
};

} // namespace

void LoadShopDay(const ShopDatabase &database, QSqlQueryModel &model, QDate day)
{
    guardedRead(database, [&](const QSqlDatabase &db) {
        // lpad cuts a longer text down to the width: a number of more digits keeps them.
        FillModel(model, [&] {
            return Select(db, uR"(SELECT till || '-' || lpad(number::text,
                greatest(?, length(number::text)), '0'),
            "time", "operator", line_count, total, state, till, number
            FROM receipts WHERE day = ? AND state <> 'unprinted'
            ORDER BY till, number)"_s,
                          {NumberDigits, day}, /*forwardOnly*/ false);
        });
    });
}

ShopReceiptKey ShopReceiptAt(const QSqlQueryModel &model, int row)
{
    return {model.index(row, ShopTillColumn).data().toInt(),
            model.index(row, ShopNumberColumn).data().toLongLong()};
}

std::optional<QString> ShopPrintedText(const ShopDatabase &database, const ShopReceiptKey &key)
{
    return guardedRead(database, [&](const QSqlDatabase &db) -> std::optional<QString> {
        QSqlQuery query
            = Select(db, u"SELECT printed_text FROM receipts WHERE till = ? AND number = ?"_s,
                     {key.till, key.number});
        if (!NextRow(query))
            return std::nullopt;
        return query.value(0).toString();
    });
}

ShopDaySummary ShopSummaryOf(const ShopDatabase &database, QDate day)
{
    return guardedRead(database, [&](const QSqlDatabase &db) {
        ShopDaySummary result;
        QMap<int, DaySummary> tills;
        QHash<QString, FirstReceipt> firsts;
        QHash<QString, OperatorTotal> shopOperators;
        QSqlQuery receipts = Select(db, uR"(SELECT till, "operator", count(*), sum(total_fen),
            min(number) AS first, min("time")
            FROM receipts WHERE day = ? AND state <> 'unprinted'
            GROUP BY till, "operator" ORDER BY till, first)"_s,
                                    {day});
        while (NextRow(receipts)) {
            const int till = receipts.value(0).toInt();
            const OperatorTotal total{receipts.value(1).toString(), receipts.value(2).toLongLong(),
                                      receipts.value(3).toLongLong()};
            DaySummary &summary = tills[till];
            summary.receipts += total.receipts;
            summary.totalFen += total.totalFen;
            summary.operators.append(total);

            const FirstReceipt first{receipts.value(5).toString(), till,
                                     receipts.value(4).toLongLong()};
            auto known = firsts.find(total.operatorName);
            if (known == firsts.end()) {
                firsts.insert(total.operatorName, first);
                shopOperators.insert(total.operatorName, total);
            } else {
                if (first.key() < known->key())
                    *known = first;
                OperatorTotal &sum = shopOperators[total.operatorName];
                sum.receipts += total.receipts;
                sum.totalFen += total.totalFen;
            }
        }
        QSqlQuery reprints = Select(db, uR"(SELECT till, count(*) FROM reprints
            WHERE day = ? AND state <> 'unprinted' GROUP BY till)"_s,
                                    {day});
        while (NextRow(reprints))
            tills[reprints.value(0).toInt()].reprints = reprints.value(1).toLongLong();

        for (auto it = tills.cbegin(); it != tills.cend(); ++it) {
            result.tills.append({it.key(), it.value()});
            result.shop.receipts += it->receipts;
            result.shop.totalFen += it->totalFen;
            result.shop.reprints += it->reprints;
        }
        QStringList names = firsts.keys();
        std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
            return firsts[a].key() < firsts[b].key();
        });
        for (const QString &name : names)
            result.shop.operators.append(shopOperators.value(name));
        return result;
    });
}

QByteArray ExportShopCsv(const ShopDatabase &database, QDate from, QDate to)
{
    QByteArray csv = Csv::ByteOrderMark;
    Csv::AppendRow(csv, QStringList{u"收银台"_s} + Csv::ReceiptHeadings());
    const QList<bool> textColumns = QList<bool>{false} + Csv::ReceiptTextColumns();
    const qsizetype columns = textColumns.size();
    bool any = false;
    guardedRead(database, [&](const QSqlDatabase &db) {
        QSqlQuery query = Select(db, uR"(SELECT r.till, r.number, to_char(r.day, 'YYYY-MM-DD'),
            r."time", r.queue, r."operator", r.merchant, g.product, g.unit_price, g.quantity,
            g.amount, r.total,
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
            Csv::AppendRow(csv, fields, textColumns);
        }
    });
    if (!any)
        throw XpError(JournalErrors::NoReceiptsToExport(from, to));
    return csv;
}
