#include "CupsQueue.h"

#include "JobWatch.h"

#include "base/Error.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <iterator>
#include <memory>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono;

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

struct IppDelete
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

struct OptionsFree
{
    int count = 0;
    void operator()(cups_option_t *options) const { cupsFreeOptions(count, options); }
};

// A job CUPS created for us, cancelled on every way out until it is kept, so that no job
// without its document waits in the queue.
class CreatedJob
{
public:
    CreatedJob(const char *queue, int id)
        : m_queue(queue)
        , m_id(id)
    {}
    ~CreatedJob()
    {
        if (m_id != 0)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue, m_id, 0);
    }
    CreatedJob(const CreatedJob &) = delete;
    CreatedJob &operator=(const CreatedJob &) = delete;

    // CUPS holds the whole job: it stays. Returns its id.
    int keep() { return std::exchange(m_id, 0); }

private:
    const char *m_queue;
    int m_id;
};

// A document whose request is under way on the default connection. Its answer is read on
// every way out, so that the connection is ready for the next request.
class OpenDocument
{
public:
    explicit OpenDocument(const char *queue)
        : m_queue(queue)
    {}
    ~OpenDocument()
    {
        if (m_open)
            cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue);
    }
    OpenDocument(const OpenDocument &) = delete;
    OpenDocument &operator=(const OpenDocument &) = delete;

    // Ends the document; false when CUPS did not take it.
    bool finish()
    {
        m_open = false;
        return !failed(cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue));
    }

private:
    const char *m_queue;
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

[[noreturn]] void refuse(const QString &queue, const QString &reason)
{
    throw XpError(CupsQueue::JobRefusedText(queue, reason));
}

// ipp://localhost/printers/<queue>: libcups sends it to the scheduler CUPS_SERVER names.
QByteArray queueUri(const QString &queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.toUtf8().constData());
    return QByteArray(uri);
}

// The user and the attributes of a job request: what JobFacts holds, nothing more (a queue
// keeps the history of hundreds of jobs).
void addJobRequest(ipp_t *request)
{
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char *const wanted[]
        = {"job-id", "job-name", "job-state", "job-state-reasons", "job-impressions-completed"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
}

// The texts of an attribute; empty for none.
QStringList strings(ipp_attribute_t *attribute)
{
    QStringList texts;
    for (int i = 0; i < ippGetCount(attribute); ++i)
        texts.append(QString::fromUtf8(ippGetString(attribute, i, nullptr)));
    return texts;
}

// The job whose attributes start at `a`; leaves `a` after them (the group's end).
JobFacts readJob(ipp_t *response, ipp_attribute_t *&a)
{
    JobFacts job;
    for (; a && ippGetGroupTag(a) == IPP_TAG_JOB; a = ippNextAttribute(response)) {
        const char *name = ippGetName(a);
        if (!name)
            break;
        if (qstrcmp(name, "job-id") == 0)
            job.id = ippGetInteger(a, 0);
        else if (qstrcmp(name, "job-name") == 0)
            job.name = strings(a).value(0);
        else if (qstrcmp(name, "job-state") == 0)
            job.state = JobState(ippGetInteger(a, 0));
        else if (qstrcmp(name, "job-state-reasons") == 0)
            job.reasons = strings(a);
        else if (qstrcmp(name, "job-impressions-completed") == 0)
            job.impressions = ippGetInteger(a, 0);
    }
    return job;
}

// Waits `time` in an event loop of its own, so that the window repaints and its timers run as
// they come; user input waits for the end of the print. Without an application, just sleeps.
void waitResponsively(milliseconds time)
{
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(time);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Long enough for cupsd to stop a backend, short enough for a cashier.
constexpr milliseconds CancelSettle{5000};
constexpr milliseconds CancelPoll{100};

// Cancels the job, then asks until CUPS no longer counts it active (or CancelSettle); the
// job's facts at the end, nullopt when CUPS no longer answers on it.
std::optional<JobFacts> cancelAndSettle(const QString &queue, int jobId)
{
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), jobId, 0);
    const auto deadline = steady_clock::now() + CancelSettle;
    while (true) {
        std::optional<JobFacts> job = CupsQueue::JobStatus(queue, jobId);
        if (!job || !job->active() || steady_clock::now() >= deadline)
            return job;
        waitResponsively(CancelPoll);
    }
}

} // namespace

