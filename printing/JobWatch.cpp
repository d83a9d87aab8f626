#include "JobWatch.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>
#include <utility>

using namespace std::chrono;
using namespace Qt::StringLiterals;

// How CUPS 2.4.2 (Debian 12) shows a job on a raw queue whose backend is socket:// (a network
// receipt printer), asked every 250 ms with Get-Job-Attributes and Get-Printer-Attributes:
//
// - Nothing listens on the port: the job is processing (job-state-reasons job-printing) from
//   the first look on and stays so; the backend retries the connection after 5, 10, ... 30 s,
//   for a week (its contimeout). printer-state-reasons stay "none" (this backend sets no
//   connecting-to-device), printer-state-message says "The printer may not exist or is
//   unavailable at this time.", job-impressions-completed stays 0. Cancel-Job takes the job to
//   canceled (job-canceled-by-user) at once, and the queue goes idle.
// - The same with contimeout=1 in the device URI: after the 5 s retry the backend gives up
//   ("The printer is not responding."). Under printer-error-policy stop-printer the queue stops
//   (reasons "paused") and the job waits pending (printer-stopped); under retry-job the job is
//   held (pending-held, resources-are-not-ready) until the retry.
// - The printer accepts: the backend connects and at once counts its one page ("PAGE: 1 1":
//   job-impressions-completed and job-media-sheets-completed become 1), saying "Connected to
//   printer." while it writes. Once everything is written it says "Waiting for printer to
//   finish." with printer-state-reasons cups-waiting-for-job-completed, until the printer closes
//   the connection; then the job is completed.
// - A printer that reads slowly looks the same: a receipt fits the socket buffers, so CUPS
//   waits on cups-waiting-for-job-completed while the printer takes it; a document larger than
//   the buffers (4 MB here) shows "Connected to printer." until the rest is written. CUPS counts
//   no bytes sent (no job-k-octets-processed).
// - cupsdisable before the job: the queue is stopped, reasons "paused", message "Paused"; the
//   job waits pending.
// - job-printer-state-message, the job's copy of the queue's message, lags behind it: the
//   queue's own attributes are the ones to read.
//
// So a page count of the job is the sign that its backend connected and data may have reached
// the printer; before it, a cancelled job prints nothing. The messages are in the job's
// language (a Chinese till gets them in Chinese), so they are shown, never compared. On a queue
// with a driver the filters count pages before the backend connects: such a job counts as
// reached as soon as it has a page (unless the queue says connecting-to-device, which other
// backends than this one may set), which errs on the side of never cancelling a job that may
// print: it then ends Unconfirmed, not NotPrinted, when its printer is away.

namespace {

// The verdicts and what they say, translated in the context "CupsQueue" with the queue's
// other messages; %1 is the queue.
constexpr const char *CannotReach
    = QT_TRANSLATE_NOOP("CupsQueue", "The printer \"%1\" cannot be reached: %2");
constexpr const char *DidNotPrint
    = QT_TRANSLATE_NOOP("CupsQueue", "The printer \"%1\" did not print the receipt: %2");
constexpr const char *NotKnown = QT_TRANSLATE_NOOP(
    "CupsQueue", "It is not known whether the printer \"%1\" printed the receipt: %2");
constexpr const char *StillSending
    = QT_TRANSLATE_NOOP("CupsQueue", "Still sending the receipt to \"%1\"…");

// The %2 of those, when CUPS has no message of its own.
constexpr const char *NothingReached = QT_TRANSLATE_NOOP("CupsQueue", "nothing reached it in %1 s");
constexpr const char *BusyWithOtherJob
    = QT_TRANSLATE_NOOP("CupsQueue", "it is still busy with another job");
constexpr const char *JobCancelled = QT_TRANSLATE_NOOP("CupsQueue", "the job was cancelled");
constexpr const char *JobAborted
    = QT_TRANSLATE_NOOP("CupsQueue", "the job was stopped by an error");
constexpr const char *CancelledWhileSent
    = QT_TRANSLATE_NOOP("CupsQueue", "the job was cancelled while it was being sent");
constexpr const char *AbortedWhileSent
    = QT_TRANSLATE_NOOP("CupsQueue", "the job was stopped by an error while it was being sent");
constexpr const char *StoppedWhileSent
    = QT_TRANSLATE_NOOP("CupsQueue", "the printer stopped while the receipt was being sent");
constexpr const char *StillSentAfter
    = QT_TRANSLATE_NOOP("CupsQueue", "it was still being sent after %1 s");
constexpr const char *NoAnswer
    = QT_TRANSLATE_NOOP("CupsQueue", "the print system does not answer: %1");
constexpr const char *NotCancelled
    = QT_TRANSLATE_NOOP("CupsQueue", "the job could not be cancelled");

QString translated(const char *source)
{
    return QCoreApplication::translate("CupsQueue", source);
}

QString secondsText(milliseconds time)
{
    return QString::number((time.count() + 999) / 1000);
}

// CUPS's own words for the queue's trouble: its message, else its reasons; empty when none.
QString cupsSays(const QueueState &queue)
{
    if (!queue.message.trimmed().isEmpty())
        return queue.message.trimmed();
    return queue.reasons.join(u", "_s);
}

} // namespace

