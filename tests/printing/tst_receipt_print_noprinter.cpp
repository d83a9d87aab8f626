#include "printing/CupsQueue.h"
#include "printing/Printer.h"
#include "base/Error.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"

#include <QApplication>
#include <QPrinterInfo>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Printing with no printer system in reach. CUPS_SERVER points at a closed local port before
// anything asks for printers, so this runs as its own program.

namespace {

// The job list of the real scheduler, asked without our CUPS_SERVER; empty text when it is
// not running.
QString realJobList()
{
    QProcess lpstat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"CUPS_SERVER"_s);
    lpstat.setProcessEnvironment(env);
    lpstat.start(u"lpstat"_s, {u"-W"_s, u"all"_s, u"-o"_s});
    if (!lpstat.waitForFinished(30000) || lpstat.exitCode() != 0)
        return QString();
    return QString::fromUtf8(lpstat.readAllStandardOutput());
}

} // namespace

class TestReceiptPrintNoPrinter : public QObject
{
    Q_OBJECT

private slots:
    void noDefaultPrinterIsAnErrorAndPrintsNothing()
    {
        QVERIFY(QPrinterInfo::defaultPrinter().isNull());
        const QString jobsBefore = realJobList();

        ReceiptInput in;
        in.margins.leadingSpaces = u"2"_s;
        in.margins.blankBefore = u"1"_s;
        in.margins.blankAfter = u"1"_s;
        in.merchantName = u"星光咖啡馆"_s;
        in.date = QDate(2013, 7, 24);
        in.lines[0] = {u"咖啡"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s};
        in.total = u"24.00"_s;
        try {
            PrintText(ComposeReceipt(in), FontRecord());
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"There is no default printer currently selected"_s);
        }
        QCOMPARE(realJobList(), jobsBefore);
    }

    // The raw path to a receipt printer: the same message when there is no default printer,
    // and a job that cannot be sent says so with CUPS's reason.
    void rawQueueWithoutScheduler()
    {
        try {
            CupsQueue::DefaultQueue();
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), NoDefaultPrinterMessage());
        }
        const QString prefix = u"The printer \"Receipt\" did not accept the job: "_s;
        try {
            CupsQueue::SubmitJob(u"Receipt"_s, EncodeEscPos(u"咖啡\n"_s), CupsQueue::RawFormat);
            QFAIL("no error");
        } catch (const XpError &e) {
            QVERIFY2(e.message().startsWith(prefix) && e.message().size() > prefix.size(),
                     qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(XpError, CupsQueue::FindJob(u"Receipt"_s, u"小票 1"_s));
    }

    // A job followed while the scheduler is away is not known to be printed or not: it may be
    // printing while the scheduler restarts, so nothing is cancelled and nothing is claimed.
    void followingWithoutScheduler()
    {
        FollowLimits limits;
        limits.undelivered = std::chrono::milliseconds(100);
        limits.longSend = std::chrono::milliseconds(100);
        limits.giveUp = std::chrono::milliseconds(300);
        limits.poll = std::chrono::milliseconds(50);
        const JobOutcome outcome = CupsQueue::FollowJob(u"Receipt"_s, 7, limits);
        QCOMPARE(outcome.result, JobOutcome::Unconfirmed);
        const QString prefix
            = u"It is not known whether the printer \"Receipt\" printed the receipt: "
              u"the print system does not answer: "_s;
        QVERIFY2(outcome.reason.startsWith(prefix) && outcome.reason.size() > prefix.size(),
                 qPrintable(outcome.reason));
        QVERIFY(!CupsQueue::CancelJob(u"Receipt"_s, 7));
        QVERIFY(!CupsQueue::JobStatus(u"Receipt"_s, 7));
    }

    // The ready default queue of every print: no default queue is that message too.
    void readyDefaultQueueWithoutScheduler()
    {
        try {
            CupsQueue::ReadyDefaultQueue();
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), NoDefaultPrinterMessage());
        }
    }
};

int main(int argc, char **argv)
{
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    QApplication app(argc, argv);
    TestReceiptPrintNoPrinter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receipt_print_noprinter.moc"
