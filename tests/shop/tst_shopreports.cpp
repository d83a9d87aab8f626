// The shop server's reports on real till journals pushed through the real sync path: the day's
// receipts of every till, the day's summary per till and for the shop, and the CSV export.

#include "journal/JournalFixtures.h"

#include "common/ShopServerFixture.h"
#include "journal/JournalErrors.h"
#include "shop/ShopDatabase.h"
#include "shop/ShopReports.h"

#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using JournalFixtures::Record;
using JournalFixtures::RecordReprint;
using JournalFixtures::ShopReceipt;

Q_DECLARE_METATYPE(ShopDaySummary)

namespace {

const QDate Day(2024, 5, 17);

QDateTime at(QDate day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute));
}

// Sends the whole journal as the sync does.
void push(Journal &journal, int till)
{
    ShopDatabase database(ShopServerFixture::Keywords(till), till);
    database.checkSchema();
    database.registerTill(journal.journalId());
    while (database.push(journal, 1000).sent > 0) {
    }
}

// Every row as the day's view names and shows it, its fields joined with "|"; with the till
// and the number as figures after them when `withKey`.
QStringList rowsOf(const QList<DayRow> &rows, bool withKey)
{
    QStringList texts;
    for (const DayRow &row : rows) {
        QStringList cells{row.numberText(), row.time,
                          row.operatorName, QString::number(row.lineCount),
                          row.total,        RecordStateWord(row.state)};
        if (withKey)
            cells << QString::number(row.till) << QString::number(row.number);
        texts.append(cells.join(u'|'));
    }
    return texts;
}

// The CSV's lines, without the byte order mark, each without its CRLF.
QList<QByteArray> csvLines(QByteArray csv)
{
    csv.remove(0, 3);
    QList<QByteArray> lines = csv.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1);
    return lines;
}

OperatorTotal op(const QString &name, qint64 receipts, qint64 fen)
{
    return {name, receipts, fen};
}

DaySummary summaryOf(qint64 receipts, qint64 fen, qint64 reprints, QList<OperatorTotal> ops)
{
    return {receipts, fen, reprints, ops};
}

// Every field on a line of its own, so a comparison that fails shows which one differs.
QStringList describe(const ShopDaySummary &s)
{
    const auto one = [](const QString &who, const DaySummary &d) {
        QStringList lines{u"%1: %2 receipts, %3 fen, %4 reprints"_s.arg(who)
                              .arg(d.receipts)
                              .arg(d.totalFen)
                              .arg(d.reprints)};
        for (const OperatorTotal &o : d.operators)
            lines.append(
                u"%1   %2: %3, %4"_s.arg(who, o.operatorName).arg(o.receipts).arg(o.totalFen));
        return lines;
    };
    QStringList lines;
    for (const TillDaySummary &t : s.tills)
        lines += one(u"till %1"_s.arg(t.till), t.summary);
    lines += one(u"shop"_s, s.shop);
    return lines;
}

} // namespace

// Three tills' journals, pushed to the server:
//   till 1: #1 the day before (王五); #2 张三 09:05, #3 李四 10:30, #4 李四 12:00 unprinted,
//           #5 张三 14:00 unconfirmed, all on Day; reprints of #1 and #2 on Day, of #3 the day
//           after next
//   till 2: #1 李四 08:00, #2 赵六 09:00, #3 张三 11:00 on Day; #4 赵六 the day after
//   till 7: #1 王五 the day after, reprinted that day
class ShopFixture
{
public:
    ShopFixture()
    {
        Journal &one = journal(1);
        Record(one, ShopReceipt(at(Day.addDays(-1), 18, 0), u"王五"_s, 1));
        Record(one, ShopReceipt(at(Day, 9, 5), u"张三"_s, 3));
        Record(one, ShopReceipt(at(Day, 10, 30), u"李四"_s, 2));
        const qint64 unprinted = Record(one, ShopReceipt(at(Day, 12, 0), u"李四"_s, 5));
        one.settle({RecordKey::Kind::Receipt, unprinted}, RecordState::Unprinted);
        const qint64 unconfirmed = Record(one, ShopReceipt(at(Day, 14, 0), u"张三"_s, 1));
        one.settle({RecordKey::Kind::Receipt, unconfirmed}, RecordState::Unconfirmed);
        RecordReprint(one, 1, at(Day, 15, 0));
        RecordReprint(one, 2, at(Day, 16, 0));
        RecordReprint(one, 3, at(Day.addDays(2), 9, 0));

        Journal &two = journal(2);
        Record(two, ShopReceipt(at(Day, 8, 0), u"李四"_s, 1));
        Record(two, ShopReceipt(at(Day, 9, 0), u"赵六"_s, 2));
        Record(two, ShopReceipt(at(Day, 11, 0), u"张三"_s, 4));
        Record(two, ShopReceipt(at(Day.addDays(1), 8, 0), u"赵六"_s, 1));

        Journal &seven = journal(7);
        Record(seven, ShopReceipt(at(Day.addDays(1), 9, 30), u"王五"_s, 2));
        RecordReprint(seven, 1, at(Day.addDays(1), 10, 0));
    }