JobWatch::JobWatch(QString queue, const FollowLimits &limits)
    : m_queue(std::move(queue))
    , m_limits(limits)
{}

JobWatch::Step JobWatch::finish(JobOutcome::Result result, const QString &reason) const
{
    Step step;
    step.action = Action::Finish;
    step.outcome = {result, reason};
    return step;
}

JobWatch::Step JobWatch::observe(const JobFacts &job, const QueueState &queue, milliseconds elapsed)
{
    // The queue's reasons are those of the job it is processing, which is ours only while ours
    // is processing.
    const bool ours = job.state == JobState::Processing;
    const bool connecting = ours && queue.reasons.contains(u"connecting-to-device"_s);
    if ((job.impressions > 0 && !connecting)
        || (ours && queue.reasons.contains(u"cups-waiting-for-job-completed"_s))
        || job.state == JobState::Completed)
        m_reached = true;
    m_impressions = job.impressions;

    if (std::optional<Step> ended = endedJob(job, queue))
        return *ended;
    // A stopped queue (disabled, or halted by its backend) holds the job until someone starts
    // it again.
    if (job.state == JobState::Stopped || queue.stopped)
        return stoppedQueue(job, queue);
    if (!m_reached)
        return elapsed < std::min(m_limits.undelivered, m_limits.giveUp)
                   ? Step{}
                   : nothingReached(ours, queue, elapsed);

    // Some of it is on its way: never cancelled, waited for up to the limit.
    if (elapsed >= m_limits.giveUp)
        return finish(JobOutcome::Unconfirmed,
                      translated(NotKnown).arg(
                          m_queue, translated(StillSentAfter).arg(secondsText(elapsed))));
    Step step;
    if (elapsed >= m_limits.longSend && !m_progressShown) {
        m_progressShown = true;
        step.progress = translated(StillSending).arg(m_queue);
    }
    return step;
}

std::optional<JobWatch::Step> JobWatch::endedJob(const JobFacts &job, const QueueState &queue) const
{
    switch (job.state) {
    case JobState::Completed:
        return finish(JobOutcome::Printed, QString());
    case JobState::Canceled:
        return m_reached ? finish(JobOutcome::Unconfirmed,
                                  translated(NotKnown).arg(m_queue, translated(CancelledWhileSent)))
                         : finish(JobOutcome::NotPrinted,
                                  translated(DidNotPrint).arg(m_queue, translated(JobCancelled)));
    case JobState::Aborted: {
        if (m_reached)
            return finish(JobOutcome::Unconfirmed,
                          translated(NotKnown).arg(m_queue, translated(AbortedWhileSent)));
        const QString says = cupsSays(queue);
        return finish(
            JobOutcome::NotPrinted,
            translated(DidNotPrint).arg(m_queue, says.isEmpty() ? translated(JobAborted) : says));
    }
    case JobState::Pending:
    case JobState::Held:
    case JobState::Processing:
    case JobState::Stopped:
        break;
    }
    return std::nullopt;
}

// A job the stopped queue holds whole is cancelled now rather than come out later; one it was
// sending stays, and may print when the queue starts.
JobWatch::Step JobWatch::stoppedQueue(const JobFacts &job, const QueueState &queue)
{
    if (m_reached)
        return finish(JobOutcome::Unconfirmed,
                      translated(NotKnown).arg(m_queue, translated(StoppedWhileSent)));
    QString says = cupsSays(queue);
    if (says.isEmpty())
        says = job.reasons.join(u", "_s);
    m_cancelReason = CupsQueue::NotReadyText(m_queue, says);
    Step step;
    step.action = Action::Cancel;
    return step;
}

// Nothing of it reached the printer in time: it is cancelled, so that it cannot come out later
// after the cashier printed the receipt again.
JobWatch::Step JobWatch::nothingReached(bool ours, const QueueState &queue, milliseconds elapsed)
{
    QString says;
    if (!ours && queue.processing)
        says = translated(BusyWithOtherJob);
    else
        says = cupsSays(queue);
    if (says.isEmpty())
        says = translated(NothingReached).arg(secondsText(elapsed));
    m_cancelReason = translated(CannotReach).arg(m_queue, says);
    Step step;
    step.action = Action::Cancel;
    return step;
}

JobWatch::Step JobWatch::unanswered(const QString &error, milliseconds elapsed)
{
    // The job may be printing while the scheduler restarts: nothing is decided without it.
    if (elapsed < m_limits.giveUp)
        return {};
    return finish(JobOutcome::Unconfirmed,
                  translated(NotKnown).arg(m_queue, translated(NoAnswer).arg(error)));
}

JobOutcome JobWatch::afterCancel(const std::optional<JobFacts> &job) const
{
    if (!job || job->active())
        return {JobOutcome::Unconfirmed,
                translated(NotKnown).arg(m_queue, translated(NotCancelled))};
    if (job->state == JobState::Completed)
        return {JobOutcome::Printed, QString()};
    // The backend may have connected between the last look and the cancel.
    if (job->impressions > m_impressions)
        return {JobOutcome::Unconfirmed,
                translated(NotKnown).arg(m_queue, translated(CancelledWhileSent))};
    return {JobOutcome::NotPrinted, m_cancelReason};
}