QString NoDefaultPrinterMessage()
{
    return translated(NoDefaultPrinter);
}

namespace CupsQueue {

// A raw queue is one without a PPD: cupsd then passes every job to the backend unfiltered
// and reports the make and model "Local Raw Printer". The make and model is a text a queue
// could be given by hand, so the PPD is asked for as well: cupsd answers 404 for a queue that
// has none (a driver's queue, even a driverless IPP Everywhere one, always has one).
CupsQueueFacts FactsOf(const cups_dest_s &dest)
{
    CupsQueueFacts facts;
    facts.name = QString::fromUtf8(dest.name);
    facts.raw = IsRawQueue(dest);
    facts.stopped = option(&dest, "printer-state") == QLatin1String(StoppedState);
    facts.acceptingJobs = option(&dest, "printer-is-accepting-jobs") == u"true"_s;
    facts.stateReasons = option(&dest, "printer-state-reasons");
    facts.deviceUri = option(&dest, "device-uri");
    return facts;
}

bool IsRawQueue(const cups_dest_s &dest)
{
    if (option(&dest, "printer-make-and-model") != QLatin1String(RawMakeAndModel))
        return false;
    QFile sink(u"/dev/null"_s);
    if (!sink.open(QIODevice::WriteOnly))
        return false;
    const QByteArray resource = "/printers/" + QByteArray(dest.name) + ".ppd";
    return cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), sink.handle())
           == HTTP_STATUS_NOT_FOUND;
}

CupsQueueFacts DefaultQueue()
{
    const DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        throw XpError(NoDefaultPrinterMessage());
    return FactsOf(*dest);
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
    throw XpError(NotReadyText(queue.name, reasons.join(u", ")));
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

QString NotReadyText(const QString &queue, const QString &reasons)
{
    return translated(NotReadyMessage).arg(queue, reasons);
}

QString LastError()
{
    return lastCupsError();
}

int SubmitJob(const QString &queue, const QByteArray &document, const char *format,
              const QString &title, const QList<JobOption> &options)
{
    const QByteArray name = queue.toUtf8();
    const QByteArray titleText = title.toUtf8();
    const char *jobTitle = title.isEmpty() ? nullptr : titleText.constData();

    OptionsFree optionsFree;
    cups_option_t *cupsOptions = nullptr;
    for (const JobOption &option : options)
        optionsFree.count = cupsAddOption(option.first.constData(), option.second.constData(),
                                          optionsFree.count, &cupsOptions);
    const std::unique_ptr<cups_option_t, OptionsFree> ownedOptions(cupsOptions, optionsFree);

    // Create-Job straight to the queue's URI: cupsCreateJob would first fetch the queue and
    // all its capabilities, two more requests, the larger part of a job's time.
    IppPtr request(ippNewRequest(IPP_OP_CREATE_JOB));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queueUri(queue).constData());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    if (jobTitle)
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobTitle);
    cupsEncodeOptions2(request.get(), optionsFree.count, cupsOptions, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request.get(), optionsFree.count, cupsOptions, IPP_TAG_JOB);
    const QByteArray resource = "/printers/" + name;
    const IppPtr created(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), resource.constData()));
    const int jobId
        = failed(cupsLastError())
              ? 0
              : ippGetInteger(ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER), 0);
    if (jobId <= 0)
        refuse(queue, lastCupsError());

    // From here on a failure leaves a job without its document: it is cancelled, so that
    // nothing half-sent waits in the queue.
    CreatedJob job(name.constData(), jobId);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), jobId, jobTitle, format, 1)
        != HTTP_STATUS_CONTINUE)
        refuse(queue, lastCupsError());
    OpenDocument sent(name.constData());
    const bool written
        = cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.constData(), size_t(document.size()))
          == HTTP_STATUS_CONTINUE;
    const QString writeError = written ? QString() : lastCupsError();
    // Read the answer either way, so that the connection is ready for the next request.
    const bool finished = sent.finish();
    if (!written)
        refuse(queue, writeError);
    if (!finished)
        refuse(queue, lastCupsError());
    return job.keep();
}