    Journal &journal(int till)
    {
        auto &slot = journals[till];
        if (!slot)
            slot = std::make_unique<Journal>(dir.filePath(u"till%1/receipts.db"_s.arg(till)));
        return *slot;
    }

    void pushAll()
    {
        for (auto &[till, journal] : journals)
            push(*journal, till);
    }

    QTemporaryDir dir;
    std::map<int, std::unique_ptr<Journal>> journals;
};

class TestShopReports : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ShopServerFixture::Connection> server;
    std::unique_ptr<ShopFixture> shop;
    std::unique_ptr<ShopDatabase> database;

private slots:
    void initTestCase()
    {
        if (const QString missing = ShopServerFixture::Ready(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
    }

    void init()
    {
        QString error;
        server = ShopServerFixture::Emptied(&error);
        QVERIFY2(server, qPrintable(error));
        shop = std::make_unique<ShopFixture>();
        QVERIFY(shop->dir.isValid());
        shop->pushAll();
        database = std::make_unique<ShopDatabase>(ShopServerFixture::Keywords(1), 1);
    }

    void cleanup()
    {
        database.reset();
        shop.reset();
        server.reset();
    }

    void dayShowsEveryTillsReceipts()
    {
        const QList<DayRow> rows = ShopDayRows(*database, Day);
        // Unprinted #4 of till 1 and the other days' receipts left out; by till, then number.
        QCOMPARE(rowsOf(rows, true),
                 (QStringList{u"1-000002|09:05:00|张三|3|43.80|printed|1|2"_s,
                              u"1-000003|10:30:00|李四|2|31.00|printed|1|3"_s,
                              u"1-000005|14:00:00|张三|1|7.00|unconfirmed|1|5"_s,
                              u"2-000001|08:00:00|李四|1|7.00|printed|2|1"_s,
                              u"2-000002|09:00:00|赵六|2|31.00|printed|2|2"_s,
                              u"2-000003|11:00:00|张三|4|46.80|printed|2|3"_s}));
        QCOMPARE(rows.at(4).ref(), (ReceiptRef{2, 2}));
        QCOMPARE(rows.at(2).ref(), (ReceiptRef{1, 5}));
    }

    // Each till's rows are the rows its own journal shows for the day, whatever the day.
    void dayMatchesEachTillsJournal_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addRow("the day") << Day;
        QTest::addRow("the day before") << Day.addDays(-1);
        QTest::addRow("the day after") << Day.addDays(1);
        QTest::addRow("a day with a reprint only") << Day.addDays(2);
        QTest::addRow("a day without anything") << Day.addDays(30);
    }
    void dayMatchesEachTillsJournal()
    {
        QFETCH(QDate, day);
        const QList<DayRow> rows = ShopDayRows(*database, day);
        QStringList expected;
        for (auto &[till, journal] : shop->journals) {
            for (const DayRow &local : journal->dayRows(day)) {
                QStringList cells{u"%1-%2"_s.arg(till).arg(local.number, 6, 10, QChar(u'0'))};
                cells << local.time << local.operatorName << QString::number(local.lineCount)
                      << local.total << RecordStateWord(local.state);
                expected.append(cells.join(u'|'));
            }
        }
        QCOMPARE(rowsOf(rows, false), expected);
        // And as the server's own rows say.
        QCOMPARE(
            rows.size(),
            server->rows(u"SELECT 1 FROM receipts WHERE day = ? AND state <> 'unprinted'"_s, {day})
                .size());
    }

    // Six digits at least; a larger number keeps all of its own.
    void numberTextWidth_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        QTest::addRow("six digits") << qint64(123456) << u"7-123456"_s;
        QTest::addRow("seven digits") << qint64(1234567) << u"7-1234567"_s;
        QTest::addRow("eleven digits") << qint64(98765432101) << u"7-98765432101"_s;
    }
    void numberTextWidth()
    {
        QFETCH(qint64, number);
        QFETCH(QString, text);
        // Written on the server directly: a till takes years to number so far.
        QVERIFY2(server->exec(uR"(INSERT INTO receipts VALUES (7, ?, ?, '23:00:00', 'PDF', '王五',
            '星光咖啡馆', '1.00', 100, 0, 'x', 'job', 'printed', 0))"_s,
                              {number, Day}),
                 qPrintable(server->error()));
        const QList<DayRow> rows = ShopDayRows(*database, Day);
        QCOMPARE(rows.last().numberText(), text);
        QCOMPARE(rows.last().ref(), (ReceiptRef{7, number}));
    }

    void printedTextOfATillsReceipt()
    {
        // The same number on two tills: each its own text.
        const QString one = ShopPrintedText(*database, {1, 2}).value_or(u"none"_s);
        const QString two = ShopPrintedText(*database, {2, 2}).value_or(u"none"_s);
        QCOMPARE(one, shop->journal(1).receipt(2)->record.printedText);
        QCOMPARE(two, shop->journal(2).receipt(2)->record.printedText);
        QVERIFY(one != two);
        QVERIFY(!ShopPrintedText(*database, {7, 2}));
        QVERIFY(!ShopPrintedText(*database, {3, 1}));
    }

    void summaryPerTillAndShop_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<ShopDaySummary>("expected");
        // Till 1 on the day: #2, #3 and #5 (#4 unprinted), reprints of #1 and #2.
        const TillDaySummary one{
            1, summaryOf(3, 8180, 2, {op(u"张三"_s, 2, 5080), op(u"李四"_s, 1, 3100)})};
        const TillDaySummary two{
            2, summaryOf(3, 8480, 0,
                         {op(u"李四"_s, 1, 700), op(u"赵六"_s, 1, 3100), op(u"张三"_s, 1, 4680)})};
        // The operators merged, in the order of their first receipts in the shop: 李四 at
        // 08:00 on till 2 comes before 张三 at 09:05 on till 1.
        QTest::addRow("the day") << Day
                                 << ShopDaySummary{
                                        {one, two},
                                        summaryOf(6, 16660, 2,
                                                  {op(u"李四"_s, 2, 3800), op(u"赵六"_s, 1, 3100),
                                                   op(u"张三"_s, 3, 9760)})};
        QTest::addRow("the day before")
            << Day.addDays(-1)
            << ShopDaySummary{{{1, summaryOf(1, 700, 0, {op(u"王五"_s, 1, 700)})}},
                              summaryOf(1, 700, 0, {op(u"王五"_s, 1, 700)})};
        QTest::addRow("the day after")
            << Day.addDays(1)
            << ShopDaySummary{
                   {{2, summaryOf(1, 700, 0, {op(u"赵六"_s, 1, 700)})},
                    {7, summaryOf(1, 3100, 1, {op(u"王五"_s, 1, 3100)})}},
                   summaryOf(2, 3800, 1, {op(u"赵六"_s, 1, 700), op(u"王五"_s, 1, 3100)})};
        // A till that only reprinted is there, with nothing but its reprint.
        QTest::addRow("a reprint only")
            << Day.addDays(2)
            << ShopDaySummary{{{1, summaryOf(0, 0, 1, {})}}, summaryOf(0, 0, 1, {})};
        QTest::addRow("nothing") << Day.addDays(30) << ShopDaySummary{};
    }
    void summaryPerTillAndShop()
    {
        QFETCH(QDate, day);
        QFETCH(ShopDaySummary, expected);
        const ShopDaySummary summary = ShopSummaryOf(*database, day);
        QCOMPARE(describe(summary), describe(expected));
        QVERIFY(summary == expected);
        // Each till's figures are its own journal's.
        for (const TillDaySummary &till : summary.tills)
            QCOMPARE(till.summary, shop->journal(till.till).summary(day));
    }

    // A till's rows are its journal's own export, the till in front.
    void exportIsEachTillsExportWithItsTill()
    {
        const QDate from = Day.addDays(-1);
        const QDate to = Day.addDays(1);
        const QByteArray csv = ExportShopCsv(*database, from, to);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QList<QByteArray> expected;
        for (auto &[till, journal] : shop->journals) {
            const QList<QByteArray> local = csvLines(journal->exportCsv(from, to));
            if (expected.isEmpty())
                expected.append("收银台," + local.first());
            for (qsizetype i = 1; i < local.size(); ++i)
                expected.append(QByteArray::number(till) + ',' + local[i]);
        }
        QCOMPARE(csvLines(csv), expected);
        // One row per goods line of till 1's #1, #2, #3, #5, till 2's four receipts, till 7's.
        QCOMPARE(csvLines(csv).size(), 1 + (1 + 3 + 2 + 1) + (1 + 2 + 4 + 1) + 2);
    }

    // The exact bytes of a small case: a name that a spreadsheet would run, a receipt without
    // goods, quotes, and the hash of the receipt's record in its till's chain.
    void exportBytes()
    {
        QVERIFY(server->reset());
        QCOMPARE(ShopServerFixture::PrepareSchema(), QString());
        QTemporaryDir dir;
        Journal journal(dir.filePath(u"receipts.db"_s));
        ReceiptRecord r = ShopReceipt(at(Day, 9, 5), u"=HYPERLINK(\"x\")"_s, 1);
        r.queue = u"@queue"_s;
        r.merchantName = u"+店"_s;
        r.lines[0].cells[0] = u"-5元, 特价"_s;
        Record(journal, r);
        ReceiptRecord bare = ShopReceipt(at(Day, 9, 6), u"张三"_s, 0);
        Record(journal, bare);
        push(journal, 12);

        const QString first = QString::fromLatin1(journal.eventHash(1)->toHex());
        const QString second = QString::fromLatin1(journal.eventHash(2)->toHex());
        QCOMPARE(first.size(), 64);
        const QByteArray expected
            = u"\uFEFF收银台,小票号,日期,时间,打印机,开票员,商家名称,品名,单价,数量,金额,合计,"
              u"状态,校验码\r\n"
              u"12,1,2024-05-17,09:05:00,\"'@queue\",\"'=HYPERLINK(\"\"x\"\")\",\"'+店\","
              u"\"'-5元, 特价\",3.50,2.00,7.00,7.00,已打印,%1\r\n"
              u"12,2,2024-05-17,09:06:00,PDF,张三,星光咖啡馆,,,,,0.00,已打印,%2\r\n"_s
                  .arg(first, second)
                  .toUtf8();
        QCOMPARE(ExportShopCsv(*database, Day, Day), expected);
    }

    void exportOfNothingIsRefused_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addRow("days without receipts") << Day.addDays(10) << Day.addDays(20);
        QTest::addRow("a day with a reprint only") << Day.addDays(2) << Day.addDays(2);
        QTest::addRow("a range ending before it starts") << Day << Day.addDays(-1);
    }
    void exportOfNothingIsRefused()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        try {
            ExportShopCsv(*database, from, to);
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), JournalErrors::NoReceiptsToExport(from, to));
        }
    }

    void onlyAnUnprintedReceiptIsNothingToExport()
    {
        QVERIFY(server->reset());
        QCOMPARE(ShopServerFixture::PrepareSchema(), QString());
        QTemporaryDir dir;
        Journal journal(dir.filePath(u"receipts.db"_s));
        const qint64 number = Record(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s, 2));
        journal.settle({RecordKey::Kind::Receipt, number}, RecordState::Unprinted);
        push(journal, 3);
        try {
            ExportShopCsv(*database, Day, Day);
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), JournalErrors::NoReceiptsToExport(Day, Day));
        }
        QCOMPARE(ShopSummaryOf(*database, Day), ShopDaySummary{});
    }

    // A server without the program's tables (dropped, or never set up) says so as a failure to
    // reach it.
    void serverFailureIsUnreachable()
    {
        QVERIFY(!ShopDayRows(*database, Day).isEmpty());
        QVERIFY(server->reset());
        const QString prefix = ShopErrors::Unreachable(QString());
        const auto check = [&](const std::function<void()> &read) {
            try {
                read();
                QFAIL("no error");
            } catch (const XpError &e) {
                QVERIFY2(e.message().startsWith(prefix) && e.message().size() > prefix.size(),
                         qPrintable(e.message()));
            }
        };
        check([&] { ShopDayRows(*database, Day); });
        check([&] { ShopSummaryOf(*database, Day); });
        check([&] { ExportShopCsv(*database, Day, Day); });
        check([&] { ShopPrintedText(*database, {1, 2}); });
    }
};

QTEST_GUILESS_MAIN(TestShopReports)
#include "tst_shopreports.moc"
