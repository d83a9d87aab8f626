#include "UnfinishedPrints.h"

#include "base/Error.h"
#include "journal/Journal.h"
#include "printing/CupsQueue.h"
#include "printing/ReceiptTarget.h"

#include <QCoreApplication>

namespace {

// Translated in the context "Printing", with the print command's messages.
constexpr const char *SettledUnconfirmedMessage = QT_TRANSLATE_NOOP(
    "Printing", "The program stopped while receipt %1 was being printed. Check whether it came "
                "out; if not, reprint it from the receipt journal.");

// What became of a CUPS job a previous run left sending, found by its title.
RecordState settledQueueState(const UnsettledRecord &record)
{
    const std::optional<JobFacts> job = CupsQueue::FindJob(record.queue, record.jobTitle);
    if (!job)
        return RecordState::Unprinted; // never created
    switch (job->state) {
    case JobState::Completed:
        return RecordState::Printed;
    case JobState::Canceled:
    case JobState::Aborted:
        return job->impressions > 0 ? RecordState::Unconfirmed : RecordState::Unprinted;
    case JobState::Pending:
    case JobState::Held:
        // Nothing of it has gone yet: cancelled, it never comes out.
        if (CupsQueue::CancelJob(record.queue, job->id))
            return RecordState::Unprinted;
        break;
    case JobState::Processing:
    case JobState::Stopped:
        break;
    }
    // It may be coming out now: left to CUPS, and to the cashier's eyes.
    const std::optional<JobFacts> now = CupsQueue::JobStatus(record.queue, job->id);
    return now && now->state == JobState::Completed ? RecordState::Printed
                                                    : RecordState::Unconfirmed;
}

} // namespace

void SettleUnfinished(Journal &journal, const std::function<void(const QString &text)> &tell)
{
    QList<qint64> unconfirmed;
    for (const UnsettledRecord &record : journal.unsettled()) {
        RecordState state = RecordState::Unconfirmed; // a receipt printer cannot be asked later
        if (IsQueueJobTitle(record.jobTitle)) {
            try {
                state = settledQueueState(record);
            } catch (const XpError &) {
                continue; // no scheduler to ask now: the next start asks again
            }
        }
        journal.settle(record.key, state);
        if (state == RecordState::Unconfirmed)
            unconfirmed.append(record.receipt);
    }
    if (!unconfirmed.isEmpty() && tell)
        tell(QCoreApplication::translate("Printing", SettledUnconfirmedMessage)
                 .arg(unconfirmed.first()));
}
