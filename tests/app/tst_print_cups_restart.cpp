/*
 * Stops and restarts a real cupsd under one open window, using the same print button before and
 * after. The steps depend on their order: the default queue is looked up while the server is still
 * up, the outage is confirmed before the first click, and the second click waits until both the
 * scheduler and the default printer are back. The window is never rebuilt, so it has to find the
 * printer again by itself.
 */
#include "common/CupsJobs.h"

#include "WindowFixture.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace CupsJobs;

// The print server goes away between two prints and comes back: the first print says so and
// keeps the goods; the next one, after the restart, prints.
class TestPrintCupsRestart : public QObject
{
    Q_OBJECT

    static bool schedulerRunning()
    {
        return run(u"lpstat"_s, {u"-r"_s}).contains(u"scheduler is running"_s);
    }

    // Polls up to 300 times with a 100 ms pause, so it gives up after 30 seconds plus the time
    // lpstat takes. The same loop serves both directions, stopping and starting.
    static bool waitFor(bool running)
    {
        for (int i = 0; i < 300; ++i) {
            if (schedulerRunning() == running)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        if (qgetenv("XP_CUPS_RESTARTABLE") != "1")
            QSKIP(
                "Stops and starts the print server: only under scripts/test, which runs its own.");
        if (const QString reason = unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
    }

    void printAfterTheServerCameBack()
    {
        const QString marker = u"重启"_s + QString::number(QCoreApplication::applicationPid());
        WindowFixture f((u"[user]\ndw="_s + marker + u"\n"_s).toUtf8());
        f.desktop.answers = {true};
        f.open();
        f.totalEdit()->setText(u"8.00"_s);
        // Must be read before cupsd is stopped, since no default printer can be found while it is
        // down.
        const QString queue = QPrinterInfo::defaultPrinter().printerName();

        QVERIFY(QProcess::execute(u"pkill"_s, {u"-x"_s, u"cupsd"_s}) == 0);
        QVERIFY2(waitFor(false), "the scheduler did not stop");
        f.printButton()->click();
        QCOMPARE(f.desktop.errors,
                 QStringList{u"There is no default printer currently selected."_s});
        QVERIFY(f.desktop.asked.isEmpty());
        QCOMPARE(f.totalEdit()->text(), u"8.00"_s);

        // cupsd without -f detaches; scripts/test stops every cupsd it is responsible for.
        QVERIFY(QProcess::execute(u"cupsd"_s, {}) == 0);
        QVERIFY2(waitFor(true), "the scheduler did not come back");
        QTRY_VERIFY_WITH_TIMEOUT(!QPrinterInfo::defaultPrinter().isNull(), 30000);

        const QSet<int> before = jobIds(queue, u"all"_s);
        f.printButton()->click();
        // The one error is still that of the first click; the second added none.
        QCOMPARE(f.desktop.errors.size(), 1);
        QCOMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        const QSet<int> added = jobIds(queue, u"all"_s) - before;
        QCOMPARE(added.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(jobIds(queue, u"completed"_s).contains(added), 120000);
        SpooledJob job;
        QString error;
        QVERIFY2(findJob(added, marker, &job, &error) > 0, qPrintable(error));
        QVERIFY(f.totalEdit()->text().isEmpty());
    }
};

QTEST_MAIN(TestPrintCupsRestart)
#include "tst_print_cups_restart.moc"
