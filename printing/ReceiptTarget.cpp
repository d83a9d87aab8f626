#include "ReceiptTarget.h"

#include "printing/Printer.h"
#include "printing/PrinterLink.h"
#include "settings/FontMapping.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The title a job goes under: what finds it again in CUPS after a crash. Receipts sent to a
// receipt printer directly have a title of their own kind, which CUPS never sees.
constexpr QStringView QueueTitlePrefix = u"xiaopiao-";
constexpr QStringView DirectTitlePrefix = u"direct-";

PrintVerdict verdictOf(const JobOutcome &outcome, int jobId)
{
    PrintVerdict verdict;
    verdict.jobId = jobId;
    verdict.reason = outcome.reason;
    switch (outcome.result) {
    case JobOutcome::Printed:
        verdict.result = PrintVerdict::Printed;
        break;
    case JobOutcome::NotPrinted:
        verdict.result = PrintVerdict::NotPrinted;
        break;
    case JobOutcome::Unconfirmed:
        verdict.result = PrintVerdict::Unconfirmed;
        break;
    }
    return verdict;
}

// A CUPS queue: CUPS says whether it is ready, takes the job and says how it ended.
class QueueTarget final : public ReceiptTarget
{
public:
    QueueTarget(const CupsQueueFacts &queue, const FontRecord &font, const EscPosOptions &escpos,
                std::chrono::milliseconds undelivered)
        : ReceiptTarget(queue.raw ? Kind::RawQueue : Kind::DrawnQueue, queue.name, font, escpos)
        , m_queue(queue)
    {
        m_limits.undelivered = undelivered;
    }

    Readiness readiness() override
    {
        Readiness readiness;
        readiness.reached = true;
        try {
            CupsQueue::CheckReady(m_queue);
            readiness.ready = true;
        } catch (const XpError &e) {
            readiness.problem = e.message();
        }
        return readiness;
    }

    // A refused job was cancelled by CUPS with what it had of it.
    SentJob send(const PrinterDocument &document, const QString &title) override
    {
        try {
            if (document.raw)
                return {CupsQueue::SubmitJob(name(), document.bytes, CupsQueue::RawFormat, title)};
            return {SubmitDrawnJob(name(), DrawnJob{document.bytes, document.media}, title)};
        } catch (const XpError &e) {
            throw SendFailure(e.message(), false);
        }
    }

    // A job that cannot reach its printer is cancelled there, so that it never comes out later
    // as a surprise duplicate.
    PrintVerdict follow(const SentJob &sent, const Progress &progress) override
    {
        return verdictOf(CupsQueue::FollowJob(name(), sent.jobId, m_limits, progress), sent.jobId);
    }

    LaterFollow laterFollow(const SentJob &sent) const override
    {
        const std::optional<JobFacts> job = CupsQueue::JobStatus(name(), sent.jobId);
        const std::optional<QueueState> queue = CupsQueue::QueueStatus(name());
        const bool moving
            = job && queue && !queue->stopped
              && (job->state == JobState::Pending || job->state == JobState::Processing
                  || job->state == JobState::Completed);
        if (!moving)
            return {};
        return [name = name(), limits = m_limits, sent](const std::atomic<bool> *stop) {
            FollowLimits stoppable = limits;
            stoppable.stop = stop;
            return verdictOf(CupsQueue::FollowJob(name, sent.jobId, stoppable), sent.jobId);
        };
    }

private:
    CupsQueueFacts m_queue;
    FollowLimits m_limits;
};

// A receipt printer the program talks to itself: asked before the receipt whether it would
// print it, and after it whether it did, when the settings say so and it can answer.
class DirectTarget final : public ReceiptTarget
{
public:
    DirectTarget(const ReceiptPrinterSetup &printer, const FontRecord &font,
                 const EscPosOptions &escpos, const DirectTimeouts &timeouts)
        : DirectTarget(printer.connection == ReceiptPrinterSetup::Connection::Usb
                           ? DevicePrinterLink(printer.device)
                           : NetworkPrinterLink(printer.host, printer.port),
                       printer, font, escpos, timeouts)
    {}

    Readiness readiness() override
    {
        Readiness readiness;
        try {
            m_link->open(m_timeouts.connect);
            readiness.reached = true;
            m_asking = m_askStatus && m_link->canRead();
            if (m_asking) {
                const EscPosStatus::PrinterState state
                    = AskPrinterState(*m_link, m_timeouts.answer, &readiness.statusBytes);
                readiness.answers = true;
                readiness.paperNearEnd = state.paperNearEnd;
                readiness.problem = BlockingStateText(name(), state);
            }
        } catch (const XpError &e) {
            readiness.problem = e.message();
        }
        readiness.ready = readiness.problem.isEmpty();
        m_nearEnd = readiness.paperNearEnd;
        return readiness;
    }

