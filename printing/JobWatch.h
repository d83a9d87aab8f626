#pragma once

#include "printing/CupsQueue.h"

#include <QString>

#include <chrono>
#include <optional>

// The rules by which CupsQueue::FollowJob judges a job from what CUPS says of it and of its
// queue, apart from the asking, so that each rule can be checked against a scripted history.
// One watch follows one job.
class JobWatch
{
public:
    JobWatch(QString queue, const FollowLimits &limits);

    enum class Action {
        Wait,   // ask again after the poll interval
        Cancel, // cancel the job, then judge it with afterCancel
        Finish, // `outcome` is the verdict
    };
    struct Step
    {
        Action action = Action::Wait;
        JobOutcome outcome; // Finish: the verdict
        QString progress;   // non-empty once: tell the cashier the job is still being sent
    };

    // One look at the job and its queue, `elapsed` after following began.
    Step observe(const JobFacts &job, const QueueState &queue, std::chrono::milliseconds elapsed);

    // CUPS gave no answer on the job (the scheduler is away, or no longer knows the job).
    Step unanswered(const QString &error, std::chrono::milliseconds elapsed);

    // The verdict on a job this watch had cancelled, from what CUPS says of it afterwards
    // (nullopt: nothing).
    JobOutcome afterCancel(const std::optional<JobFacts> &job) const;

    // Whether some of the job may have reached the printer, from what was seen so far.
    bool mayHaveReachedPrinter() const { return m_reached; }

private:
    Step finish(JobOutcome::Result result, const QString &reason) const;
    std::optional<Step> endedJob(const JobFacts &job, const QueueState &queue) const;
    Step stoppedQueue(const JobFacts &job, const QueueState &queue);
    Step nothingReached(bool ours, const QueueState &queue, std::chrono::milliseconds elapsed);

    QString m_queue;
    FollowLimits m_limits;
    bool m_reached = false;
    int m_impressions = 0; // at the last look
    bool m_progressShown = false;
    QString m_cancelReason; // the NotPrinted message of a cancel asked for
};
