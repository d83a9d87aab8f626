#include "common/CupsJobs.h"
#include "common/SampleReceipt.h"
#include "base/Error.h"
#include "journal/Journal.h"
#include "printing/Printing.h"
#include "receipt/Receipt.h"
#include "settings/SettingsStore.h"

#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using namespace CupsJobs;

// The print commands on the default CUPS queue (a cups-pdf queue under scripts/test) with a
// journal of their own: a receipt and its reprint are recorded when CUPS holds their jobs, and
// a queue that is not ready stops every print before a job or a record exists.

class TestPrinting : public QObject
{
    Q_OBJECT

private:
    QString m_queue;
    QTemporaryDir m_dir;
    const SettingsStore m_settings; // the default queue, nothing besides the boxes

    static bool runTool(const QString &tool, const QStringList &args)
    {
        bool ok = false;
        run(tool, args, &ok);
        return ok;
    }

private slots:
    void initTestCase()
    {
        const QString why = unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        m_queue = QPrinterInfo::defaultPrinter().printerName();
        QVERIFY(m_dir.isValid());
    }
    // The queue as every test starts from it, whatever the one before did to it.
    void cleanup()
    {
        runTool(u"cupsenable"_s, {m_queue});
        runTool(u"cupsaccept"_s, {m_queue});
    }

    void printedReceiptAndReprintAreRecorded()
    {
        Printing printing(m_dir.filePath(u"ready.db"_s), m_settings);
        const ReceiptInput input = CoffeeReceipt();
        const QSet<int> before = jobIds(m_queue, u"all"_s);

        printing.printReceipt(input, FontRecord{}, EscPosOptions{});
        QCOMPARE((jobIds(m_queue, u"all"_s) - before).size(), 1);
        QCOMPARE(printing.journal().lastReceiptNumber(), std::optional<qint64>(1));
        const std::optional<StoredReceipt> stored = printing.journal().receipt(1);
        QVERIFY(stored);
        QCOMPARE(stored->record.queue, m_queue);
        QCOMPARE(stored->record.printedText, ComposeReceipt(input));
        QCOMPARE(stored->record.totalFen, 2400);

        printing.reprint(1, FontRecord{}, EscPosOptions{});
        QCOMPARE((jobIds(m_queue, u"all"_s) - before).size(), 2);
        QCOMPARE(printing.journal().lastReceiptNumber(), std::optional<qint64>(1));
        const QList<ReprintRecord> reprints = printing.journal().reprints(1);
        QCOMPARE(reprints.size(), 1);
        QCOMPARE(reprints.first().queue, m_queue);
    }

    // Each print asks for the ready default queue first: a stopped queue or one that takes no
    // jobs gets no job, and the journal no record.
    void notReadyPrintsAndRecordsNothing_data()
    {
        QTest::addColumn<QString>("print"); // receipt, reprint or unrecorded (the day summary)
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("shown"); // the reasons the message gives
        for (const QString &print : {u"receipt"_s, u"reprint"_s, u"unrecorded"_s}) {
            QTest::addRow("%s, disabled", qPrintable(print))
                << print << u"cupsdisable"_s << u"paused"_s;
            QTest::addRow("%s, rejecting jobs", qPrintable(print))
                << print << u"cupsreject"_s << u"not accepting jobs"_s;
        }
    }
    void notReadyPrintsAndRecordsNothing()
    {
        QFETCH(QString, print);
        QFETCH(QString, command);
        QFETCH(QString, shown);
        Printing printing(m_dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + u".db"_s),
                          m_settings);
        std::optional<qint64> last;
        if (print == u"reprint") {
            printing.printReceipt(CoffeeReceipt(), FontRecord{}, EscPosOptions{});
            last = 1;
        }
        QVERIFY(runTool(command, {m_queue}));
        const QSet<int> before = jobIds(m_queue, u"all"_s);

        try {
            if (print == u"receipt")
                printing.printReceipt(CoffeeReceipt(), FontRecord{}, EscPosOptions{});
            else if (print == u"reprint")
                printing.reprint(1, FontRecord{}, EscPosOptions{});
            else
                printing.printUnrecorded(u"日结\n"_s, FontRecord{}, EscPosOptions{});
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"The printer \"%1\" is not ready: %2"_s.arg(m_queue, shown));
        }
        QCOMPARE(jobIds(m_queue, u"all"_s), before);
        QCOMPARE(printing.journal().lastReceiptNumber(), last);
        if (last)
            QVERIFY(printing.journal().reprints(*last).isEmpty());
    }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
