#include "common/CupsJobs.h"
#include "common/ReceiptPrinter.h"
#include "common/TwoWayPrinter.h"
#include "printing/CupsQueue.h"
#include "printing/ReceiptTarget.h"
#include "receipt/EscPos.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Jobs followed to their end on a real CUPS scheduler, through raw queues in front of printers
// on 127.0.0.1: none listening, one taking its data at once, one taking it slowly (the
// emulator reading in small pieces). A job is cancelled when nothing of it reached the printer,
// and never while the printer is taking it. Needs a running scheduler and the right to add
// queues (root under scripts/test).

Q_DECLARE_METATYPE(FollowLimits)
Q_DECLARE_METATYPE(JobOutcome::Result)
Q_DECLARE_METATYPE(JobState)

namespace {

// A raw queue of one test, removed with its jobs at the end.
class TestQueue
{
public:
    TestQueue(const QString &uri, const QStringList &options = {})
        : m_name(u"xiaopiao-follow-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++s_count))
    {
        m_created = RawQueues::CreateWithUri(m_name, uri, options);
    }
    ~TestQueue()
    {
        if (m_created) {
            RawQueues::Run(u"cancel"_s, {u"-a"_s, m_name});
            RawQueues::Delete(m_name);
        }
    }
    TestQueue(const TestQueue &) = delete;
    TestQueue &operator=(const TestQueue &) = delete;

    bool created() const { return m_created; }
    const QString &name() const { return m_name; }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_created = false;
};

QString socketUri(quint16 port)
{
    return u"socket://127.0.0.1:%1"_s.arg(port);
}

FollowLimits limits(int undelivered, int longSend, int giveUp)
{
    FollowLimits l;
    l.undelivered = std::chrono::milliseconds(undelivered);
    l.longSend = std::chrono::milliseconds(longSend);
    l.giveUp = std::chrono::milliseconds(giveUp);
    l.poll = 50ms;
    return l;
}

// Plain text, so that the emulator finds no status request in it: about 6 KB, two seconds for
// the slow printer.
QByteArray document()
{
    QByteArray text;
    for (int i = 0; i < 150; ++i)
        text += "receipt line " + QByteArray::number(i).rightJustified(4, '0')
                + " 0123456789abcdef\n";
    return text;
}

// A printer that reads 64 bytes every 20 ms.
PrinterScript slowPrinter()
{
    PrinterScript script;
    script.readDelayMs = 20;
    return script;
}

bool active(const QString &queue, int id)
{
    return CupsJobs::jobIds(queue, u"not-completed"_s).contains(id);
}

constexpr int JobTimeoutMs = 60000;

} // namespace

class TestCupsJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (const QString &tool : {u"lpadmin"_s, u"lpstat"_s, u"cancel"_s, u"cupsdisable"_s}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP("The CUPS tools (cups-client, cups-bsd) are needed.");
        }
        if (!RawQueues::SchedulerRunning())
            QSKIP("No CUPS scheduler: run through scripts/test, which starts one.");
        TestQueue probe(socketUri(9));
        QVERIFY2(probe.created(), "lpadmin cannot add a raw queue (the test must run as root)");
    }

    // The three printers a raw queue may find, under limits small enough for a test.
    void followed_data()
    {
        QTest::addColumn<QString>("printer"); // none (nothing listens), fast, slow
        QTest::addColumn<FollowLimits>("limits");
        QTest::addColumn<JobOutcome::Result>("result");
        QTest::addColumn<bool>("progress"); // the cashier is told it takes long
        QTest::addColumn<JobState>("end");  // the job in CUPS in the end

        QTest::addRow("nothing listens") << u"none"_s << limits(500, 5000, 20000)
                                         << JobOutcome::NotPrinted << false << JobState::Canceled;
        QTest::addRow("printer takes it") << u"fast"_s << limits(5000, 20000, 30000)
                                          << JobOutcome::Printed << false << JobState::Completed;
        // Still taking data long after `undelivered`: waited for, never cancelled.
        QTest::addRow("slow printer, past the undelivered limit")
            << u"slow"_s << limits(200, 400, 30000) << JobOutcome::Printed << true
            << JobState::Completed;
        QTest::addRow("slow printer, past the wait")
            << u"slow"_s << limits(200, 300, 700) << JobOutcome::Unconfirmed << true
            << JobState::Completed;
    }
    void followed()
    {
        QFETCH(QString, printer);
        QFETCH(FollowLimits, limits);
        QFETCH(JobOutcome::Result, result);
        QFETCH(bool, progress);
        QFETCH(JobState, end);

        ClosedPort closed;
        std::unique_ptr<TwoWayPrinter> device;
        if (printer != u"none")
            device = std::make_unique<TwoWayPrinter>(printer == u"slow" ? slowPrinter()
                                                                        : PrinterScript{});
        const quint16 port = device ? device->port() : closed.port();
        QVERIFY(port != 0);
        TestQueue queue(socketUri(port));
        QVERIFY(queue.created());

        const QByteArray bytes = document();
        const int id = CupsQueue::SubmitJob(queue.name(), bytes, CupsQueue::RawFormat);
        QVERIFY(id > 0);
        QStringList told;
        const JobOutcome outcome = CupsQueue::FollowJob(queue.name(), id, limits,
                                                        [&](const QString &text) { told << text; });
        qInfo("%s", qPrintable(outcome.reason));
        QCOMPARE(outcome.result, result);
        QCOMPARE(told,
                 progress ? QStringList{u"Still sending the receipt to \"%1\"…"_s.arg(queue.name())}
                          : QStringList{});

        if (result == JobOutcome::NotPrinted) {
            const QString prefix = u"The printer \"%1\" cannot be reached: "_s.arg(queue.name());
            QVERIFY2(outcome.reason.startsWith(prefix) && outcome.reason.size() > prefix.size(),
                     qPrintable(outcome.reason));
            // Gone from CUPS's active jobs at once: it cannot come out later.
            QVERIFY(!active(queue.name(), id));
        } else if (result == JobOutcome::Unconfirmed) {
            QVERIFY2(
                outcome.reason.startsWith(u"It is not known whether the printer \"%1\" printed "
                                          u"the receipt: "_s.arg(queue.name())),
                qPrintable(outcome.reason));
        } else {
            QCOMPARE(outcome.reason, QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!active(queue.name(), id), JobTimeoutMs);
        const std::optional<JobFacts> job = CupsQueue::JobStatus(queue.name(), id);
        QVERIFY(job);
        QCOMPARE(job->state, end);
        if (device) {
            QVERIFY(
                device->waitForPrinted(bytes.right(40), std::chrono::milliseconds(JobTimeoutMs)));
            QCOMPARE(device->printed(), bytes);
        }
    }

    // A queue that stops holds its jobs until someone starts it again: a job nothing of which
    // was sent is cancelled at once, whatever the limits.
    void stoppedQueue_data()
    {
        QTest::addColumn<bool>("disable");     // cupsdisable before the job
        QTest::addColumn<QString>("uriQuery"); // the socket backend's options
        QTest::addColumn<QStringList>("options");
        QTest::addRow("disabled") << true << QString() << QStringList{};
        // The backend gives up after its connect time-out (5 s here: its first retry), and the
        // queue's error policy stops the queue.
        QTest::addRow("backend gives up, queue stops")
            << false << u"/?contimeout=1"_s << QStringList{u"printer-error-policy=stop-printer"_s};
    }
    void stoppedQueue()
    {
        QFETCH(bool, disable);
        QFETCH(QString, uriQuery);
        QFETCH(QStringList, options);
        ClosedPort closed;
        TestQueue queue(socketUri(closed.port()) + uriQuery, options);
        QVERIFY(queue.created());
        if (disable)
            QVERIFY(RawQueues::Run(u"cupsdisable"_s, {queue.name()}));

        const int id = CupsQueue::SubmitJob(queue.name(), document(), CupsQueue::RawFormat);
        const JobOutcome outcome
            = CupsQueue::FollowJob(queue.name(), id, limits(60000, 60000, 60000));
        qInfo("%s", qPrintable(outcome.reason));
        QCOMPARE(outcome.result, JobOutcome::NotPrinted);
        const QString prefix = u"The printer \"%1\" is not ready: "_s.arg(queue.name());
        QVERIFY2(outcome.reason.startsWith(prefix) && outcome.reason.size() > prefix.size(),
                 qPrintable(outcome.reason));
        QVERIFY(!active(queue.name(), id));
        QCOMPARE(CupsQueue::JobStatus(queue.name(), id)->state, JobState::Canceled);
    }

    // Someone cancels the job (lp's cancel, the CUPS web page): not printed when the printer had
    // none of it; not known when it was taking it.
    void cancelledElsewhere_data()
    {
        QTest::addColumn<bool>("sending"); // cancelled while the printer takes the job
        QTest::addColumn<JobOutcome::Result>("result");
        QTest::addColumn<QString>("reason");
        QTest::addRow("before it reached the printer")
            << false << JobOutcome::NotPrinted
            << u"The printer \"%1\" did not print the receipt: the job was cancelled"_s;
        QTest::addRow("while the printer takes it")
            << true << JobOutcome::Unconfirmed
            << u"It is not known whether the printer \"%1\" printed the receipt: the job was "
               u"cancelled while it was being sent"_s;
    }
    void cancelledElsewhere()
    {
        QFETCH(bool, sending);
        QFETCH(JobOutcome::Result, result);
        QFETCH(QString, reason);
        ClosedPort closed;
        TwoWayPrinter slow(slowPrinter());
        TestQueue queue(socketUri(sending ? slow.port() : closed.port()));
        QVERIFY(queue.created());

        const int id = CupsQueue::SubmitJob(queue.name(), document(), CupsQueue::RawFormat);
        const auto cancel = [&] { RawQueues::Run(u"cancel"_s, {QString::number(id)}); };
        QTimer whenSending;
        if (sending) {
            // Once the backend has connected (its page counted) and the printer has data.
            connect(&whenSending, &QTimer::timeout, this, [&] {
                const std::optional<JobFacts> job = CupsQueue::JobStatus(queue.name(), id);
                if (job && job->impressions > 0 && !slow.printed().isEmpty()) {
                    whenSending.stop();
                    cancel();
                }
            });
            whenSending.start(20);
        } else {
            cancel();
        }
        const JobOutcome outcome
            = CupsQueue::FollowJob(queue.name(), id, limits(30000, 30000, 30000));
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.reason, reason.arg(queue.name()));
    }

    // The drawn path: the id returned is the job CUPS holds, found again by its title, and its
    // spooled PDF reads back the receipt.
    void drawnJobIsTheOneCupsHolds()
    {
        const QString why = CupsJobs::unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const CupsQueueFacts queue = CupsQueue::DefaultQueue();
        if (queue.raw)
            QSKIP("The default queue has no driver to draw for.");
        const QString marker = u"画%1"_s.arg(QCoreApplication::applicationPid());
        const QString title = u"小票 %1 #1"_s.arg(QCoreApplication::applicationPid());
        const QSet<int> before = CupsJobs::jobIds(queue.name, u"all"_s);

        const auto target = ReceiptTarget::ForQueue(queue, FontRecord{}, EscPosOptions{});
        const QString text = u"咖啡 12.00\n"_s + marker + u"\n"_s;
        const SentJob printed = target->send(target->render(text, {}), title);
        QCOMPARE(target->name(), queue.name);
        QCOMPARE(target->kind(), ReceiptTarget::Kind::DrawnQueue);
        QCOMPARE(CupsJobs::jobIds(queue.name, u"all"_s) - before, QSet<int>{printed.jobId});

        const std::optional<JobFacts> found = CupsQueue::FindJob(queue.name, title);
        QVERIFY(found);
        QCOMPARE(found->id, printed.jobId);
        QCOMPARE(found->name, title);

        const JobOutcome outcome
            = CupsQueue::FollowJob(queue.name, printed.jobId, limits(30000, 30000, 60000));
        QCOMPARE(outcome.result, JobOutcome::Printed);
        CupsJobs::SpooledJob job;
        QString error;
        QVERIFY2(CupsJobs::readJob(printed.jobId, &job, &error), qPrintable(error));
        QVERIFY(std::any_of(job.words.cbegin(), job.words.cend(),
                            [&](const CupsJobs::Word &w) { return w.text == marker; }));
        QCOMPARE(job.pages, 1);
    }

    // The newest of this user's jobs by its title, in whatever state; cancelled on request.
    void findAndCancelByTitle()
    {
        ClosedPort closed;
        TestQueue queue(socketUri(closed.port()));
        QVERIFY(queue.created());
        QVERIFY(RawQueues::Run(u"cupsdisable"_s, {queue.name()})); // jobs wait pending
        const QString title = u"小票 2026-12-16 #42"_s;
        const QByteArray bytes = EncodeEscPos(u"咖啡\n"_s);
        const int first = CupsQueue::SubmitJob(queue.name(), bytes, CupsQueue::RawFormat, title);
        const int other = CupsQueue::SubmitJob(queue.name(), bytes, CupsQueue::RawFormat,
                                               u"小票 2026-12-16 #43"_s);
        const int newest = CupsQueue::SubmitJob(queue.name(), bytes, CupsQueue::RawFormat, title);
        QVERIFY(first < other && other < newest);

        std::optional<JobFacts> found = CupsQueue::FindJob(queue.name(), title);
        QVERIFY(found);
        QCOMPARE(found->id, newest);
        QCOMPARE(found->state, JobState::Pending);
        QVERIFY(found->active());
        QVERIFY(!CupsQueue::FindJob(queue.name(), u"小票 2026-12-16 #44"_s));

        QVERIFY(CupsQueue::CancelJob(queue.name(), newest));
        QVERIFY(!active(queue.name(), newest));
        found = CupsQueue::FindJob(queue.name(), title);
        QVERIFY(found);
        QCOMPARE(found->id, newest);
        QCOMPARE(found->state, JobState::Canceled);
        QVERIFY(active(queue.name(), first));
    }

    // A job that completed cannot be cancelled any more.
    void completedJobIsNotCancelled()
    {
        TwoWayPrinter printer;
        TestQueue queue(socketUri(printer.port()));
        QVERIFY(queue.created());
        const int id = CupsQueue::SubmitJob(queue.name(), document(), CupsQueue::RawFormat);
        QTRY_VERIFY_WITH_TIMEOUT(!active(queue.name(), id), JobTimeoutMs);
        QVERIFY(!CupsQueue::CancelJob(queue.name(), id));
        QCOMPARE(CupsQueue::JobStatus(queue.name(), id)->state, JobState::Completed);
    }
};

QTEST_MAIN(TestCupsJobs)
#include "tst_cups_jobs.moc"
