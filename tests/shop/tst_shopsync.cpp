// The till's journal copied to the shop's PostgreSQL server: every event once, whatever fails
// on the way, and the server refusing what it must not mix.

#include "journal/JournalFixtures.h"
#include "common/ShopServerFixture.h"
#include "shop/ShopReports.h"

#include "journal/Journal.h"
#include "journal/SqlSupport.h"
#include "shop/ServerLine.h"
#include "shop/ShopDatabase.h"
#include "shop/ShopSync.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace JournalFixtures;

namespace {

const QDate Day(2026, 12, 16);

QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(Day, QTime(hour, minute, second));
}

// A till: its journal in a folder of its own, as on its own machine.
struct Till
{
    explicit Till(int number)
        : number(number)
        , journal(std::make_unique<Journal>(folder.filePath(u"receipts.db"_s)))
    {}
    QString path() const { return journal->path(); }

    int number;
    QTemporaryDir folder;
    std::unique_ptr<Journal> journal;
};

// A connection that writes the journal's file as another program would.
bool rawJournalSql(const QString &path, const QString &sql)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        db.setDatabaseName(path);
        ok = db.open() && QSqlQuery(db).exec(sql);
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
    return ok;
}

// A server of the run's, bound to `till` for this journal, ready to take its events.
std::unique_ptr<ShopDatabase> openShop(const Till &till)
{
    auto shop
        = std::make_unique<ShopDatabase>(ShopServerFixture::Keywords(till.number), till.number);
    shop->checkSchema();
    shop->registerTill(till.journal->journalId());
    return shop;
}

void pushAll(ShopDatabase &shop, Journal &journal)
{
    for (;;) {
        const ShopDatabase::Pushed pushed = shop.push(journal, 7);
        journal.markSent(pushed.head);
        if (pushed.sent == 0)
            return;
    }
}

} // namespace

