#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The message shown when printing finds no default printer, in the user's language.
QString NoDefaultPrinterMessage();

// What the program needs to know of a CUPS queue before it sends a receipt to it.
struct CupsQueueFacts
{
    QString name;
    bool raw = false;           // no driver: CUPS hands a job's bytes to the device as they are
    bool stopped = false;       // disabled (cupsdisable) or halted by an error
    bool acceptingJobs = false; // false after cupsreject
    QString stateReasons;       // printer-state-reasons as CUPS gives them, comma-separated: "none"
    QString deviceUri{};        // where CUPS sends its jobs: socket://host:port, usb://..., ...
};

// A job's state, as IPP numbers it.
enum class JobState {
    Pending = 3,
    Held = 4,
    Processing = 5,
    Stopped = 6,
    Canceled = 7,
    Aborted = 8,
    Completed = 9,
};

// What CUPS says of one job.
struct JobFacts
{
    int id = 0;
    JobState state = JobState::Pending;
    QString name;        // job-name: the title it was submitted with
    QStringList reasons; // job-state-reasons
    int impressions = 0; // job-impressions-completed: the backend counts its page once connected
    bool active() const { return state < JobState::Canceled; }
};

// What CUPS says of the queue while a job waits on it.
struct QueueState
{
    bool stopped = false;    // printer-state stopped: disabled, or halted by the backend
    bool processing = false; // printer-state processing: a job of the queue is under way
    QStringList reasons;     // printer-state-reasons without "none"
    QString message;         // printer-state-message: what the backend last said, in its language
};

// How long FollowJob waits for what; the defaults suit a till.
struct FollowLimits
{
    // A job of which nothing has reached the printer by then is cancelled (NotPrinted).
    std::chrono::milliseconds undelivered{10000};
    // A job still being sent after this long has `progress` called once.
    std::chrono::milliseconds longSend{3000};
    // Then the wait ends: a job that may be printing is left to CUPS (Unconfirmed).
    std::chrono::milliseconds giveUp{60000};
    // Between two questions to CUPS (two small requests): a raw job on a local network printer
    // is done in some tens of milliseconds.
    std::chrono::milliseconds poll{50};
    // Set from another thread: the follow ends at its next look, Unconfirmed (the job is left
    // to CUPS, its record to the next start).
    const std::atomic<bool> *stop = nullptr;
};

// How a followed job ended, for the cashier.
struct JobOutcome
{
    // Printed: CUPS completed it, so it reached the printer (a one-way printer can say no
    // more). NotPrinted: nothing of it reached the printer, and CUPS no longer holds it.
    // Unconfirmed: it may have printed, or may still print; CUPS may still hold it.
    enum Result { Printed, NotPrinted, Unconfirmed };
    Result result = Unconfirmed;
    QString reason; // the message for the cashier; empty when printed
};

struct cups_dest_s;

// Thin calls into libcups, against the scheduler CUPS_SERVER names (the local one by default).
namespace CupsQueue {

// Whether the destination is a queue without a driver, to which CUPS hands a job's bytes as
// they are.
bool IsRawQueue(const cups_dest_s &dest);
// The facts of a destination libcups listed.
CupsQueueFacts FactsOf(const cups_dest_s &dest);

// The default destination, as the scheduler reports it now. Throws XpError with
// NoDefaultPrinterMessage when there is none (or no scheduler answers).
CupsQueueFacts DefaultQueue();

// Throws XpError `The printer "<name>" is not ready: <reasons>` when the queue is stopped or
// does not accept jobs: CUPS's state reasons ("paused" for cupsdisable), and "not accepting
// jobs" after cupsreject, for which CUPS gives no reason of its own.
void CheckReady(const CupsQueueFacts &queue);

// The default queue when it is ready for a job: DefaultQueue, then CheckReady. What every
// print asks before its job; throws as those two do.
CupsQueueFacts ReadyDefaultQueue();

// `The printer "<name>" did not accept the job: <reason>`.
QString JobRefusedText(const QString &queue, const QString &reason);

// `The printer "<name>" is not ready: <reasons>`.
QString NotReadyText(const QString &queue, const QString &reasons);

// What CUPS said about the last call of this thread ("unknown error" when nothing).
QString LastError();

// What a submitted document is, as CUPS names it: bytes for the device as they are, or a drawn
// page for the queue's driver.
inline constexpr const char *RawFormat = "application/vnd.cups-raw";
inline constexpr const char *PdfFormat = "application/pdf";

// A job option as lp -o takes it ("media", "Roll80").
using JobOption = std::pair<QByteArray, QByteArray>;

// Submits `document` to the queue as one job in the given format and returns its job id, the
// id of the job CUPS now holds. `title` becomes the job's name (job-name); empty leaves the job
// untitled. Any refusal throws XpError `The printer "<name>" did not accept the job: <CUPS's
// reason>`; a job that was created but did not get its whole document is cancelled.
int SubmitJob(const QString &queue, const QByteArray &document, const char *format,
              const QString &title = QString(), const QList<JobOption> &options = {});

// Follows job `jobId` on the queue until it ends or `limits.giveUp`, asking CUPS every
// `limits.poll`; between questions the window repaints (user input waits). The rules:
// completed is Printed; a job nothing of which has reached the printer when the queue stops,
// or after `limits.undelivered`, is cancelled (NotPrinted: `The printer "<name>" cannot be
// reached: <what CUPS says>` or `... is not ready: <reasons>`); a job cancelled or aborted by
// someone else is NotPrinted before any of it reached the printer and Unconfirmed after; a job
// being sent is never cancelled: `progress` gets `Still sending the receipt to "<name>"…` once
// after `limits.longSend`, and at `limits.giveUp` it is Unconfirmed, left in CUPS. A scheduler
// that stops answering is waited for until `limits.giveUp` (Unconfirmed). Throws nothing of its
// own: every end is an outcome.
JobOutcome FollowJob(const QString &queue, int jobId, const FollowLimits &limits = {},
                     const std::function<void(const QString &)> &progress = {});

// This user's newest job on the queue (any state, the history included) named `title`;
// nullopt when there is none. Throws XpError `The jobs of the printer "<name>" could not be
// listed: <reason>` when the scheduler does not answer.
std::optional<JobFacts> FindJob(const QString &queue, const QString &title);

// The job's facts now; nullopt when CUPS does not know it or does not answer.
std::optional<JobFacts> JobStatus(const QString &queue, int jobId);

// The queue's state now; nullopt when the scheduler does not answer.
std::optional<QueueState> QueueStatus(const QString &queue);

// Cancels the job and waits (a few seconds at most, the window repainting) until CUPS no
// longer counts it active. True when it ends cancelled; false when it had ended otherwise
// (completed, aborted), CUPS refused, or it stayed active.
bool CancelJob(const QString &queue, int jobId);

} // namespace CupsQueue
