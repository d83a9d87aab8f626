#include "CupsQueue.h"

#include "base/Error.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every message this file shows, translated in the context "CupsQueue"; %1 is the queue, %2
// what CUPS said.
constexpr const char *NotReadyMessage
    = QT_TRANSLATE_NOOP("CupsQueue", "The printer \"%1\" is not ready: %2");
constexpr const char *JobRefusedMessage
    = QT_TRANSLATE_NOOP("CupsQueue", "The printer \"%1\" did not accept the job: %2");
constexpr const char *JobsUnknownMessage
    = QT_TRANSLATE_NOOP("CupsQueue", "The jobs of the printer \"%1\" could not be listed: %2");
// When CUPS gives no text.
constexpr const char *NoDefaultPrinter
    = QT_TRANSLATE_NOOP("CupsQueue", "There is no default printer currently selected");
constexpr const char *UnknownReason = QT_TRANSLATE_NOOP("CupsQueue", "unknown error");
// cupsreject leaves printer-state-reasons at "none" and says nothing a user would read.
constexpr const char *NotAcceptingReason = QT_TRANSLATE_NOOP("CupsQueue", "not accepting jobs");

QString translated(const char *source)
{
    return QCoreApplication::translate("CupsQueue", source);
}

// What cupsd calls a queue that was set up without a driver (lpadmin -m raw).
constexpr const char *RawMakeAndModel = "Local Raw Printer";
constexpr const char *StoppedState = "5"; // IPP_PSTATE_STOPPED

bool failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Owners of what libcups hands out, so that every way out of a call (a return, a throw) gives
// it back. The calls use the thread's default connection (CUPS_HTTP_DEFAULT), which libcups
// owns.

struct DestFree
{
    void operator()(cups_dest_t *dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestFree>;

struct DestInfoFree
{
    void operator()(cups_dinfo_t *info) const { cupsFreeDestInfo(info); }
};
using DestInfoPtr = std::unique_ptr<cups_dinfo_t, DestInfoFree>;

struct IppDelete
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// A job CUPS created for us, cancelled on every way out until it is kept, so that no job
// without its document waits in the queue.
class CreatedJob
{
public:
    CreatedJob(cups_dest_t *dest, int id)
        : m_dest(dest)
        , m_id(id)
    {}
    ~CreatedJob()
    {
        if (m_id != 0)
            cupsCancelDestJob(CUPS_HTTP_DEFAULT, m_dest, m_id);
    }
    CreatedJob(const CreatedJob &) = delete;
    CreatedJob &operator=(const CreatedJob &) = delete;

    // CUPS holds the whole job: it stays. Returns its id.
    int keep() { return std::exchange(m_id, 0); }

private:
    cups_dest_t *m_dest;
    int m_id;
};

// A document whose request is under way on the default connection. Its answer is read on
// every way out, so that the connection is ready for the next request.
class OpenDocument
{
public:
    OpenDocument(cups_dest_t *dest, cups_dinfo_t *info)
        : m_dest(dest)
        , m_info(info)
    {}
    ~OpenDocument()
    {
        if (m_open)
            cupsFinishDestDocument(CUPS_HTTP_DEFAULT, m_dest, m_info);
    }
    OpenDocument(const OpenDocument &) = delete;
    OpenDocument &operator=(const OpenDocument &) = delete;

    // Ends the document; false when CUPS did not take it.
    bool finish()
    {
        m_open = false;
        return !failed(cupsFinishDestDocument(CUPS_HTTP_DEFAULT, m_dest, m_info));
    }

private:
    cups_dest_t *m_dest;
    cups_dinfo_t *m_info;
    bool m_open = true;
};

QString lastCupsError()
{
    const QString text = QString::fromUtf8(cupsLastErrorString());
    return text.isEmpty() ? translated(UnknownReason) : text;
}

QString option(const cups_dest_t *dest, const char *name)
{
    return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
}

// A raw queue is one without a PPD: cupsd then passes every job to the backend unfiltered
// and reports the make and model "Local Raw Printer". The make and model is a text a queue
// could be given by hand, so the PPD is asked for as well: cupsd answers 404 for a queue that
// has none (a driver's queue, even a driverless IPP Everywhere one, always has one).
bool isRawQueue(const cups_dest_t *dest)
{
    if (option(dest, "printer-make-and-model") != QLatin1String(RawMakeAndModel))
        return false;
    QFile sink(u"/dev/null"_s);
    if (!sink.open(QIODevice::WriteOnly))
        return false;
    const QByteArray resource = "/printers/" + QByteArray(dest->name) + ".ppd";
    return cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), sink.handle())
           == HTTP_STATUS_NOT_FOUND;
}