    // Once a byte may have gone, the receipt may come out in part.
    SentJob send(const PrinterDocument &document, const QString &) override
    {
        if (!document.raw)
            throw std::logic_error("a receipt printer takes ESC/POS only");
        try {
            m_link->write(document.bytes, m_timeouts.write);
        } catch (const XpError &e) {
            throw SendFailure(e.message(), true);
        }
        return {};
    }

    PrintVerdict follow(const SentJob &, const Progress &) override
    {
        PrintVerdict verdict;
        verdict.result = PrintVerdict::Printed;
        verdict.paperNearEnd = m_nearEnd;
        if (m_asking) {
            std::optional<EscPosStatus::PaperAfterJob> paper;
            try {
                paper = AskPaperAfterReceipt(*m_link, m_timeouts);
            } catch (const XpError &e) {
                throw SendFailure(e.message(), true);
            }
            if (!paper) {
                verdict.confirmation = Confirmation::NoAnswer;
            } else {
                verdict.paperNearEnd = m_nearEnd || paper->nearEnd;
                verdict.confirmation
                    = paper->paperEnd ? Confirmation::PaperRanOut : Confirmation::Confirmed;
            }
            if (verdict.confirmation != Confirmation::Confirmed)
                verdict.result = PrintVerdict::Unconfirmed;
        }
        // A printer with one connection serves other tills too: freed before anyone reads a box.
        m_link->close();
        return verdict;
    }

private:
    DirectTarget(std::unique_ptr<PrinterLink> link, const ReceiptPrinterSetup &printer,
                 const FontRecord &font, const EscPosOptions &escpos,
                 const DirectTimeouts &timeouts)
        : ReceiptTarget(printer.connection == ReceiptPrinterSetup::Connection::Usb ? Kind::Usb
                                                                                   : Kind::Network,
                        link->name(), font, escpos)
        , m_link(std::move(link))
        , m_askStatus(printer.askStatus)
        , m_timeouts(timeouts)
    {}

    std::unique_ptr<PrinterLink> m_link;
    bool m_askStatus;
    DirectTimeouts m_timeouts;
    bool m_asking = false;  // asked before, so asked after: askStatus, and it can answer
    bool m_nearEnd = false; // said before the receipt
};

} // namespace

ReceiptTarget::ReceiptTarget(Kind kind, QString name, const FontRecord &font,
                             const EscPosOptions &escpos)
    : m_kind(kind)
    , m_name(std::move(name))
    , m_font(font)
    , m_escpos(escpos)
{
    // A receipt printer prints in its own font: of the print font, only these two carry over.
    m_escpos.bold = font.bold;
    m_escpos.underline = font.underline;
    // A line the printer's code page cannot hold is drawn, in the print font's face.
    m_escpos.face = ToQFont(font).family();
}

ReceiptTarget::~ReceiptTarget() = default;

std::unique_ptr<ReceiptTarget> ReceiptTarget::For(const ReceiptPrinterSetup &printer,
                                                  const FontRecord &font,
                                                  const EscPosOptions &escpos,
                                                  const DirectTimeouts &timeouts)
{
    if (printer.direct())
        return std::make_unique<DirectTarget>(printer, font, escpos, timeouts);
    return ForQueue(CupsQueue::DefaultQueue(), font, escpos, printer.cupsUndelivered);
}

std::unique_ptr<ReceiptTarget> ReceiptTarget::ForQueue(const CupsQueueFacts &queue,
                                                       const FontRecord &font,
                                                       const EscPosOptions &escpos,
                                                       std::chrono::milliseconds undelivered)
{
    return std::make_unique<QueueTarget>(queue, font, escpos, undelivered);
}

int ReceiptTarget::columns() const
{
    return roll() ? std::max(m_escpos.columns, 1) : 0;
}

QString ReceiptTarget::newJobTitle() const
{
    const QStringView prefix = m_kind == Kind::DrawnQueue || m_kind == Kind::RawQueue
                                   ? QueueTitlePrefix
                                   : DirectTitlePrefix;
    return prefix.toString() + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void ReceiptTarget::checkReady()
{
    const Readiness ready = readiness();
    if (!ready.ready)
        throw XpError(ready.problem);
}

PrinterDocument ReceiptTarget::render(const QString &text, const ReceiptPictures &pictures) const
{
    if (roll())
        return {EncodeEscPos(text, m_escpos, pictures), true, {}};
    DrawnJob drawn = DrawJob(m_name, text, m_font, pictures, m_escpos);
    return {std::move(drawn.pdf), false, std::move(drawn.media)};
}

bool IsQueueJobTitle(QStringView title)
{
    return title.startsWith(QueueTitlePrefix);
}
