#include "common/ClosedPort.h"
#include "common/ReceiptPrinter.h"
#include "base/Error.h"
#include "printing/CupsQueue.h"
#include "printing/PrinterDiscovery.h"
#include "printing/PrinterTrial.h"
#include "receipt/TestSlip.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The printer set-up against a real CUPS scheduler: the queues it lists (a raw queue in front
// of an emulated receipt printer among them), the test slip as a raw job, and the user's
// default queue chosen as `lpoptions -d` does. This process keeps its lpoptions in a folder of
// its own (HOME and CUPS_SERVERROOT, see main), so no other program's default changes.

namespace {

FoundPrinter queueNamed(const QString &name)
{
    for (const FoundPrinter &p : CupsQueues()) {
        if (p.name == name)
            return p;
    }
    return {};
}

} // namespace

class TestPrinterSetupCups : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EmulatedReceiptPrinter> m_printer;
    QString m_rawQueue;
    QString m_drawnQueue;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"lpadmin"_s).isEmpty())
            QSKIP("The CUPS tools (cups-client) are needed.");
        if (!RawQueues::SchedulerRunning())
            QSKIP("No CUPS scheduler: run through scripts/test, which starts one.");
        m_drawnQueue = CupsQueue::DefaultQueue().name; // the PDF printer of scripts/test
        m_printer = std::make_unique<EmulatedReceiptPrinter>();
        QVERIFY2(m_printer->port() != 0, "cannot listen on 127.0.0.1");
        m_rawQueue = u"xiaopiao-setup-%1"_s.arg(QCoreApplication::applicationPid());
        QVERIFY2(RawQueues::Create(m_rawQueue, m_printer->port()), "lpadmin cannot add a queue");
    }
    void cleanupTestCase()
    {
        if (!m_rawQueue.isEmpty())
            RawQueues::Delete(m_rawQueue);
    }

    // Every queue, the default first; a raw queue known as raw, a driver's queue as drawn.
    void listsTheQueues()
    {
        const QList<FoundPrinter> queues = CupsQueues();
        QVERIFY(!queues.isEmpty());
        QCOMPARE(queues.first().name, m_drawnQueue);
        QVERIFY(queues.first().isDefault);
        const FoundPrinter raw = queueNamed(m_rawQueue);
        QCOMPARE(raw.kind, FoundPrinter::Kind::CupsQueue);
        QVERIFY(raw.queue.raw);
        QVERIFY(!raw.isDefault);
        QVERIFY(raw.queue.acceptingJobs && !raw.queue.stopped);
        QVERIFY(!queueNamed(m_drawnQueue).queue.raw);
    }

    void probeOfAQueue()
    {
        // The printer behind a socket:// queue is tried: here it takes the connection.
        const ProbeResult raw = ProbePrinter(queueNamed(m_rawQueue));
        QVERIFY2(raw.ready && raw.text.contains(u"no driver"_s), qPrintable(raw.text));
        QVERIFY2(raw.text.contains(u"127.0.0.1:%1, can be reached"_s.arg(m_printer->port())),
                 qPrintable(raw.text));
        QVERIFY(!raw.answers);
        QVERIFY(m_printer->waitForJobs(1, 5s)); // the probe's connection, with nothing in it
        QVERIFY(m_printer->jobs().first().isEmpty());

        QVERIFY(RawQueues::Run(u"cupsreject"_s, {m_rawQueue}));
        const ProbeResult refusing = ProbePrinter(queueNamed(m_rawQueue));
        QVERIFY(RawQueues::Run(u"cupsaccept"_s, {m_rawQueue}));
        QVERIFY(!refusing.ready);
        QVERIFY2(refusing.text.contains(u"not accepting jobs"_s), qPrintable(refusing.text));
    }

    // A queue CUPS calls ready in front of a printer that cannot be reached is not ready; a
    // queue whose printer cannot be asked (a driver's PDF printer) says so.
    void probeBehindTheQueue()
    {
        ClosedPort closed;
        QVERIFY(closed.port() != 0);
        const QString unreachable
            = u"xiaopiao-unreachable-%1"_s.arg(QCoreApplication::applicationPid());
        QVERIFY(
            RawQueues::CreateWithUri(unreachable, u"socket://127.0.0.1:%1"_s.arg(closed.port())));
        const ProbeResult away = ProbePrinter(queueNamed(unreachable));
        RawQueues::Delete(unreachable);
        QVERIFY(!away.ready);
        QVERIFY2(away.text.startsWith(u"The queue \"%1\" takes jobs, but the printer behind it, "
                                      u"127.0.0.1:%2, cannot be reached: "_s.arg(unreachable)
                                          .arg(closed.port())),
                 qPrintable(away.text));

        const ProbeResult drawn = ProbePrinter(queueNamed(m_drawnQueue));
        QVERIFY(drawn.ready);
        QVERIFY2(drawn.text.endsWith(u"The printer itself cannot be asked."_s),
                 qPrintable(drawn.text));
    }

    // A raw queue gets the slip's bytes as they are; a driver's queue gets no job.
    void testSlipOnQueues()
    {
        const qsizetype before = m_printer->jobs().size();
        const QString said = PrintTestSlip(queueNamed(m_rawQueue), 48, false, true);
        QVERIFY2(said.contains(m_rawQueue), qPrintable(said));
        QVERIFY2(m_printer->waitForJobs(before + 1, 60s), "the raw queue sent nothing");
        QCOMPARE(m_printer->jobs().value(before), EncodeTestSlip(48, false));

        const QString drawn = PrintTestSlip(queueNamed(m_drawnQueue), 48, false, true);
        QVERIFY2(drawn.contains(u"print a normal receipt"_s), qPrintable(drawn));
        QCOMPARE(CupsQueue::FindJob(m_drawnQueue, u"Test page"_s), std::nullopt);
    }

    // The chosen queue becomes the default the print command finds; the previous one is
    // restored after.
    void userDefault()
    {
        const QString previous = CupsQueue::DefaultQueue().name;
        SetUserDefaultQueue(m_rawQueue);
        const QString chosen = CupsQueue::DefaultQueue().name;
        const QList<FoundPrinter> queues = CupsQueues();
        SetUserDefaultQueue(previous);
        QCOMPARE(chosen, m_rawQueue);
        QCOMPARE(queues.first().name, m_rawQueue);
        QVERIFY(queues.first().isDefault);
        QCOMPARE(CupsQueue::DefaultQueue().name, previous);
    }

    void userDefaultOfNoQueue()
    {
        QVERIFY_THROWS_EXCEPTION(XpError, SetUserDefaultQueue(u"no-such-queue-here"_s));
    }
};

int main(int argc, char **argv)
{
    // libcups reads these once per thread, at its first call: before anything else.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("CUPS_SERVERROOT", home.path().toLocal8Bit());
    // The test slip draws a line its code page lacks in a font.
    QGuiApplication app(argc, argv);
    TestPrinterSetupCups test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printersetup_cups.moc"