std::optional<JobFacts> JobStatus(const QString &queue, int jobId)
{
    IppPtr request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queueUri(queue).constData());
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    addJobRequest(request.get());
    const IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), "/"));
    if (!response || failed(cupsLastError()))
        return std::nullopt;
    ipp_attribute_t *a = ippFirstAttribute(response.get());
    while (a && ippGetGroupTag(a) != IPP_TAG_JOB)
        a = ippNextAttribute(response.get());
    if (!a)
        return std::nullopt;
    return readJob(response.get(), a);
}

std::optional<QueueState> QueueStatus(const QString &queue)
{
    IppPtr request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queueUri(queue).constData());
    static const char *const wanted[]
        = {"printer-state", "printer-state-reasons", "printer-state-message"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    const IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), "/"));
    if (!response || failed(cupsLastError()))
        return std::nullopt;
    QueueState state;
    const int printerState
        = ippGetInteger(ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM), 0);
    state.stopped = printerState == IPP_PSTATE_STOPPED;
    state.processing = printerState == IPP_PSTATE_PROCESSING;
    for (const QString &reason :
         strings(ippFindAttribute(response.get(), "printer-state-reasons", IPP_TAG_KEYWORD))) {
        if (reason != u"none")
            state.reasons.append(reason);
    }
    state.message
        = strings(ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT)).value(0);
    return state;
}

std::optional<JobFacts> FindJob(const QString &queue, const QString &title)
{
    IppPtr request(ippNewRequest(IPP_OP_GET_JOBS));
    ipp_t *r = request.get();
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queueUri(queue).constData());
    ippAddBoolean(r, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    addJobRequest(r);
    // cupsDoRequest frees the request, whatever its outcome.
    const IppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request.release(), "/"));
    if (!response || failed(cupsLastError()))
        throw XpError(translated(JobsUnknownMessage).arg(queue, lastCupsError()));
    std::optional<JobFacts> newest;
    for (ipp_attribute_t *a = ippFirstAttribute(response.get()); a;
         a = ippNextAttribute(response.get())) {
        if (ippGetGroupTag(a) != IPP_TAG_JOB)
            continue;
        const JobFacts job = readJob(response.get(), a);
        if (job.name == title && (!newest || job.id > newest->id))
            newest = job;
        if (!a)
            break;
    }
    return newest;
}

bool CancelJob(const QString &queue, int jobId)
{
    const std::optional<JobFacts> job = cancelAndSettle(queue, jobId);
    return job && job->state == JobState::Canceled;
}

JobOutcome FollowJob(const QString &queue, int jobId, const FollowLimits &limits,
                     const std::function<void(const QString &)> &progress)
{
    JobWatch watch(queue, limits);
    const auto start = steady_clock::now();
    while (true) {
        if (limits.stop && limits.stop->load())
            return {JobOutcome::Unconfirmed, QString()};
        const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start);
        const std::optional<JobFacts> job = JobStatus(queue, jobId);
        const std::optional<QueueState> state = job ? QueueStatus(queue) : std::nullopt;
        const JobWatch::Step step = job && state ? watch.observe(*job, *state, elapsed)
                                                 : watch.unanswered(lastCupsError(), elapsed);
        if (!step.progress.isEmpty() && progress)
            progress(step.progress);
        switch (step.action) {
        case JobWatch::Action::Finish:
            return step.outcome;
        case JobWatch::Action::Cancel:
            return watch.afterCancel(cancelAndSettle(queue, jobId));
        case JobWatch::Action::Wait:
            break;
        }
        waitResponsively(limits.poll);
    }
}

} // namespace CupsQueue
