#include "common/SampleReceipt.h"
#include "common/CupsJobs.h"
#include "common/EscPosStream.h"
#include "common/ReceiptPrinter.h"
#include "common/SendText.h"
#include "printing/CupsQueue.h"
#include "base/CodePage.h"
#include "base/Error.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace EscPosStream;

// A receipt sent to a network receipt printer through a real CUPS scheduler: the test plays
// the printer (EmulatedReceiptPrinter on 127.0.0.1), puts a raw queue in front of it and
// makes that the default printer for this test only, then reads back the bytes the printer
// got. Needs a running scheduler and the right to add queues (root under scripts/test).

namespace {

constexpr int JobTimeoutMs = 60000;

ReceiptInput coffeeReceipt()
{
    return CoffeeReceipt(u"2"_s, u"2"_s);
}

// The print command's printing of a composed receipt on the default queue.
int printOnDefaultQueue(const QString &receipt, const FontRecord &font = {},
                        const EscPosOptions &options = {})
{
    return SendText::ToDefaultQueue(receipt, font, options).jobId;
}

} // namespace

class TestEscPosCups : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EmulatedReceiptPrinter> m_printer;
    QString m_queue;
    QString m_previousDefault;

    // The queue as the tests start from it: present, the default, enabled and accepting.
    bool restoreQueue()
    {
        if (!RawQueues::Exists(m_queue) && !RawQueues::Create(m_queue, m_printer->port()))
            return false;
        return RawQueues::Run(u"lpadmin"_s, {u"-d"_s, m_queue})
               && RawQueues::Run(u"cupsenable"_s, {m_queue})
               && RawQueues::Run(u"cupsaccept"_s, {m_queue});
    }

