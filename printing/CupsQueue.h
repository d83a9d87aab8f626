#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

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
};

// Thin calls into libcups, against the scheduler CUPS_SERVER names (the local one by default).
namespace CupsQueue {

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

// What CUPS said about the last call of this thread ("unknown error" when nothing).
QString LastError();

// Sends `bytes` to the queue as one raw job (application/vnd.cups-raw: no filter touches
// them) and returns its job id. Any refusal throws XpError
// `The printer "<name>" did not accept the job: <CUPS's reason>`; a job that was created but
// not completed is cancelled.
int SendRawJob(const QString &queue, const QByteArray &bytes, const QString &title = QString());

// The id of this user's newest job on the queue, whatever its state; 0 when there is none.
// Throws XpError when the scheduler does not answer.
int NewestJobId(const QString &queue);

} // namespace CupsQueue
