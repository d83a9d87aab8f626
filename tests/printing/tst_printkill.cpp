// A till killed at each step of the print sequence: after the next start, every print job has
// exactly one record, and each record says what became of its job. The killed program is
// xp_printkill; it prints to the default CUPS queue or to an emulated receipt printer.
#include "common/TwoWayPrinter.h"
#include "journal/Journal.h"
#include "printing/CupsQueue.h"
#include "printing/Printing.h"
#include "settings/SettingsStore.h"

#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPrintKill : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString journalPath() const { return m_dir.filePath(u"receipts.db"_s); }

private slots:
    void killedAtEachStep_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("step");
        for (const QString &route : {u"cups"_s, u"network"_s}) {
            for (const QString &step :
                 {u"recorded"_s, u"submitted"_s, u"finished"_s, u"settled"_s, u"none"_s})
                QTest::addRow("%s, killed at %s", qPrintable(route), qPrintable(step))
                    << route << step;
        }
    }
    void killedAtEachStep()
    {
        QFETCH(QString, route);
        QFETCH(QString, step);
        const bool cups = route == u"cups";
        if (cups && CupsQueue::DefaultQueue().name.isEmpty())
            QSKIP("no default CUPS queue");
        QFile::remove(journalPath());
        TwoWayPrinter printer;
        QStringList args{journalPath(), step, route};
        if (!cups)
            args << QString::number(printer.port());

        QProcess till;
        till.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        till.start(QStringLiteral(XP_PRINTKILL), args);
        QVERIFY(till.waitForFinished(60000));
        if (step == u"none") {
            QCOMPARE(till.exitStatus(), QProcess::NormalExit);
            QCOMPARE(till.exitCode(), 0);
        } else {
            QCOMPARE(till.exitStatus(), QProcess::CrashExit);
        }

        // The next start.
        QStringList told;
        const SettingsStore settings;
        Printing next(journalPath(), settings, {}, [&](const QString &text) { told.append(text); });
        next.settleUnfinished();
        Journal journal(journalPath());
        QVERIFY(journal.unsettled().isEmpty());
        const std::optional<StoredReceipt> stored = journal.receipt(1);
        QVERIFY2(stored, "the receipt was recorded before anything went");
        QCOMPARE(journal.lastReceiptNumber().value_or(1), 1);
        const RecordState state = stored->record.state;
        QVERIFY(state != RecordState::Sending);
        QCOMPARE(told.size(), state == RecordState::Unconfirmed && step != u"none" ? 1 : 0);

        if (cups) {
            const QString queue = stored->record.queue;
            const std::optional<JobFacts> job = CupsQueue::FindJob(queue, stored->record.jobTitle);
            switch (state) {
            case RecordState::Printed:
                QVERIFY(job);
                QCOMPARE(job->state, JobState::Completed);
                break;
            case RecordState::Unprinted:
                // Never created, or cancelled before anything of it reached the printer.
                QVERIFY(!job || !job->active());
                QVERIFY(!job || job->state != JobState::Completed);
                break;
            default:
                QVERIFY2(job, "an unconfirmed record has its job");
                break;
            }
            if (job && job->active())
                CupsQueue::CancelJob(queue, job->id);
            return;
        }
        // The receipt printer: a receipt whose bytes reached it is never unprinted, and one
        // recorded printed reached it whole.
        QStringEncoder gbk("GBK");
        const QByteArray coffee = gbk.encode(u"咖啡"_s);
        const bool reached = printer.printed().contains(coffee);
        if (reached)
            QVERIFY(state != RecordState::Unprinted);
        if (state == RecordState::Printed)
            QVERIFY(reached);
        if (step == u"recorded")
            QVERIFY(!reached);
    }
};

QTEST_GUILESS_MAIN(TestPrintKill)
#include "tst_printkill.moc"
