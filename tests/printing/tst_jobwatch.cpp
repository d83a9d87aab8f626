/*
 * Replays scripted histories of a print job and its queue through JobWatch and checks the verdict
 * it reaches. Each data row holds timed looks, the expected last action and, for rows that end,
 * the outcome and its reason. The looks go to the watch in order with their times passed in, so a
 * minute of following takes no real time and needs no scheduler. When the last step asks for a
 * cancel, the row's afterCancel facts go to the watch too, and the outcome comes from there; a
 * finishing step carries its own.
 */
#include "printing/JobWatch.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The rules that judge a followed job, against histories of what CUPS says, written the way a
// real scheduler shows them (see JobWatch.cpp): a job is cancelled only while nothing of it can
// have reached the printer, and a job that may print is never reported as not printed.

namespace {

// One look at the job and its queue.
struct Look
{
    int at = 0; // ms after following began
    JobState state = JobState::Processing;
    int impressions = 0;
    QStringList reasons; // the queue's
    QString message;     // the queue's
    bool stopped = false;
    bool processing = true;
    // When false, only the time of the look is used: rules() calls unanswered() instead of
    // observe() and ignores the other fields.
    bool answered = true;
};

struct History
{
    // In time order. Each look before the last must leave the watch waiting, or rules() fails at
    // the next one.
    QList<Look> looks;
    // What CUPS says of the job after the watch cancelled it; none: no answer.
    std::optional<JobFacts> afterCancel;
};

// The id is the same for each look and for the answer after a cancel, so the watch sees one job
// throughout.
JobFacts jobIn(JobState state, int impressions = 0)
{
    JobFacts job;
    job.id = 12;
    job.state = state;
    job.impressions = impressions;
    return job;
}

const QString Unreachable = u"The printer may not exist or is unavailable at this time."_s;

// The wording shared by the unconfirmed outcomes that have ended. Rows still waiting expect no
// reason, since theirs isn't compared.
QString notKnown(const QString &why)
{
    return u"It is not known whether the printer \"Till\" printed the receipt: "_s + why;
}

} // namespace

// Test data cells are stored as QVariant, so the row types are declared as metatypes.
Q_DECLARE_METATYPE(History)
Q_DECLARE_METATYPE(JobOutcome::Result)

