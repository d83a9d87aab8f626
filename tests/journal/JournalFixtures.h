#pragma once

// Receipts as a shop prints them, shared by the journal tests and their helper process.

#include "journal/Journal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace JournalFixtures {

// "12.50" from 1250.
inline QString Money(qint64 fen)
{
    return QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

// A receipt of `lines` goods lines (at most 5 different ones), its total the sum of them,
// its text laid out as the receipt prints: lines ending in "\n", blank units " \r\n\n".
inline ReceiptRecord ShopReceipt(const QDateTime &at, const QString &operatorName, int lines = 3)
{
    static const QList<GoodsLine> goods = {
        {QStringLiteral(u"康师傅冰红茶"), QStringLiteral("3.50"), QStringLiteral("2.00"),
         QStringLiteral("7.00")},
        {QStringLiteral(u"农夫山泉矿泉水550ml"), QStringLiteral("2.00"), QStringLiteral("12.00"),
         QStringLiteral("24.00")},
        {QStringLiteral(u"达利园蛋黄派"), QStringLiteral("12.80"), QStringLiteral("1.00"),
         QStringLiteral("12.80")},
        {QStringLiteral(u"Cola可乐"), QStringLiteral("3.00"), QStringLiteral("1.00"),
         QStringLiteral("3.00")},
        {QStringLiteral(u"特浓意式咖啡"), QStringLiteral("36.00"), QStringLiteral("1.00"),
         QStringLiteral("36.00")},
    };
    static const QList<qint64> amounts = {700, 2400, 1280, 300, 3600};

    ReceiptRecord r;
    r.printedAt = at;
    r.queue = QStringLiteral("PDF");
    r.operatorName = operatorName;
    r.merchantName = QStringLiteral(u"星光咖啡馆");
    for (int i = 0; i < lines; ++i) {
        r.lines.append(goods[i % goods.size()]);
        r.totalFen += amounts[i % amounts.size()];
    }
    r.total = Money(r.totalFen);
    r.printedText = QStringLiteral(u"  星光咖啡馆\n \r\n\n  开票日期:%1\n  开票员:%2\n")
                        .arg(at.date().toString(QStringLiteral("yyyy/MM/dd")), operatorName);
    for (const GoodsLine &g : r.lines)
        r.printedText += QStringLiteral("  ")
                         + QStringList(g.cells.begin(), g.cells.end()).join(u' ') + u'\n';
    r.printedText += QStringLiteral(u"  合计小写:%1\n \r\n\n").arg(r.total);
    return r;
}

// Writes `r`, as a print that went; its number.
inline qint64 Record(Journal &journal, const ReceiptRecord &r)
{
    return journal.beginReceipt(r).id;
}

// Writes a reprint of receipt `number` at `when`.
inline void RecordReprint(Journal &journal, qint64 number, const QDateTime &when)
{
    journal.beginReprint(number, when, QStringLiteral("PDF"));
}

// Every field on a line of its own, so a comparison that fails shows which one differs.
inline QStringList Describe(const ReceiptRecord &r)
{
    QStringList d{QStringLiteral("printed at: ") + r.printedAt.toString(Qt::ISODateWithMs),
                  QStringLiteral("queue: ") + r.queue,
                  QStringLiteral("operator: ") + r.operatorName,
                  QStringLiteral("merchant: ") + r.merchantName,
                  QStringLiteral("total: ") + r.total,
                  QStringLiteral("total fen: ") + QString::number(r.totalFen),
                  QStringLiteral("text: ") + r.printedText.toUtf8().toPercentEncoding(" ")};
    for (const GoodsLine &g : r.lines)
        d.append(QStringLiteral("line: ") + QStringList(g.cells.begin(), g.cells.end()).join(u'|'));
    return d;
}

} // namespace JournalFixtures
