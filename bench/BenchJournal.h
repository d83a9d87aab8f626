#pragma once

// Generated receipt journals: a shop's receipts, `perDay` a day from `firstDay`, written
// straight into the tables as an older version wrote them and brought into the hash chain by
// the journal's own migration, as a shop's journal is on its first start with this version.
// The same number always gives the same receipt, so runs compare.

#include "BenchData.h"

#include "base/Error.h"
#include "journal/Journal.h"
#include "receipt/Receipt.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace BenchJournal {

inline QString Money(qint64 fen)
{
    using namespace Qt::StringLiterals;
    return u"%1.%2"_s.arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

// Receipt `number` (from 1): two to four goods lines (three on average) and the text
// ComposeReceipt prints, about 670 bytes of UTF-8.
inline ReceiptRecord Receipt(qint64 number, QDate firstDay, qint64 perDay)
{
    using namespace Qt::StringLiterals;
    static const QStringList operators = {u"张三"_s, u"李四"_s, u"王五"_s};
    const qint64 index = number - 1;
    const QDate day = firstDay.addDays(index / perDay);
    const QTime time = QTime(8, 0).addSecs(int((index % perDay) * 43'000 / perDay));

    ReceiptInput in = BenchData::FullReceipt();
    in.merchantName = u"墨梭便利店"_s;
    in.date = day;
    in.operatorName = operators[int((number * 7) % operators.size())];
    in.lines = {};
    ReceiptRecord r;
    r.printedAt = QDateTime(day, time);
    r.queue = u"XP-58"_s;
    r.operatorName = in.operatorName;
    r.merchantName = in.merchantName;
    const int lines = 2 + int(number % 3);
    for (int i = 0; i < lines; ++i) {
        const int product = int((number * 31 + i * 977) % 100'000);
        const qint64 price = qRound64(BenchData::ProductPrice(product) * 100);
        const qint64 quantity = 1 + (number + i) % 3;
        const GoodsLine line{BenchData::ProductName(product), Money(price), Money(quantity * 100),
                             Money(price * quantity)};
        in.lines[i] = line;
        r.lines.append(line);
        r.totalFen += price * quantity;
    }
    r.total = Money(r.totalFen);
    in.total = r.total;
    r.printedText = ComposeReceipt(in);
    return r;
}

inline bool Exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(query.lastQuery()),
                 qPrintable(query.lastError().text()));
    return false;
}

// Writes `receipts` receipts into a new journal at `path` in one transaction, without the
// journal's per-receipt commit (which waits for the disk each time), then opens it so that
// the migration chains them.
inline bool Generate(const QString &path, qint64 receipts, QDate firstDay, qint64 perDay)
{
    using namespace Qt::StringLiterals;
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
    {
        Journal create(path);
    } // the tables of the current version

    const QString name = u"generate"_s;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        ok = db.open() && q.exec(u"PRAGMA journal_mode = OFF"_s)
             && q.exec(u"PRAGMA synchronous = OFF"_s) && q.exec(u"PRAGMA cache_size = -262144"_s)
             && q.exec(u"BEGIN"_s);
        QSqlQuery receipt(db);
        QSqlQuery line(db);
        ok = ok
             && receipt.prepare(u"INSERT INTO receipts (number, day, time, queue, operator, "
                                u"merchant, total, total_fen, line_count, printed_text) "
                                u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s)
             && line.prepare(u"INSERT INTO goods_lines (receipt, position, product, unit_price, "
                             u"quantity, amount) VALUES (?, ?, ?, ?, ?, ?)"_s);
        qint64 textBytes = 0;
        for (qint64 number = 1; ok && number <= receipts; ++number) {
            const ReceiptRecord r = Receipt(number, firstDay, perDay);
            textBytes += r.printedText.toUtf8().size();
            receipt.addBindValue(number);
            receipt.addBindValue(r.printedAt.date().toString(u"yyyy-MM-dd"_s));
            receipt.addBindValue(r.printedAt.time().toString(u"HH:mm:ss"_s));
            receipt.addBindValue(r.queue);
            receipt.addBindValue(r.operatorName);
            receipt.addBindValue(r.merchantName);
            receipt.addBindValue(r.total);
            receipt.addBindValue(r.totalFen);
            receipt.addBindValue(qint64(r.lines.size()));
            receipt.addBindValue(r.printedText);
            ok = Exec(receipt);
            for (qsizetype i = 0; ok && i < r.lines.size(); ++i) {
                line.addBindValue(number);
                line.addBindValue(qint64(i));
                for (const QString &cell : r.lines[i].cells)
                    line.addBindValue(cell);
                ok = Exec(line);
            }
            if (number % 100'000 == 0)
                std::fprintf(stderr, "generated %lld receipts\n", static_cast<long long>(number));
        }
        // Back to version 3, without the tables later versions add: the migration creates
        // them and chains the receipts.
        ok = ok && q.exec(u"DROP TABLE chain"_s) && q.exec(u"DROP TABLE pictures"_s)
             && q.exec(u"DROP TABLE shop_sync"_s) && q.exec(u"DROP TABLE refund_lines"_s)
             && q.exec(u"DROP TABLE money"_s) && q.exec(u"PRAGMA user_version = 3"_s)
             && q.exec(u"COMMIT"_s) && q.exec(u"PRAGMA journal_mode = WAL"_s);
        std::fprintf(stderr, "printed text: %lld bytes a receipt on average\n",
                     static_cast<long long>(textBytes / receipts));
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return false;
    try {
        QElapsedTimer migration;
        migration.start();
        Journal migrated(path);
        std::fprintf(stderr, "migration to the chain: %.1f s\n", migration.elapsed() / 1000.0);
    } catch (const XpError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return true;
}

} // namespace BenchJournal