private slots:
    void initTestCase()
    {
        for (const QString &tool : {u"lpadmin"_s, u"lpstat"_s, u"cupsenable"_s, u"cupsdisable"_s,
                                    u"cupsaccept"_s, u"cupsreject"_s}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP("The CUPS tools (cups-client, cups-bsd) are needed.");
        }
        if (!RawQueues::SchedulerRunning())
            QSKIP("No CUPS scheduler: run through scripts/test, which starts one.");
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

        m_printer = std::make_unique<EmulatedReceiptPrinter>();
        QVERIFY2(m_printer->port() != 0, "cannot listen on 127.0.0.1");
        m_queue = u"xiaopiao-escpos-%1"_s.arg(QCoreApplication::applicationPid());
        m_previousDefault = RawQueues::DefaultDestination();
        QVERIFY2(RawQueues::Create(m_queue, m_printer->port()),
                 "lpadmin cannot add a raw queue (the test must run as root)");
    }
    void init() { QVERIFY(restoreQueue()); }
    void cleanupTestCase()
    {
        if (!m_queue.isEmpty()) {
            if (!m_previousDefault.isEmpty())
                RawQueues::Run(u"lpadmin"_s, {u"-d"_s, m_previousDefault});
            RawQueues::Delete(m_queue);
        }
        m_printer.reset();
        QLocale::setDefault(QLocale::c());
    }

    void facts()
    {
        const CupsQueueFacts queue = CupsQueue::DefaultQueue();
        QCOMPARE(queue.name, m_queue);
        QVERIFY(queue.raw);
        QVERIFY(!queue.stopped);
        QVERIFY(queue.acceptingJobs);
        QCOMPARE(queue.stateReasons, u"none"_s);
        CupsQueue::CheckReady(queue);
    }

    // A queue with a driver, such as the cups-pdf one of scripts/test, is no raw queue.
    void queueWithDriverIsNotRaw()
    {
        if (m_previousDefault.isEmpty())
            QSKIP("No other default printer to compare with.");
        QVERIFY(RawQueues::Run(u"lpadmin"_s, {u"-d"_s, m_previousDefault}));
        const CupsQueueFacts queue = CupsQueue::DefaultQueue();
        QCOMPARE(queue.name, m_previousDefault);
        QVERIFY(!queue.raw);
    }

    void receiptReachesThePrinter()
    {
        const QString receipt = ComposeReceipt(coffeeReceipt());
        const QByteArray bytes = EncodeEscPos(receipt);
        const QSet<int> before = CupsJobs::jobIds(m_queue, u"all"_s);
        const int received = m_printer->jobs().size();

        const int id = printOnDefaultQueue(receipt);
        QVERIFY(id > 0);
        QCOMPARE(CupsJobs::jobIds(m_queue, u"all"_s) - before, QSet<int>{id});

        QVERIFY2(m_printer->waitForJobs(received + 1, std::chrono::milliseconds(JobTimeoutMs)),
                 "the printer got nothing");
        QTRY_VERIFY_WITH_TIMEOUT(CupsJobs::jobIds(m_queue, u"completed"_s).contains(id),
                                 JobTimeoutMs);
        const QList<QByteArray> jobs = m_printer->jobs();
        QCOMPARE(jobs.size(), received + 1);
        QCOMPARE(m_printer->connections(), received + 1);

        const QByteArray &got = jobs.last();
        const Stream s = Parse(got);
        QVERIFY2(s.badText.isEmpty(), qPrintable(s.badText.join(u"; "_s)));
        QCOMPARE(s.strayCommandBytes, 0);
        QVERIFY(got.startsWith("\x1b\x40"));
        QVERIFY(!got.contains("%PDF"));
        QCOMPARE(s.shape, (QStringList{u"ESC @"_s, u"FS &"_s, u"<text>"_s, u"GS V 66 0"_s}));
        QCOMPARE(s.lines, PaperLines(receipt));
        QCOMPARE(got, bytes); // CUPS changed nothing
    }

    // The printer's settings and the print font reach the printer: 58 mm paper wraps the
    // goods line at 32 bytes and never inside 咖, the drawer opens after the cut, a bold font
    // prints bold.
    void settingsReachThePrinter_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("leadingSpaces");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QStringList>("goods"); // the goods line as the paper shows it
        QTest::addColumn<QStringList>("shape");
        const QString text = u"<text>"_s;
        const QString whole = u"一二三四五六七八九咖  12.00   2.00  24.00"_s; // 41 bytes
        // 13 spaces and nine characters fill 31 bytes: 咖 would take bytes 32 and 33.
        QTest::addRow("58 mm") << 32 << u"13"_s << false << false
                               << QStringList{QString(13, u' ') + u"一二三四五六七八九"_s,
                                              u"咖  12.00   2.00  24.00"_s}
                               << QStringList{u"ESC @"_s, u"FS &"_s, text, u"GS V 66 0"_s};
        QTest::addRow("drawer") << 48 << u"0"_s << true << false << QStringList{whole}
                                << QStringList{u"ESC @"_s, u"FS &"_s, text, u"GS V 66 0"_s,
                                               u"ESC p 0 25 250"_s};
        QTest::addRow("bold") << 48 << u"0"_s << false << true << QStringList{whole}
                              << QStringList{u"ESC @"_s, u"FS &"_s, u"ESC E 1"_s, text,
                                             u"GS V 66 0"_s};
    }
    void settingsReachThePrinter()
    {
        QFETCH(int, columns);
        QFETCH(QString, leadingSpaces);
        QFETCH(bool, drawer);
        QFETCH(bool, bold);
        QFETCH(QStringList, goods);
        QFETCH(QStringList, shape);
        ReceiptInput in = coffeeReceipt();
        in.margins.leadingSpaces = leadingSpaces;
        in.lines[0] = {u"一二三四五六七八九咖"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s};
        FontRecord font;
        font.bold = bold;
        EscPosOptions options;
        options.columns = columns;
        options.drawer = drawer;
        const int received = m_printer->jobs().size();
        QVERIFY(printOnDefaultQueue(ComposeReceipt(in), font, options) > 0);
        QVERIFY2(m_printer->waitForJobs(received + 1, std::chrono::milliseconds(JobTimeoutMs)),
                 "the printer got nothing");
        const Stream s = Parse(m_printer->jobs().last());
        QCOMPARE(s.shape, shape);
        const qsizetype first = s.lines.indexOf(goods.first());
        QVERIFY2(first >= 0, qPrintable(s.lines.join(u'|')));
        QCOMPARE(s.lines.mid(first, goods.size()), goods);
        for (const QString &line : s.lines)
            QVERIFY2(CodePage::AnsiLength(line) <= columns, qPrintable(line));
    }

    void notReady_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QString>("reasons");
        QTest::addColumn<QString>("shown"); // the reasons as the message gives them
        QTest::addRow("disabled") << u"cupsdisable"_s << true << true << u"paused"_s << u"paused"_s;
        QTest::addRow("rejecting jobs")
            << u"cupsreject"_s << false << false << u"none"_s << u"not accepting jobs"_s;
    }
    void notReady()
    {
        QFETCH(QString, command);
        QFETCH(bool, stopped);
        QFETCH(bool, accepting);
        QFETCH(QString, reasons);
        QFETCH(QString, shown);
        QVERIFY(RawQueues::Run(command, {m_queue}));

        const CupsQueueFacts queue = CupsQueue::DefaultQueue();
        QCOMPARE(queue.stopped, stopped);
        QCOMPARE(queue.acceptingJobs, accepting);
        QCOMPARE(queue.stateReasons, reasons);

        const QSet<int> before = CupsJobs::jobIds(m_queue, u"all"_s);
        const int connections = m_printer->connections();
        try {
            printOnDefaultQueue(ComposeReceipt(coffeeReceipt()));
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"The printer \"%1\" is not ready: %2"_s.arg(m_queue, shown));
        }
        QCOMPARE(CupsJobs::jobIds(m_queue, u"all"_s), before);
        QCOMPARE(m_printer->connections(), connections);
    }

    // What every print asks before its job: the default queue's facts when it is ready, else
    // every reason it is not, in CUPS's order and then the refusal of jobs.
    void readyDefaultQueue_data()
    {
        QTest::addColumn<QStringList>("commands"); // run on the queue first
        QTest::addColumn<QString>("shown");        // the reasons the message gives; empty: ready
        QTest::addRow("ready") << QStringList{} << QString();
        QTest::addRow("disabled") << QStringList{u"cupsdisable"_s} << u"paused"_s;
        QTest::addRow("rejecting jobs") << QStringList{u"cupsreject"_s} << u"not accepting jobs"_s;
        QTest::addRow("disabled and rejecting jobs")
            << QStringList{u"cupsdisable"_s, u"cupsreject"_s} << u"paused, not accepting jobs"_s;
    }
    void readyDefaultQueue()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, shown);
        for (const QString &command : std::as_const(commands))
            QVERIFY(RawQueues::Run(command, {m_queue}));

        const int connections = m_printer->connections();
        if (shown.isEmpty()) {
            const CupsQueueFacts queue = CupsQueue::ReadyDefaultQueue();
            QCOMPARE(queue.name, m_queue);
            QVERIFY(queue.raw);
            QVERIFY(!queue.stopped);
            QVERIFY(queue.acceptingJobs);
            QCOMPARE(queue.stateReasons, u"none"_s);
        } else {
            try {
                CupsQueue::ReadyDefaultQueue();
                QFAIL("no error");
            } catch (const XpError &e) {
                QCOMPARE(e.message(), u"The printer \"%1\" is not ready: %2"_s.arg(m_queue, shown));
            }
        }
        QCOMPARE(m_printer->connections(), connections); // asking sends nothing
    }

    // The queue changes between the readiness check and the job: CUPS's refusal is the error.
    void refused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addRow("queue deleted") << u"lpadmin"_s << QStringList{u"-x"_s};
        QTest::addRow("queue rejects jobs") << u"cupsreject"_s << QStringList{};
    }
    void refused()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        const CupsQueueFacts queue = CupsQueue::DefaultQueue();
        CupsQueue::CheckReady(queue);
        QVERIFY(RawQueues::Run(command, args << m_queue));

        const int connections = m_printer->connections();
        const QString prefix = u"The printer \"%1\" did not accept the job: "_s.arg(m_queue);
        try {
            SendText::ToQueue(queue, ComposeReceipt(coffeeReceipt()));
            QFAIL("no error");
        } catch (const XpError &e) {
            QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
            QVERIFY2(e.message().size() > prefix.size(), "no reason given");
            qInfo("%s", qPrintable(e.message()));
        }
        QCOMPARE(m_printer->connections(), connections);
    }
};

QTEST_GUILESS_MAIN(TestEscPosCups)
#include "tst_escpos_cups.moc"
