// Tills set up with the shop's server, through the real window and a real CUPS queue: what
// they print reaches the server in the background, printing never waits for it, and a server
// that refuses the till is said once.

#include "common/CupsJobs.h"
#include "common/ShopServerFixture.h"

#include "WindowFixture.h"

#include "journal/Journal.h"
#include "shop/ShopBook.h"
#include "shop/ShopDatabase.h"

#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

class TestShopWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopServerFixture::Connection> m_server;

    static QByteArray settings(int till)
    {
        return (u"[sp]\n0=咖啡|12\n[print]\nqk=0\nhk=0\nqkg=2\n[user]\ndw=星光咖啡馆\n"
                u"[shop]\nserver=%1\ntill=%2\n"_s.arg(ShopServerFixture::Server(till))
                    .arg(till))
            .toUtf8();
    }

    static void printReceipt(WindowFixture &f, const QString &operatorName)
    {
        // Typing goes to the active window: the till's own, as when its cashier uses it.
        f.window->activateWindow();
        QApplication::setActiveWindow(f.window.get());
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        f.operatorBox()->setEditText(operatorName);
        f.desktop.answers = {true};
        QTest::mouseClick(f.printButton(), Qt::LeftButton);
    }

    QStringList serverReceipts()
    {
        return m_server->rows(u"SELECT till, number, \"operator\", total FROM receipts "
                              u"ORDER BY till, number"_s);
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        if (const QString reason = CupsJobs::unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        if (const QString missing = ShopServerFixture::Ready(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
    }

    void init()
    {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        QString error;
        m_server = ShopServerFixture::Emptied(&error);
        QVERIFY2(m_server, qPrintable(error));
    }

    void cleanup() { m_server.reset(); }

    // Two tills print; both receipts are on the server within seconds, each under its till.
    void twoTillsReachTheServer()
    {
        WindowFixture one(settings(1));
        one.open();
        WindowFixture two(settings(2));
        two.open();
        printReceipt(one, u"张三"_s);
        printReceipt(two, u"李四"_s);
        QVERIFY2(one.desktop.errors.isEmpty() && two.desktop.errors.isEmpty(),
                 qPrintable((one.desktop.errors + two.desktop.errors).join(u'\n')));
        QTRY_COMPARE_WITH_TIMEOUT(serverReceipts(),
                                  (QStringList{u"1|1|张三|24.00"_s, u"2|1|李四|24.00"_s}), 15'000);
        QVERIFY(one.desktop.infos.isEmpty());
    }

    // With the server down the till prints and records as ever; the receipt reaches the server
    // once it is back, once.
    void printsWhileTheServerIsDown()
    {
        WindowFixture f(settings(3));
        f.open();
        printReceipt(f, u"张三"_s);
        QTRY_COMPARE_WITH_TIMEOUT(serverReceipts(), QStringList{u"3|1|张三|24.00"_s}, 15'000);

        m_server.reset();
        QVERIFY(ShopServerFixture::Stop());
        const auto restart = qScopeGuard([] { ShopServerFixture::Start(); });
        printReceipt(f, u"李四"_s);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QCOMPARE(Journal(f.window->journalPath()).lastReceiptNumber(), 2);
        QVERIFY(f.desktop.infos.isEmpty()); // a server down is no refusal

        QVERIFY(ShopServerFixture::Start());
        m_server = std::make_unique<ShopServerFixture::Connection>();
        QTRY_COMPARE_WITH_TIMEOUT(serverReceipts(),
                                  (QStringList{u"3|1|张三|24.00"_s, u"3|2|李四|24.00"_s}), 30'000);
    }

    // A till number another till holds: the till prints, and is told once per run that its
    // receipts do not reach the server.
    void aTakenTillNumberIsSaidOnce()
    {
        QTemporaryDir elsewhere;
        Journal other(elsewhere.filePath(u"receipts.db"_s));
        ShopDatabase shop(ShopServerFixture::Keywords(5), 4);
        shop.checkSchema();
        shop.registerTill(other.journalId());

        WindowFixture f(settings(4));
        f.open();
        printReceipt(f, u"张三"_s);
        const QString taken = u"Till number 4 is taken on the shop server by another till. "
                              u"Nothing of this till is sent there until it has a number of its "
                              u"own in the settings."_s;
        QTRY_COMPARE_WITH_TIMEOUT(f.desktop.infos, QStringList{taken}, 15'000);
        printReceipt(f, u"李四"_s);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QTest::qWait(500);
        QCOMPARE(f.desktop.infos, QStringList{taken});
        QCOMPARE(serverReceipts(), QStringList());
    }

    // A void and a refund of a till reach the server with its receipts: the shop's view marks
    // the receipts, its summary nets them for the till and the shop, its export says so.
    void correctionsReachTheShopView()
    {
        WindowFixture f(settings(5));
        f.open();
        printReceipt(f, u"张三"_s);
        printReceipt(f, u"张三"_s);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        // A CUPS job is settled after the question: a receipt still being sent is corrected
        // only once it came out.
        const auto settled = [&](qint64 number) {
            const auto stored = Journal(f.window->journalPath()).receipt(number);
            return stored && stored->record.state != RecordState::Sending;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(1) && settled(2), 15'000);
        {
            Journal journal(f.window->journalPath());
            journal.recordVoid({1, QDateTime::currentDateTime(), u"张三"_s, u"开错小票"_s});
            RefundRecord refund;
            refund.receipt = 2;
            refund.at = QDateTime::currentDateTime();
            refund.operatorName = u"张三"_s;
            refund.lines = {{0, u"1.00"_s, 1200}};
            journal.beginRefund(refund);
        }
        printReceipt(f, u"李四"_s); // its record nudges the sync
        QTRY_COMPARE_WITH_TIMEOUT(m_server->rows(u"SELECT till, kind, receipt, amount_fen FROM "
                                                 u"money ORDER BY id"_s),
                                  (QStringList{u"5|void|1|2400"_s, u"5|refund|2|1200"_s}), 15'000);
        QTRY_COMPARE_WITH_TIMEOUT(serverReceipts().size(), 3, 15'000);

        ShopBook shop(ShopServerFixture::Keywords(5), 5);
        const QDate today = QDate::currentDate();
        const QList<DayRow> rows = shop.dayRows(today);
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].voided);
        QCOMPARE(rows[1].refundedFen, 1200);
        QVERIFY(shop.receipt({5, 1})->voided);
        const BookDaySummary day = shop.summary(today);
        QCOMPARE(day.whole.voidFen, 2400);
        QCOMPARE(day.whole.refundFen, 1200);
        QCOMPARE(day.whole.netFen(), 3 * 2400 - 2400 - 1200);
        QCOMPARE(day.tills.size(), 1);
        QCOMPARE(day.tills.first().summary.voids, 1);
        const QString csv = QString::fromUtf8(shop.exportCsv(today, today));
        QVERIFY2(csv.contains(u",已作废\r\n"_s) && csv.contains(u",已退货 12.00\r\n"_s),
                 qPrintable(csv));
        QCOMPARE(shop.verify().problems, QStringList());
    }
};

QTEST_MAIN(TestShopWindow)
#include "tst_shop_window.moc"