class TestShopSync : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ShopServerFixture::Connection> m_server;

    QStringList serverReceipts(int till)
    {
        return m_server->rows(u"SELECT number, day, \"time\", \"operator\", total, total_fen, "
                              u"state, job_id FROM receipts WHERE till = ? ORDER BY number"_s,
                              {till});
    }

    // What the journal holds, in the same form.
    static QStringList localReceipts(const Journal &journal, qint64 count)
    {
        QStringList rows;
        for (qint64 n = 1; n <= count; ++n) {
            const auto stored = journal.receipt(n);
            const ReceiptRecord &r = stored->record;
            static const QStringList States{u"sending"_s, u"printed"_s, u"unconfirmed"_s,
                                            u"unprinted"_s};
            rows.append(QStringList{QString::number(n), r.printedAt.date().toString(Qt::ISODate),
                                    r.printedAt.time().toString(u"HH:mm:ss"_s), r.operatorName,
                                    r.total, QString::number(r.totalFen), States[int(r.state)],
                                    QString::number(r.jobId)}
                            .join(u'|'));
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        if (const QString missing = ShopServerFixture::Ready(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
    }

    void init()
    {
        QString error;
        m_server = ShopServerFixture::Emptied(&error);
        QVERIFY2(m_server, qPrintable(error));
    }

    void cleanup() { m_server.reset(); }

    // Waits double while the server stays away, up to a minute; a failed attempt that still
    // stored a batch shows the server back, and the waits start again at a second.
    void retriesBackOffUntilProgress_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("progressed");
        QTest::addColumn<int>("next");
        QTest::newRow("first failure") << 0 << false << ShopSync::FirstRetryMs;
        QTest::newRow("second") << ShopSync::FirstRetryMs << false << 2 * ShopSync::FirstRetryMs;
        QTest::newRow("near the cap") << 40'000 << false << ShopSync::MaxRetryMs;
        QTest::newRow("at the cap") << ShopSync::MaxRetryMs << false << ShopSync::MaxRetryMs;
        QTest::newRow("after progress") << ShopSync::MaxRetryMs << true << ShopSync::FirstRetryMs;
        QTest::newRow("first failure, with progress") << 0 << true << ShopSync::FirstRetryMs;
    }

    void retriesBackOffUntilProgress()
    {
        QFETCH(int, before);
        QFETCH(bool, progressed);
        QFETCH(int, next);
        QCOMPARE(ShopSync::NextRetryMs(before, progressed), next);
    }

    // Receipts with their goods lines, a reprint and the settlements of both arrive as the
    // till holds them; a second push finds nothing more to send.
    void sendsEveryRecordOnce()
    {
        Till till(3);
        for (int i = 0; i < 3; ++i)
            Record(*till.journal, ShopReceipt(at(9, i), i == 1 ? u"李四"_s : u"张三"_s, i + 1));
        const RecordKey reprintKey
            = till.journal->beginReprint(2, at(10, 0), u"PDF"_s, RecordState::Sending);
        till.journal->settle(reprintKey, RecordState::Unconfirmed, 41);
        till.journal->settle({RecordKey::Kind::Receipt, 3}, RecordState::Unconfirmed, 17);

        auto shop = openShop(till);
        const ShopDatabase::Pushed first = shop->push(*till.journal, 100);
        QCOMPARE(first.sent, 6); // three receipts, a reprint, two settlements
        QCOMPARE(first.head, 6);
        till.journal->markSent(first.head);
        QCOMPARE(till.journal->unsentEvents(), 0);

        QCOMPARE(serverReceipts(3), localReceipts(*till.journal, 3));
        QCOMPARE(m_server->rows(u"SELECT receipt, position, product, unit_price, quantity, "
                                u"amount FROM goods_lines WHERE till = 3 AND receipt = 2 "
                                u"ORDER BY position"_s),
                 (QStringList{u"2|0|康师傅冰红茶|3.50|2.00|7.00"_s,
                              u"2|1|农夫山泉矿泉水550ml|2.00|12.00|24.00"_s}));
        QCOMPARE(m_server->rows(u"SELECT id, receipt, \"time\", state, job_id FROM reprints"_s),
                 QStringList{u"1|2|10:00:00|unconfirmed|41"_s});

        const ShopDatabase::Pushed again = shop->push(*till.journal, 100);
        QCOMPARE(again.sent, 0);
        QCOMPARE(again.head, 6);
        QCOMPARE(m_server->rows(u"SELECT count(*) FROM chain"_s), QStringList{u"6"_s});
        QCOMPARE(shop->verify().value(), QStringList());
    }

    // Whatever characters a till's texts hold arrive as they are: the batch goes as JSON, and
    // the server's chain check refuses a record that differs from the journal's by a byte.
    void sendsEveryCharacterAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("quote and backslash") << u"\"王\\五\" \\u0041"_s;
        QTest::addRow("line breaks and tab") << u"a\r\nb\tc\n"_s;
        QTest::addRow("control characters") << QString(QChar(0x01)) + u"x"_s + QChar(0x1f)
                                                   + QChar(0x7f) + QChar(0x08) + QChar(0x0c);
        QTest::addRow("beyond the basic plane") << u"😀𠀀张三"_s;
        QTest::addRow("markup and slash") << u"</script>{\"a\":[1]}"_s;
    }
    void sendsEveryCharacterAsTyped()
    {
        QFETCH(QString, text);
        Till till(5);
        ReceiptRecord receipt = ShopReceipt(at(9, 0), text, 2);
        receipt.merchantName = text;
        receipt.lines[1].cells[GoodsLine::Name] = text;
        receipt.printedText += text;
        Record(*till.journal, receipt);

        auto shop = openShop(till);
        QCOMPARE(shop->push(*till.journal, 100).sent, 1);
        QSqlQuery stored(m_server->database());
        QVERIFY(stored.exec(u"SELECT \"operator\", merchant, printed_text, product "
                            u"FROM receipts JOIN goods_lines ON goods_lines.receipt = number "
                            u"WHERE position = 1"_s));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), text);
        QCOMPARE(stored.value(1).toString(), text);
        QCOMPARE(stored.value(2).toString(), till.journal->receipt(1)->record.printedText);
        QCOMPARE(stored.value(3).toString(), text);
        QCOMPARE(shop->verify().value(), QStringList());
    }

    // A full batch has the next read ahead while the server checks it; when the server's head
    // is elsewhere by then (another copy of the program on this journal sent meanwhile), what
    // was read ahead is not sent: every event arrives once, in order.
    void aBatchReadAheadFollowsTheServersHead()
    {
        Till till(6);
        for (int i = 0; i < 9; ++i)
            Record(*till.journal, ShopReceipt(at(9, i), u"张三"_s, 1 + i % 3));
        auto first = openShop(till);
        auto second = openShop(till);
        QCOMPARE(first->push(*till.journal, 2).head, 2); // reads 3 and 4 ahead
        QCOMPARE(second->push(*till.journal, 3).head, 5);
        const ShopDatabase::Pushed next = first->push(*till.journal, 2);
        QCOMPARE(next.sent, 2);
        QCOMPARE(next.head, 7);
        QCOMPARE(first->push(*till.journal, 2).head, 9); // as read ahead
        QCOMPARE(first->push(*till.journal, 2).sent, 0);
        QCOMPARE(m_server->rows(u"SELECT count(*), min(seq), max(seq) FROM chain"_s),
                 QStringList{u"9|1|9"_s});
        QCOMPARE(serverReceipts(6), localReceipts(*till.journal, 9));
        QCOMPARE(first->verify().value(), QStringList());
    }

    // A batch waiting on the server while its rows are stored (here the owner holds the
    // receipts locked) ends as soon as its line is cut: nothing of it is kept, and the next
    // push sends it whole.
    void aBatchBeingStoredIsCutOff()
    {
        Till till(4);
        Record(*till.journal, ShopReceipt(at(9, 0), u"张三"_s));
        auto line = std::make_shared<ServerLine>();
        ShopDatabase shop(ShopServerFixture::Keywords(4), 4, line);
        shop.checkSchema();
        shop.registerTill(till.journal->journalId());
        ShopServerFixture::Connection owner;
        QVERIFY2(owner.exec(u"BEGIN"_s) && owner.exec(u"LOCK TABLE receipts IN EXCLUSIVE MODE"_s),
                 qPrintable(owner.error()));

        std::thread cutter([line] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            line->cut();
        });
        QElapsedTimer waited;
        waited.start();
        try {
            shop.push(*till.journal, 100);
            QFAIL("a batch was stored past a lock");
        } catch (const XpError &error) {
            QVERIFY2(error.message().startsWith(ShopErrors::Unreachable(QString()).trimmed()),
                     qPrintable(error.message()));
        }
        cutter.join();
        QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(owner.exec(u"ROLLBACK"_s));

        ShopDatabase again(ShopServerFixture::Keywords(4), 4);
        QCOMPARE(again.push(*till.journal, 100).sent, 1);
        QCOMPARE(serverReceipts(4), localReceipts(*till.journal, 1));
        QCOMPARE(again.verify().value(), QStringList());
    }

    // A till whose clock went back: the server keeps the till's order, its numbers, not the
    // times.
    void keepsTheTillsOrderWhenItsClockGoesBack()
    {
        Till till(2);
        Record(*till.journal, ShopReceipt(at(10, 0), u"张三"_s));
        Record(*till.journal, ShopReceipt(at(9, 0), u"李四"_s)); // the clock set back an hour
        Record(*till.journal, ShopReceipt(at(9, 5), u"王五"_s));
        auto shop = openShop(till);
        pushAll(*shop, *till.journal);
        QCOMPARE(
            m_server->rows(u"SELECT c.seq, r.number, r.\"time\" FROM chain AS c JOIN receipts "
                           u"AS r ON r.till = c.till AND r.number = c.record ORDER BY c.seq"_s),
            (QStringList{u"1|1|10:00:00"_s, u"2|2|09:00:00"_s, u"3|3|09:05:00"_s}));
        QCOMPARE(shop->verify().value(), QStringList());
    }

    // Two tills printing while their syncs run: all of each on the server, none twice, each
    // under its own number.
    void twoTillsPrintingAtOnce()
    {
        constexpr int Receipts = 40;
        Till one(1);
        Till two(2);
        ShopSync syncOne(one.path(), ShopServerFixture::Keywords(1), one.number);
        ShopSync syncTwo(two.path(), ShopServerFixture::Keywords(2), two.number);
        syncOne.start();
        syncTwo.start();
        for (int i = 0; i < Receipts; ++i) {
            Record(*one.journal, ShopReceipt(at(9, 0, i), u"张三"_s, 1 + i % 5));
            syncOne.nudge();
            Record(*two.journal, ShopReceipt(at(9, 0, i), u"李四"_s, 1 + i % 3));
            syncTwo.nudge();
        }
        QTRY_COMPARE_WITH_TIMEOUT(syncOne.state().waiting, 0, 30'000);
        QTRY_COMPARE_WITH_TIMEOUT(syncTwo.state().waiting, 0, 30'000);
        QVERIFY(syncOne.state().lastError.isEmpty());
        QVERIFY(syncOne.state().lastSync.isValid());

        QCOMPARE(serverReceipts(1), localReceipts(*one.journal, Receipts));
        QCOMPARE(serverReceipts(2), localReceipts(*two.journal, Receipts));
        QCOMPARE(m_server->rows(u"SELECT till, count(*), count(DISTINCT number) FROM receipts "
                                u"GROUP BY till ORDER BY till"_s),
                 (QStringList{u"1|40|40"_s, u"2|40|40"_s}));
        QCOMPARE(m_server->rows(u"SELECT till, count(*) FROM goods_lines GROUP BY till "
                                u"ORDER BY till"_s),
                 (QStringList{u"1|120"_s, u"2|79"_s}));
    }

    // The server stopped before printing and while a batch waits for its commit, or killed
    // then as by a power cut: printing goes on, and once it is back every record is there once.
    void serverDownMeanwhile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addRow("stopped") << u"fast"_s;
        QTest::addRow("killed") << u"immediate"_s;
    }
    void serverDownMeanwhile()
    {
        QFETCH(QString, mode);
        Till till(4);
        Record(*till.journal, ShopReceipt(at(9, 0), u"张三"_s));
        {
            auto shop = openShop(till);
            // Down with the batch's rows written, before COMMIT.
            QVERIFY_THROWS_EXCEPTION(XpError, shop->push(*till.journal, 100, [&] {
                QVERIFY(ShopServerFixture::Stop(mode));
            }));
        }
        QCOMPARE(till.journal->sentSeq(), 0);

        // Printing goes on while it is down, the sync trying again.
        ShopSync sync(till.path(), ShopServerFixture::Keywords(4), till.number);
        sync.start();
        for (int i = 1; i < 5; ++i) {
            Record(*till.journal, ShopReceipt(at(9, i), u"张三"_s));
            sync.nudge();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!sync.state().lastError.isEmpty(), 10'000);
        QCOMPARE(sync.state().refused, false);
        QTRY_COMPARE(sync.state().waiting, 5);

        QVERIFY(ShopServerFixture::Start());
        m_server = std::make_unique<ShopServerFixture::Connection>();
        QTRY_COMPARE_WITH_TIMEOUT(sync.state().waiting, 0, 30'000);
        QVERIFY(sync.state().lastError.isEmpty());
        QCOMPARE(serverReceipts(4), localReceipts(*till.journal, 5));
    }

    // A till that stops between the server's commit and marking the events sent sends them
    // again: the server stores them once, and the journal learns how far it got.
    void stoppedBetweenCommitAndMarkingSent()
    {
        Till till(5);
        for (int i = 0; i < 3; ++i)
            Record(*till.journal, ShopReceipt(at(9, i), u"张三"_s));
        {
            auto shop = openShop(till);
            QCOMPARE(shop->push(*till.journal, 100).sent, 3);
        } // never marked
        QCOMPARE(till.journal->unsentEvents(), 3);
        Record(*till.journal, ShopReceipt(at(9, 5), u"张三"_s));

        auto shop = openShop(till);
        pushAll(*shop, *till.journal);
        QCOMPARE(till.journal->sentSeq(), 4);
        QCOMPARE(serverReceipts(5), localReceipts(*till.journal, 4));
        QCOMPARE(m_server->rows(u"SELECT count(*), max(seq) FROM chain WHERE till = 5"_s),
                 QStringList{u"4|4"_s});
    }

    // A row changed on the server after it arrived is found, and named.
    void findsAlteredServerRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("problem");
        const QString receipt2
            = u"Till 6: receipt 2 on the shop server is not as the till sent it."_s;
        QTest::addRow("total") << u"UPDATE receipts SET total_fen = 1 WHERE number = 2"_s
                               << receipt2;
        QTest::addRow("operator") << u"UPDATE receipts SET \"operator\" = '王五' WHERE number = 2"_s
                                  << receipt2;
        QTest::addRow("goods line") << u"UPDATE goods_lines SET amount = '0.01' WHERE receipt = 2 "
                                       u"AND position = 1"_s
                                    << receipt2;
        QTest::addRow("goods line removed")
            << u"DELETE FROM goods_lines WHERE receipt = 2 AND position = 2"_s << receipt2;
        QTest::addRow("state") << u"UPDATE receipts SET state = 'unprinted' WHERE number = 2"_s
                               << receipt2;
        QTest::addRow("reprint") << u"UPDATE reprints SET queue = 'X' WHERE id = 1"_s
                                 << u"Till 6: reprint 1 on the shop server is not as the till "
                                    u"sent it."_s;
        QTest::addRow("event removed")
            << u"DELETE FROM chain WHERE seq = 3"_s
            << u"Till 6: journal event 3 on the shop server is not as the till sent it."_s;
        // The last event settled receipt 3: its state is no longer its last event's.
        QTest::addRow("newest event removed")
            << u"DELETE FROM chain WHERE seq = (SELECT max(seq) FROM chain)"_s
            << u"Till 6: receipt 3 on the shop server is not as the till sent it."_s;
        QTest::addRow("head moved back")
            << u"UPDATE tills SET head_seq = 4"_s
            << u"Till 6: journal event 6 on the shop server is not as the till sent it."_s;
    }
    void findsAlteredServerRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, problem);
        Till till(6);
        for (int i = 0; i < 3; ++i)
            Record(*till.journal, ShopReceipt(at(9, i), u"张三"_s));
        till.journal->beginReprint(2, at(10, 0), u"PDF"_s);
        till.journal->settle({RecordKey::Kind::Receipt, 3}, RecordState::Unconfirmed);
        auto shop = openShop(till);
        pushAll(*shop, *till.journal);
        QCOMPARE(shop->verify().value(), QStringList());

        // Triggers do not guard rows already there: someone with the role's password may
        // change them.
        QVERIFY2(m_server->exec(sql), qPrintable(m_server->error()));
        QCOMPARE(shop->verify().value(), QStringList{problem});
    }

    // The till's money records arrive as it holds them, checked by the server as its receipts
    // are; the shop's day nets them per till, and a money row changed there is named.
    void sendsTheTillsMoney_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("problem");
        QTest::addRow("as sent") << QString() << QString();
        QTest::addRow("tendered") << u"UPDATE money SET tendered_fen = 1 WHERE id = 1"_s
                                  << u"Till 8: payment record 1 on the shop server is not as "
                                     u"the till sent it."_s;
        QTest::addRow("void's reason") << u"UPDATE money SET reason = '' WHERE kind = 'void'"_s
                                       << u"Till 8: void 2 on the shop server is not as the "
                                          u"till sent it."_s;
        QTest::addRow("refund line")
            << u"UPDATE refund_lines SET quantity = '9.00'"_s
            << u"Till 8: refund 3 on the shop server is not as the till sent it."_s;
        QTest::addRow("refund's state")
            << u"UPDATE money SET state = 'unprinted' WHERE kind = 'refund'"_s
            << u"Till 8: refund 3 on the shop server is not as the till sent it."_s;
        QTest::addRow("shift's counted cash")
            << u"UPDATE money SET counted_fen = 0 WHERE kind = 'shift'"_s
            << u"Till 8: shift close 4 on the shop server is not as the till sent it."_s;
    }
    void sendsTheTillsMoney()
    {
        QFETCH(QString, sql);
        QFETCH(QString, problem);
        Till till(8);
        ReceiptRecord paid = ShopReceipt(at(9, 0), u"张三"_s, 2);
        paid.sale = SaleFacts{PaymentMethod::Cash, 5000, 1900, 1};
        Record(*till.journal, paid);                                        // 31.00, money 1
        Record(*till.journal, ShopReceipt(at(9, 5), u"李四"_s, 1));         // 7.00
        till.journal->recordVoid({2, at(9, 30), u"李四"_s, u"开错小票"_s}); // money 2
        RefundRecord refund;
        refund.receipt = 1;
        refund.at = at(10, 0);
        refund.operatorName = u"张三"_s;
        refund.lines = {{1, u"2.00"_s, 400}};
        refund.state = RecordState::Sending;
        till.journal->settle(till.journal->beginRefund(refund), RecordState::Printed, 12);
        till.journal->recordShift({at(12, 0), u"张三"_s, 10000, 13400, 13300}); // money 4
        auto shop = openShop(till);
        pushAll(*shop, *till.journal);
        QCOMPARE(shop->verify(), QStringList());
        QCOMPARE(m_server->rows(u"SELECT id, kind, receipt, amount_fen, state, job_id FROM money "
                                u"ORDER BY id"_s),
                 (QStringList{u"1|sale|1|3100||0"_s, u"2|void|2|700||0"_s,
                              u"3|refund|1|400|printed|12"_s, u"4|shift|0|13400||0"_s}));

        const ShopDaySummary day = ShopSummaryOf(*shop, Day);
        QCOMPARE(day.shop.voids, 1);
        QCOMPARE(day.shop.voidFen, 700);
        QCOMPARE(day.shop.refundFen, 400);
        QCOMPARE(day.shop.netFen(), 3100 - 400);
        QCOMPARE(day.tills.first().summary.shifts,
                 (QList<ShiftClose>{{8, u"12:00:00"_s, u"张三"_s, 13400, 13300}}));
        const QList<DayRow> rows = ShopDayRows(*shop, Day);
        QCOMPARE(rows.at(0).refundedFen, 400);
        QVERIFY(rows.at(1).voided);
        QVERIFY(ShopReceiptVoided(*shop, {8, 2}));
        QVERIFY(ExportShopCsv(*shop, Day, Day).contains(",已作废\r\n"));

        if (sql.isEmpty())
            return;
        QVERIFY2(m_server->exec(sql), qPrintable(m_server->error()));
        QCOMPARE(shop->verify(), QStringList{problem});
    }

    // A till number another journal holds is refused, and nothing of this till is stored; the
    // sync says so once, not on every retry.
    void refusesATakenTillNumber()
    {
        Till first(7);
        Record(*first.journal, ShopReceipt(at(9, 0), u"张三"_s));
        auto shop = openShop(first);
        pushAll(*shop, *first.journal);

        Till second(7);
        Record(*second.journal, ShopReceipt(at(9, 30), u"李四"_s));
        ShopDatabase other(ShopServerFixture::Keywords(7), 7);
        other.checkSchema();
        const QString taken = u"Till number 7 is taken on the shop server by another till. "
                              u"Nothing of this till is sent there until it has a number of its "
                              u"own in the settings."_s;
        try {
            other.registerTill(second.journal->journalId());
            QFAIL("a second journal took till 7");
        } catch (const ShopRefused &refusal) {
            QCOMPARE(refusal.message(), taken);
        }

        ShopSync sync(second.path(), ShopServerFixture::Keywords(7), 7);
        QSignalSpy refused(&sync, &ShopSync::refused);
        sync.start();
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toString(), taken);
        QVERIFY(sync.state().refused);
        QCOMPARE(sync.state().waiting, 1);
        sync.nudge();
        QTest::qWait(300);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(m_server->rows(u"SELECT \"operator\" FROM receipts WHERE till = 7"_s),
                 QStringList{u"张三"_s});
    }

    // A journal is bound to one number and one login, as a number is to one journal: a till
    // renumbered, a machine copied from another till, or a login used for a second number, is
    // refused with what to do, and nothing of it is stored twice.
    void refusesASecondBinding_data()
    {
        QTest::addColumn<int>("login");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("sameJournal");
        QTest::addColumn<QString>("message");
        QTest::addRow("journal renumbered") << 8 << 8 << true << ShopErrors::TillRenumbered(8, 4);
        QTest::addRow("login on a second number")
            << 4 << 5 << false << ShopErrors::LoginBound(u"till4"_s, 4);
        QTest::addRow("number under another login")
            << 5 << 4 << true << ShopErrors::TillNotYours(4);
        QTest::addRow("number of another journal") << 5 << 4 << false << ShopErrors::TillTaken(4);
    }
    void refusesASecondBinding()
    {
        QFETCH(int, login);
        QFETCH(int, number);
        QFETCH(bool, sameJournal);
        QFETCH(QString, message);
        Till first(4);
        Record(*first.journal, ShopReceipt(at(9, 0), u"张三"_s));
        auto shop = openShop(first);
        pushAll(*shop, *first.journal);

        Till other(number);
        Record(*other.journal, ShopReceipt(at(9, 30), u"李四"_s));
        Journal &journal = sameJournal ? *first.journal : *other.journal;
        ShopDatabase second(ShopServerFixture::Keywords(login), number);
        second.checkSchema();
        try {
            second.registerTill(journal.journalId());
            QFAIL("a second binding was taken");
        } catch (const ShopRefused &refusal) {
            QCOMPARE(refusal.message(), message);
        }
        QVERIFY_THROWS_EXCEPTION(ShopRefused, second.push(journal, 100));
        QCOMPARE(m_server->rows(u"SELECT till, count(*) FROM receipts GROUP BY till"_s),
                 QStringList{u"4|1"_s});
        QCOMPARE(m_server->rows(u"SELECT till, login FROM tills"_s), QStringList{u"4|till4"_s});
    }

    // Quitting while a batch waits on a server that hangs ends within moments: the batch is
    // cut off and rolls back, and the next start sends it once.
    void quittingCutsABatchOff()
    {
        Till till(2);
        Record(*till.journal, ShopReceipt(at(9, 0), u"张三"_s));
        auto sync = std::make_unique<ShopSync>(till.path(), ShopServerFixture::Keywords(2), 2);
        sync->start();
        QTRY_COMPARE_WITH_TIMEOUT(sync->state().waiting, 0, 30'000);

        auto thaw = qScopeGuard([] { ShopServerFixture::Thaw(); });
        QVERIFY(ShopServerFixture::Freeze());
        Record(*till.journal, ShopReceipt(at(9, 5), u"李四"_s));
        sync->nudge();
        QTest::qWait(500); // the batch sent, its answer awaited
        QElapsedTimer quitting;
        quitting.start();
        sync.reset();
        QVERIFY2(quitting.elapsed() < 2000, qPrintable(QString::number(quitting.elapsed())));
        QVERIFY(ShopServerFixture::Thaw());
        thaw.dismiss();

        m_server = std::make_unique<ShopServerFixture::Connection>();
        QTRY_COMPARE(serverReceipts(2).size(), 1); // the cut batch rolled back
        ShopSync again(till.path(), ShopServerFixture::Keywords(2), 2);
        again.start();
        QTRY_COMPARE_WITH_TIMEOUT(again.state().waiting, 0, 30'000);
        QCOMPARE(serverReceipts(2), localReceipts(*till.journal, 2));
    }

    // A wait given up says the limit it had, not the usual one: the owner's set-up waits a
    // minute, and "did not answer within 10 seconds" would send the owner looking elsewhere.
    void aSlowAnswerSaysItsOwnLimit()
    {
        ShopDatabase server(ShopServerFixture::OwnerKeywords(), 0, std::make_shared<ServerLine>());
        QSqlQuery query(server.connection());
        {
            const auto deadline = server.awaitAnswer(1);
            QVERIFY(!query.exec(u"SELECT pg_sleep(5)"_s));
        }
        QCOMPARE(server.failure(SqlFailure{query.lastError()}).message(), ShopErrors::NoAnswer(1));
    }

    // A server that hangs holds a sync up no longer than its deadline: it says so, and what
    // waits is counted from the journal meanwhile.
    void aHungServerIsGivenUp()
    {
        Till till(3);
        ShopSync sync(till.path(), ShopServerFixture::Keywords(3), 3);
        sync.start();
        QTRY_VERIFY_WITH_TIMEOUT(sync.state().lastSync.isValid(), 30'000);
        auto thaw = qScopeGuard([] { ShopServerFixture::Thaw(); });
        QVERIFY(ShopServerFixture::Freeze());
        Record(*till.journal, ShopReceipt(at(9, 0), u"张三"_s));
        sync.nudge();
        QTRY_COMPARE_WITH_TIMEOUT(sync.state().lastError,
                                  ShopErrors::NoAnswer(ShopDatabase::AnswerSeconds), 20'000);
        QVERIFY(!sync.state().refused);
        for (int i = 1; i <= 3; ++i) {
            Record(*till.journal, ShopReceipt(at(9, i), u"张三"_s));
            sync.nudge();
            QTRY_COMPARE_WITH_TIMEOUT(sync.state().waiting, 1 + i, 1000);
        }
        QVERIFY(ShopServerFixture::Thaw());
        thaw.dismiss();
        QTRY_COMPARE_WITH_TIMEOUT(sync.state().waiting, 0, 30'000);
        QVERIFY(sync.state().lastError.isEmpty());
        m_server = std::make_unique<ShopServerFixture::Connection>();
        QCOMPARE(serverReceipts(3), localReceipts(*till.journal, 4));
    }

    // Freeing a number is the owner's command, refused while the till is in touch; a till whose
    // number was freed says so, and sends nothing again.
    void freeingANumber()
    {
        Till till(6);
        Record(*till.journal, ShopReceipt(at(9, 0), u"张三"_s));
        auto shop = openShop(till);
        pushAll(*shop, *till.journal);

        QVERIFY(!m_server->exec(u"SELECT xp_free_till(6)"_s));
        QVERIFY2(m_server->error().contains(u"was in touch"_s), qPrintable(m_server->error()));
        QCOMPARE(serverReceipts(6).size(), 1);
        // As after the quiet time: the number freed.
        QVERIFY2(m_server->exec(u"SELECT xp_free_till(6, '0 s')"_s), qPrintable(m_server->error()));
        QCOMPARE(serverReceipts(6), QStringList());

        Record(*till.journal, ShopReceipt(at(9, 5), u"张三"_s));
        try {
            shop->push(*till.journal, 100);
            QFAIL("a freed till sent again");
        } catch (const ShopRefused &refusal) {
            QCOMPARE(refusal.message(), ShopErrors::TillFreed(6));
        }
        QCOMPARE(serverReceipts(6), QStringList());

        // The number is free for the till's new journal.
        Till replaced(6);
        Record(*replaced.journal, ShopReceipt(at(10, 0), u"李四"_s));
        auto again = openShop(replaced);
        pushAll(*again, *replaced.journal);
        QCOMPARE(serverReceipts(6), localReceipts(*replaced.journal, 1));
    }

    // The server's head is an anchor outside the till: the journal's newest events cut off
    // together with their chain, or an event sent rewritten, show against it.
    void theServersHeadAnchorsTheJournal_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("problem");
        QTest::addRow("newest cut off")
            << u"DELETE FROM goods_lines WHERE receipt = 3; DELETE FROM receipts WHERE "
               u"number = 3; DELETE FROM chain WHERE seq = 3"_s
            << ShopErrors::HeadMissing(3);
        QTest::addRow("head rewritten") << u"UPDATE chain SET hash = randomblob(32) WHERE seq = 3"_s
                                        << ShopErrors::HeadDiffers(3);
        QTest::addRow("untouched") << QString() << QString();
    }
    void theServersHeadAnchorsTheJournal()
    {
        QFETCH(QString, sql);
        QFETCH(QString, problem);
        Till till(5);
        for (int i = 0; i < 3; ++i)
            Record(*till.journal, ShopReceipt(at(9, i), u"张三"_s));
        auto shop = openShop(till);
        pushAll(*shop, *till.journal);
        for (const QString &statement : sql.split(u"; "_s, Qt::SkipEmptyParts))
            QVERIFY(rawJournalSql(till.path(), statement));
        const QStringList expected = problem.isEmpty() ? QStringList() : QStringList{problem};
        QCOMPARE(CompareWithShopServer(*till.journal, ShopServerFixture::Keywords(5), 5,
                                       std::make_shared<ServerLine>()),
                 expected);
    }

    // What the settings or the server's set-up refuse for good is a refusal, said with what to
    // do, not a network's failure to wait out.
    void permanentFailuresAreRefusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("words");
        QTest::addRow("missing database")
            << u"dbname"_s << u"no_such_shop"_s << u"does not exist"_s;
        QTest::addRow("TLS the server lacks") << u"sslmode"_s << u"require"_s << u"SSL"_s;
    }
    void permanentFailuresAreRefusals()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, words);
        QMap<QString, QString> keywords = ShopServerFixture::Keywords(1);
        keywords[key] = value;
        try {
            ShopDatabase shop(keywords, 1);
            QFAIL("the connection was taken");
        } catch (const ShopRefused &refusal) {
            QVERIFY2(refusal.message().startsWith(ShopErrors::SetUpRefused(QString()).left(40)),
                     qPrintable(refusal.message()));
            QVERIFY2(refusal.message().contains(words), qPrintable(refusal.message()));
        }
    }

    // A database that cannot hold Chinese text, and a batch the server's tables do not take,
    // are refused once, not sent again and again.
    void refusesWhatCanNeverBeStored()
    {
        ShopServerFixture::Connection admin(
            ParseConnectionString(qEnvironmentVariable("XP_PG_ADMIN"))
                .value_or(QMap<QString, QString>()));
        QVERIFY2(admin.error().isEmpty(), qPrintable(admin.error()));
        admin.exec(u"DROP DATABASE IF EXISTS shop_latin1"_s);
        QVERIFY2(admin.exec(u"CREATE DATABASE shop_latin1 OWNER shop_owner ENCODING 'LATIN1' "
                            u"LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0"_s),
                 qPrintable(admin.error()));
        const auto drop = qScopeGuard([&] { admin.exec(u"DROP DATABASE shop_latin1"_s); });
        QMap<QString, QString> owner = ShopServerFixture::OwnerKeywords();
        owner[u"dbname"_s] = u"shop_latin1"_s;
        {
            ShopDatabase(owner, 0).prepareSchema();
            QMap<QString, QString> keywords = ShopServerFixture::Keywords(1);
            keywords[u"dbname"_s] = u"shop_latin1"_s;
            ShopDatabase shop(keywords, 1);
            try {
                shop.checkSchema();
                QFAIL("a LATIN1 database was taken");
            } catch (const ShopRefused &refusal) {
                QCOMPARE(refusal.message(), ShopErrors::NotUnicode(u"LATIN1"_s));
            }
        }

        Till till(2);
        Record(*till.journal, ShopReceipt(at(9, 0), u"张三"_s));
        QVERIFY(rawJournalSql(till.path(), u"UPDATE receipts SET day = '2026-13-45'"_s));
        auto shop = openShop(till);
        try {
            shop->push(*till.journal, 100);
            QFAIL("a day that is none was taken");
        } catch (const ShopRefused &refusal) {
            QVERIFY2(refusal.message().startsWith(u"The shop server refuses till 2's records: "_s),
                     qPrintable(refusal.message()));
        }
    }

    // Events that do not continue the server's chain of the till are refused as a whole
    // batch: a record changed in the journal before it was sent, or the server's head moved.
    void refusesABrokenChain_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("sql");
        QTest::addRow("record changed in the journal")
            << false << u"UPDATE receipts SET total = '0.01' WHERE number = 3"_s;
        QTest::addRow("goods line slipped into the journal")
            << false << u"INSERT INTO goods_lines VALUES (3, 9, '赠品', '0.00', '1.00', '0.00')"_s;
        QTest::addRow("server head altered")
            << true << u"UPDATE tills SET head_hash = sha256('x') WHERE till = 8"_s;
    }
    void refusesABrokenChain()
    {
        QFETCH(bool, onServer);
        QFETCH(QString, sql);
        Till till(8);
        for (int i = 0; i < 2; ++i)
            Record(*till.journal, ShopReceipt(at(9, i), u"张三"_s));
        auto shop = openShop(till);
        pushAll(*shop, *till.journal);
        Record(*till.journal, ShopReceipt(at(9, 5), u"张三"_s));
        if (onServer)
            QVERIFY2(m_server->exec(sql), qPrintable(m_server->error()));
        else
            QVERIFY(rawJournalSql(till.path(), sql));

        try {
            shop->push(*till.journal, 100);
            QFAIL("a broken chain was taken");
        } catch (const ShopRefused &refusal) {
            QCOMPARE(refusal.message(),
                     u"The shop server's records of till 8 do not continue this till's journal. "
                     u"Nothing more is sent until the shop's administrator has looked at them."_s);
        }
        QCOMPARE(m_server->rows(u"SELECT count(*) FROM receipts WHERE till = 8"_s),
                 QStringList{u"2"_s});
        QCOMPARE(till.journal->sentSeq(), 2);
    }

    // A login the server refuses is the till's to mend, not a network's to pass.
    void refusesAWrongPassword()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(u"pgpass"_s);
        {
            QFile pgpass(file);
            QVERIFY(pgpass.open(QIODevice::WriteOnly));
            pgpass.write("*:*:*:*:not-the-password\n");
            pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        const QByteArray kept = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", file.toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("PGPASSFILE", kept); });
        QVERIFY_THROWS_EXCEPTION(ShopRefused, ShopDatabase(ShopServerFixture::Keywords(9), 9));
    }

    // An unreachable server is a failure to wait out, not a refusal.
    void unreachableServerIsNoRefusal()
    {
        QMap<QString, QString> keywords = ShopServerFixture::Keywords(9);
        keywords[u"port"_s] = u"1"_s; // nothing listens there
        QVERIFY_THROWS_EXCEPTION(XpError, ShopDatabase(keywords, 9));
        try {
            ShopDatabase shop(keywords, 9);
        } catch (const ShopRefused &) {
            QFAIL("an unreachable server was taken for a refusal");
        } catch (const XpError &error) {
            QVERIFY(error.message().startsWith(u"The shop server cannot be reached: "_s));
        }
    }

    // A server set up by a newer program is left as it is.
    void refusesANewerSchema()
    {
        Till till(1);
        openShop(till);
        QVERIFY(m_server->exec(u"UPDATE xp_schema SET version = 99"_s));
        ShopDatabase shop(ShopServerFixture::Keywords(1), 1);
        QVERIFY_THROWS_EXCEPTION(ShopRefused, shop.checkSchema());
        QVERIFY_THROWS_EXCEPTION(
            ShopRefused, ShopDatabase(ShopServerFixture::OwnerKeywords(), 0).prepareSchema());
    }
};

QTEST_GUILESS_MAIN(TestShopSync)
#include "tst_shopsync.moc"
