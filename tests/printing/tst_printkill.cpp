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

    // The till's money killed at each step of its paper to the receipt printer: after the next
    // start nothing is left sending, a paper that reached the printer is never recorded as
    // unprinted, one recorded as printed reached it, and a void or a shift close recorded before
    // its slip stays recorded.
    void killedAtEachStepOfMoney_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("step");
        for (const QString &what : {u"paid"_s, u"refund"_s}) {
            for (const QString &step :
                 {u"recorded"_s, u"submitted"_s, u"finished"_s, u"settled"_s, u"none"_s})
                QTest::addRow("%s, killed at %s", qPrintable(what), qPrintable(step))
                    << what << step;
        }
        // Their slips record nothing: only sending and its end can be interrupted.
        for (const QString &what : {u"void"_s, u"shift"_s}) {
            for (const QString &step : {u"submitted"_s, u"finished"_s, u"none"_s})
                QTest::addRow("%s, killed at %s", qPrintable(what), qPrintable(step))
                    << what << step;
        }
    }
    void killedAtEachStepOfMoney()
    {
        QFETCH(QString, what);
        QFETCH(QString, step);
        QFile::remove(journalPath());
        TwoWayPrinter printer;
        QProcess till;
        till.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XP_PRINTKILL_WHAT"_s, what);
        till.setProcessEnvironment(env);
        till.start(QStringLiteral(XP_PRINTKILL),
                   {journalPath(), step, u"network"_s, QString::number(printer.port())});
        QVERIFY(till.waitForFinished(60000));
        QCOMPARE(till.exitStatus(), step == u"none" ? QProcess::NormalExit : QProcess::CrashExit);

        const SettingsStore settings;
        Printing next(journalPath(), settings, {}, [](const QString &) {});
        next.settleUnfinished();
        Journal journal(journalPath());
        QVERIFY(journal.unsettled().isEmpty());
        QStringEncoder gbk("GBK");
        const auto reached = [&](const QString &text) {
            return printer.printed().contains(QByteArray(gbk.encode(text)));
        };
        const auto check = [&](RecordState state, bool came) {
            QVERIFY(state != RecordState::Sending);
            if (came)
                QVERIFY(state != RecordState::Unprinted);
            if (state == RecordState::Printed)
                QVERIFY(came);
            if (step == u"recorded")
                QVERIFY(!came);
        };
        if (what == u"paid") {
            const std::optional<StoredReceipt> stored = journal.receipt(1);
            QVERIFY(stored);
            QCOMPARE(journal.saleFacts(1), (SaleFacts{PaymentMethod::Cash, 5000, 2600, 2}));
            // Both copies are one job: the second one came out whenever the first did whole.
            check(stored->record.state, reached(u"顾客联"_s));
            if (stored->record.state == RecordState::Printed)
                QVERIFY(reached(u"商户联"_s));
        } else if (what == u"refund") {
            const QList<RefundRecord> refunds = journal.refundsOf(1);
            QCOMPARE(refunds.size(), 1);
            check(refunds.first().state, reached(u"退货单"_s));
            QCOMPARE(journal.summary(QDate::currentDate()).refunds,
                     refunds.first().state == RecordState::Unprinted ? 0 : 1);
        } else if (what == u"void") {
            QVERIFY(journal.voidOf(1));
            QCOMPARE(journal.summary(QDate::currentDate()).voids, 1);
        } else {
            QCOMPARE(journal.summary(QDate::currentDate()).shifts.size(), 1);
        }
        QVERIFY(journal.verifyChain().intact);
    }
};

QTEST_GUILESS_MAIN(TestPrintKill)
#include "tst_printkill.moc"