[[noreturn]] void refuse(const QString &queue, const QString &reason)
{
    throw XpError(CupsQueue::JobRefusedText(queue, reason));
}

} // namespace

QString NoDefaultPrinterMessage()
{
    return translated(NoDefaultPrinter);
}

namespace CupsQueue {

CupsQueueFacts DefaultQueue()
{
    const DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        throw XpError(NoDefaultPrinterMessage());
    CupsQueueFacts facts;
    facts.name = QString::fromUtf8(dest->name);
    facts.raw = isRawQueue(dest.get());
    facts.stopped = option(dest.get(), "printer-state") == QLatin1String(StoppedState);
    facts.acceptingJobs = option(dest.get(), "printer-is-accepting-jobs") == u"true"_s;
    facts.stateReasons = option(dest.get(), "printer-state-reasons");
    return facts;
}

void CheckReady(const CupsQueueFacts &queue)
{
    if (!queue.stopped && queue.acceptingJobs)
        return;
    QStringList reasons;
    for (const QString &reason : queue.stateReasons.split(u',', Qt::SkipEmptyParts)) {
        if (reason.trimmed() != u"none")
            reasons.append(reason.trimmed());
    }
    if (!queue.acceptingJobs)
        reasons.append(translated(NotAcceptingReason));
    throw XpError(translated(NotReadyMessage).arg(queue.name, reasons.join(u", ")));
}

CupsQueueFacts ReadyDefaultQueue()
{
    CupsQueueFacts queue = DefaultQueue();
    CheckReady(queue);
    return queue;
}

QString JobRefusedText(const QString &queue, const QString &reason)
{
    return translated(JobRefusedMessage).arg(queue, reason);
}

QString LastError()
{
    return lastCupsError();
}

int SendRawJob(const QString &queue, const QByteArray &bytes, const QString &title)
{
    const QByteArray name = queue.toUtf8();
    const QByteArray titleText = title.toUtf8();
    const char *jobTitle = title.isEmpty() ? nullptr : titleText.constData();

    const DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr));
    if (!dest)
        refuse(queue, lastCupsError());
    const DestInfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info)
        refuse(queue, lastCupsError());

    int jobId = 0;
    if (failed(cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &jobId, jobTitle, 0,
                                 nullptr)))
        refuse(queue, lastCupsError());

    // From here on a failure leaves a job without its document: it is cancelled, so that
    // nothing half-sent waits in the queue.
    CreatedJob job(dest.get(), jobId);
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), jobId, jobTitle,
                              CUPS_FORMAT_RAW, 0, nullptr, 1)
        != HTTP_STATUS_CONTINUE)
        refuse(queue, lastCupsError());
    OpenDocument document(dest.get(), info.get());
    const bool written
        = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size()))
          == HTTP_STATUS_CONTINUE;
    const QString writeError = written ? QString() : lastCupsError();
    // Read the answer either way, so that the connection is ready for the next request.
    const bool finished = document.finish();
    if (!written)
        refuse(queue, writeError);
    if (!finished)
        refuse(queue, lastCupsError());
    return job.keep();
}

int NewestJobId(const QString &queue)
{
    // Get-Jobs asking for nothing but the ids: a queue keeps the history of hundreds of jobs,
    // and cupsGetJobs2 would fetch a dozen attributes of each, twice per print.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.toUtf8().constData());
    IppPtr request(ippNewRequest(IPP_OP_GET_JOBS));
    ipp_t *r = request.get();
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddBoolean(r, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
    // cupsDoRequest frees the request, whatever its outcome.
    const IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), "/"));
    if (!response || failed(cupsLastError()))
        throw XpError(translated(JobsUnknownMessage).arg(queue, lastCupsError()));
    int newest = 0;
    for (ipp_attribute_t *a = ippFirstAttribute(response.get()); a;
         a = ippNextAttribute(response.get())) {
        if (ippGetValueTag(a) == IPP_TAG_INTEGER && qstrcmp(ippGetName(a), "job-id") == 0)
            newest = std::max(newest, ippGetInteger(a, 0));
    }
    return newest;
}

} // namespace CupsQueue