class TestJobWatch : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        // Each row streams its values in the order of these columns. In "wait" rows the result and
        // reason are only fillers: rules() returns before comparing them.
        QTest::addColumn<History>("history");
        QTest::addColumn<QString>("action"); // the last step: wait, finish, or cancel
        QTest::addColumn<JobOutcome::Result>("result");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("progress"); // texts for the cashier along the way

        // A look at a job being processed on a running queue; the impressions and the queue's
        // message are what vary.
        const auto processing = [](int at, int impressions = 0, QString message = {}) {
            Look look;
            look.at = at;
            look.impressions = impressions;
            look.message = std::move(message);
            return look;
        };
        // Rows copy their looks, so changing the time of this one further down leaves the first
        // row at 400 ms.
        Look completed;
        completed.at = 400;
        completed.state = JobState::Completed;
        completed.impressions = 1;
        completed.processing = false;

        QTest::addRow("completed")
            << History{{completed}, {}} << u"finish"_s << JobOutcome::Printed << QString() << 0;

        // Nothing listens on the printer's port: the backend retries for a week.
        const History unreachable{{processing(0, 0, Unreachable), processing(5000, 0, Unreachable),
                                   processing(10000, 0, Unreachable)},
                                  jobIn(JobState::Canceled)};
        // The looks at 0 and 5000 ms must still wait; the one at 10000 ms reaches the limit and
        // cancels. The rows on what the cancel found reuse these looks and vary only the answer.
        QTest::addRow("unreachable until the limit")
            << unreachable << u"cancel"_s << JobOutcome::NotPrinted
            << u"The printer \"Till\" cannot be reached: "_s + Unreachable << 0;
        // 10 ms short of the limit, the same message still means waiting.
        QTest::addRow("unreachable, before the limit")
            << History{{processing(0, 0, Unreachable), processing(9990, 0, Unreachable)}, {}}
            << u"wait"_s << JobOutcome::Unconfirmed << QString() << 0;
        // With no queue message to quote, the reason falls back to the time that passed.
        QTest::addRow("nothing said, nothing sent")
            << History{{processing(0), processing(10000)}, jobIn(JobState::Canceled)} << u"cancel"_s
            << JobOutcome::NotPrinted
            << u"The printer \"Till\" cannot be reached: nothing reached it in 10 s"_s << 0;

        // The queue's message speaks of the job ahead, so the expected reason must not quote it:
        // "Connected to printer." would be false for this pending job.
        Look behind;
        behind.at = 10000;
        behind.state = JobState::Pending;
        behind.message = u"Connected to printer."_s; // the other job's
        QTest::addRow("waiting behind another job")
            << History{{behind}, jobIn(JobState::Canceled)} << u"cancel"_s << JobOutcome::NotPrinted
            << u"The printer \"Till\" cannot be reached: it is still busy with another job"_s << 0;

        // The backend gave up and the error policy held the job for a retry.
        Look held;
        held.state = JobState::Held;
        held.processing = false;
        held.message = u"The printer is not responding."_s;
        Look heldLater = held;
        held.at = 5000;
        heldLater.at = 10000;
        QTest::addRow("held for a retry")
            << History{{held, heldLater}, jobIn(JobState::Canceled)} << u"cancel"_s
            << JobOutcome::NotPrinted
            << u"The printer \"Till\" cannot be reached: The printer is not responding."_s << 0;

        // A queue that stops holds the job until someone starts it again.
        Look stopped;
        // A stopped queue cancels at 100 ms, without waiting for the 10 s limit. The queue's
        // message is preferred as the reason; the row after this one clears it and gets "paused"
        // from the state reasons.
        stopped.at = 100;
        stopped.state = JobState::Pending;
        stopped.stopped = true;
        stopped.processing = false;
        stopped.reasons = QStringList{u"paused"_s};
        stopped.message = u"The printer is not responding."_s;
        QTest::addRow("queue stopped, nothing sent")
            << History{{stopped}, jobIn(JobState::Canceled)} << u"cancel"_s
            << JobOutcome::NotPrinted
            << u"The printer \"Till\" is not ready: The printer is not responding."_s << 0;
        Look disabled = stopped;
        disabled.message.clear();
        QTest::addRow("queue disabled, nothing sent")
            << History{{disabled}, jobIn(JobState::Canceled)} << u"cancel"_s
            << JobOutcome::NotPrinted << u"The printer \"Till\" is not ready: paused"_s << 0;
        // One impression turns the same stop from a cancel into an unconfirmed finish, because
        // part of the receipt may be on paper.
        Look stoppedAfter = stopped;
        stoppedAfter.impressions = 1;
        QTest::addRow("queue stopped while sending")
            << History{{processing(0, 1), stoppedAfter}, {}} << u"finish"_s
            << JobOutcome::Unconfirmed
            << notKnown(u"the printer stopped while the receipt was being sent"_s) << 0;

        // A printer that takes its data slowly: never cancelled.
        Look finishing = processing(12000);
        // No impression is counted and 12 s have passed, yet the job isn't cancelled: this state
        // reason alone shows that the printer has been sent data.
        finishing.reasons = QStringList{u"cups-waiting-for-job-completed"_s};
        completed.at = 15000;
        // Several looks fall in the slow stretch, but the cashier is told only once.
        QTest::addRow("slow printer, completed")
            << History{{processing(0, 1), processing(2000, 1), processing(3000, 1),
                        processing(8000, 1), completed},
                       {}}
            << u"finish"_s << JobOutcome::Printed << QString() << 1;
        QTest::addRow("printer finishing, no page counted")
            << History{{processing(0), finishing}, {}} << u"wait"_s << JobOutcome::Unconfirmed
            << QString() << 1;
        // At 60 s the watch stops following but leaves the job alone, as it may still print.
        QTest::addRow("slow printer, given up")
            << History{{processing(0, 1), processing(4000, 1), processing(60000, 1)}, {}}
            << u"finish"_s << JobOutcome::Unconfirmed
            << notKnown(u"it was still being sent after 60 s"_s) << 1;

        // Pages a driver's filters counted while the backend is still connecting.
        Look connecting = processing(10000, 1, u"Connecting to printer."_s);
        // This reason outweighs the impression: the page was counted before the printer was
        // connected. The cancelled job still shows one impression and counts as not printed,
        // whereas after the unreachable looks, which showed none, the same answer leaves the
        // outcome unconfirmed.
        connecting.reasons = QStringList{u"connecting-to-device"_s};
        QTest::addRow("connecting, pages filtered")
            << History{{connecting}, jobIn(JobState::Canceled, 1)} << u"cancel"_s
            << JobOutcome::NotPrinted
            << u"The printer \"Till\" cannot be reached: Connecting to printer."_s << 0;

        // Someone else ended it.
        Look cancelled;
        cancelled.state = JobState::Canceled;
        cancelled.processing = false;
        QTest::addRow("cancelled before sending")
            << History{{cancelled}, {}} << u"finish"_s << JobOutcome::NotPrinted
            << u"The printer \"Till\" did not print the receipt: the job was cancelled"_s << 0;
        Look cancelledAfter = cancelled;
        cancelledAfter.at = 200;
        cancelledAfter.impressions = 1;
        QTest::addRow("cancelled while sending")
            << History{{processing(0, 1), cancelledAfter}, {}} << u"finish"_s
            << JobOutcome::Unconfirmed
            << notKnown(u"the job was cancelled while it was being sent"_s) << 0;
        // Copied from the cancelled look, so no impression is counted; the queue's message
        // replaces the generic reason.
        Look aborted = cancelled;
        aborted.state = JobState::Aborted;
        aborted.message = u"Filter failed"_s;
        QTest::addRow("aborted before sending")
            << History{{aborted}, {}} << u"finish"_s << JobOutcome::NotPrinted
            << u"The printer \"Till\" did not print the receipt: Filter failed"_s << 0;

        // What the cancel found.
        QTest::addRow("connected just before the cancel")
            << History{unreachable.looks, jobIn(JobState::Canceled, 1)} << u"cancel"_s
            << JobOutcome::Unconfirmed
            << notKnown(u"the job was cancelled while it was being sent"_s) << 0;
        // The job's final state wins over the request to cancel: it completed, so it is reported
        // as printed.
        QTest::addRow("completed just before the cancel")
            << History{unreachable.looks, jobIn(JobState::Completed, 1)} << u"cancel"_s
            << JobOutcome::Printed << QString() << 0;
        // A job still processing after the cancel may yet print, so it can't be called not
        // printed. No answer at all is judged the same way.
        QTest::addRow("cancel did not take")
            << History{unreachable.looks, jobIn(JobState::Processing)} << u"cancel"_s
            << JobOutcome::Unconfirmed << notKnown(u"the job could not be cancelled"_s) << 0;
        QTest::addRow("no answer after the cancel")
            << History{unreachable.looks, std::nullopt} << u"cancel"_s << JobOutcome::Unconfirmed
            << notKnown(u"the job could not be cancelled"_s) << 0;

        // The scheduler restarts while the job may be printing.
        Look away;
        // Silence isn't held to the 10 s limit: at 59 s the watch still waits, though no
        // impression was seen, and at 60 s it gives up without a cancel.
        away.answered = false;
        Look stillAway = away;
        stillAway.at = 59000;
        QTest::addRow("scheduler away for a while")
            << History{{processing(0), away, stillAway}, {}} << u"wait"_s << JobOutcome::Unconfirmed
            << QString() << 0;
        stillAway.at = 60000;
        QTest::addRow("scheduler away to the end")
            << History{{processing(0), away, stillAway}, {}} << u"finish"_s
            << JobOutcome::Unconfirmed
            << notKnown(u"the print system does not answer: Connection refused"_s) << 0;
    }

    // Feeds the looks to one watch, counts the progress texts, then checks the last step and,
    // unless the row ends waiting, the outcome.
    void rules()
    {
        QFETCH(History, history);
        QFETCH(QString, action);
        QFETCH(JobOutcome::Result, result);
        QFETCH(QString, reason);
        QFETCH(int, progress);

        // Default limits: the rows' times and the "10 s" and "60 s" in their reasons depend on
        // them, so a changed default means changed rows.
        JobWatch watch(u"Till"_s, FollowLimits{});
        JobWatch::Step step;
        int shown = 0;
        for (const Look &look : std::as_const(history.looks)) {
            // Also checks that a newly made step means waiting, since it runs before the first
            // look.
            QCOMPARE(step.action, JobWatch::Action::Wait); // no step after a verdict
            const auto at = std::chrono::milliseconds(look.at);
            if (look.answered) {
                const QueueState queue{look.stopped, look.processing, look.reasons, look.message};
                step = watch.observe(jobIn(look.state, look.impressions), queue, at);
            } else {
                step = watch.unanswered(u"Connection refused"_s, at);
            }
            // An empty text means there is nothing new to show, so only the others are counted.
            if (!step.progress.isEmpty()) {
                QCOMPARE(step.progress, u"Still sending the receipt to \"Till\"…"_s);
                ++shown;
            }
        }
        QCOMPARE(shown, progress);
        if (action == u"wait") {
            QCOMPARE(step.action, JobWatch::Action::Wait);
            return;
        }
        JobOutcome outcome;
        if (action == u"cancel") {
            QCOMPARE(step.action, JobWatch::Action::Cancel);
            // Asked only after a Cancel step: the verdict must wait for what CUPS says of the job
            // once cancelled.
            outcome = watch.afterCancel(history.afterCancel);
        } else {
            QCOMPARE(step.action, JobWatch::Action::Finish);
            outcome = step.outcome;
        }
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.reason, reason);
    }
};

QTEST_GUILESS_MAIN(TestJobWatch)
#include "tst_jobwatch.moc"
