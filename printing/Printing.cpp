#include "Printing.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "journal/JournalErrors.h"
#include "journal/JournalFile.h"
#include "printing/CupsQueue.h"
#include "printing/DirectPrint.h"
#include "printing/Printer.h"
#include "printing/PrinterLink.h"
#include "receipt/Capitals.h"
#include "receipt/QrCode.h"
#include "receipt/RasterImage.h"
#include "receipt/Receipt.h"
#include "receipt/Reprint.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every message this file shows, translated in the context "Printing".
// A record that cannot be settled after the job went: the paper may be out, so the message says
// so rather than suggest printing again.
constexpr const char *NotRecordedMessage = QT_TRANSLATE_NOOP(
    "Printing", "The receipt was printed, but the receipt journal could not record it: %1");
constexpr const char *BusyMessage
    = QT_TRANSLATE_NOOP("Printing", "A receipt is being printed. Wait until it is done.");
constexpr const char *UnconfirmedMessage
    = QT_TRANSLATE_NOOP("Printing", "The receipt printer %1 did not confirm the receipt. Check "
                                    "that it came out; if it is missing, reprint it from the "
                                    "receipt journal.");
constexpr const char *PaperRanOutMessage
    = QT_TRANSLATE_NOOP("Printing", "The receipt printer %1 ran out of paper while printing. "
                                    "Load paper and check the receipt; if it is missing or cut "
                                    "short, reprint it from the receipt journal.");
constexpr const char *BrokenOffMessage
    = QT_TRANSLATE_NOOP("Printing", "%1. The receipt may have come out in part: it is kept in "
                                    "the receipt journal as unconfirmed; reprint it from there "
                                    "if it is missing.");
constexpr const char *NearEndMessage
    = QT_TRANSLATE_NOOP("Printing", "The paper of the receipt printer %1 is nearly used up.");
constexpr const char *QueueUnconfirmedMessage
    = QT_TRANSLATE_NOOP("Printing", "%1. The receipt is kept in the receipt journal as "
                                    "unconfirmed: check that it came out, and reprint it from "
                                    "the journal if it is missing.");
constexpr const char *LogoMessage
    = QT_TRANSLATE_NOOP("Printing", "The logo cannot be printed: %1 Nothing was printed.");
constexpr const char *CodeMessage
    = QT_TRANSLATE_NOOP("Printing", "The QR code cannot be printed: %1 Nothing was printed.");
constexpr const char *OpenPictureMessage
    = QT_TRANSLATE_NOOP("Printing", "the picture file %1 cannot be opened (%2).");
constexpr const char *MissingPictureMessage = QT_TRANSLATE_NOOP(
    "Printing", "A picture of receipt %1 is missing from the receipt journal %2.");
constexpr const char *SettledUnconfirmedMessage = QT_TRANSLATE_NOOP(
    "Printing", "The program stopped while receipt %1 was being printed. Check whether it came "
                "out; if not, reprint it from the receipt journal.");

QString translated(const char *source)
{
    return QCoreApplication::translate("Printing", source);
}

// The title a job goes under: what finds it again in CUPS after a crash. Receipts sent to a
// receipt printer directly have a title of their own kind, which CUPS never sees.
constexpr QStringView CupsTitlePrefix = u"xiaopiao-";
constexpr QStringView DirectTitlePrefix = u"direct-";

QString newTitle(QStringView prefix)
{
    return prefix.toString() + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A journal file the program cannot use would stop every print; the shop may set it aside,
// kept as it is, and go on with a new journal.
std::unique_ptr<Journal> openJournal(const QString &path, const Printing::AskSetAside &ask)
{
    try {
        return std::make_unique<Journal>(path);
    } catch (const UnusableJournal &e) {
        const QString aside = JournalFile::AsidePath(path, QDateTime::currentDateTime());
        if (!ask || !ask(e.message(), QFileInfo(aside).fileName()))
            throw;
        JournalFile::SetAside(path, aside);
        return std::make_unique<Journal>(path);
    }
}

// A picture file as the journal keeps it: at most as wide as the widest paper, which keeps a
// phone's photo of a collection code small and loses nothing any printer shows.
QImage pictureFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XpError(translated(OpenPictureMessage).arg(path, file.errorString()));
    return FitToDots(ReadPicture(file, path), PaperDots80mm);
}

std::unique_ptr<PrinterLink> linkTo(const ReceiptPrinterSetup &printer)
{
    if (printer.connection == ReceiptPrinterSetup::Connection::Usb)
        return DevicePrinterLink(printer.device);
    return NetworkPrinterLink(printer.host, printer.port);
}

// Clears a flag on every way out.
class BusyGuard
{
public:
    explicit BusyGuard(bool &busy)
        : m_busy(busy)
    {
        if (m_busy)
            throw XpError(translated(BusyMessage));
        m_busy = true;
    }
    ~BusyGuard() { m_busy = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    bool &m_busy;
};

} // namespace

Printing::Printing(QString journalPath, const SettingsStore &settings, AskSetAside askSetAside,
                   Tell tell)
    : m_journalPath(std::move(journalPath))
    , m_askSetAside(std::move(askSetAside))
    , m_tell(std::move(tell))
    , m_settings(settings)
{}

Printing::~Printing() = default;

void Printing::afterRecord()
{
    if (m_afterRecord)
        m_afterRecord();
}

Journal &Printing::journal()
{
    if (!m_journal)
        m_journal = openJournal(m_journalPath, m_askSetAside);
    return *m_journal;
}

void Printing::step(Step s)
{
    if (m_stepHook)
        m_stepHook(s);
}

void Printing::tell(const QString &text) const
{
    if (m_tell)
        m_tell(text);
}

void Printing::notePaperNearEnd(bool nearEnd, const QString &printer)
{
    if (nearEnd && !m_nearEndSaid)
        tell(translated(NearEndMessage).arg(printer));
    m_nearEndSaid = nearEnd;
}

// Once the job went, a record that cannot be settled stays sending, and the next start
// settles it; the message says the receipt went.
void Printing::settle(const RecordKey &key, RecordState state, int jobId)
{
    try {
        journal().settle(key, state, jobId);
    } catch (const XpError &e) {
        throw XpError(translated(NotRecordedMessage).arg(e.message()));
    }
    afterRecord();
    step(Step::Settled);
}

QString PreparedReceipt::text(int columns, qint64 number) const
{
    ReceiptInput numbered = input;
    if (numbered.number)
        numbered.number = number;
    return columns > 0 ? ComposeRollReceipt(numbered, columns) : ComposeReceipt(numbered);
}

PreparedReceipt PrepareReceipt(const ReceiptInput &input, const ReceiptContent &content,
                               int paperDots)
{
    PreparedReceipt prepared;
    prepared.input = input;
    ComposeReceipt(input); // every box converted before any picture is read
    const auto keep = [&](PictureRole role, const QImage &image) {
        StoredPicture stored = StorePicture(image);
        prepared.pictures.insert(stored.hash, image);
        const PictureRef ref{role, stored.hash};
        prepared.stored.append(std::move(stored));
        return ref;
    };
    if (!content.logo.isEmpty()) {
        try {
            prepared.input.logo = keep(PictureRole::Logo, pictureFromFile(content.logo));
        } catch (const XpError &e) {
            throw XpError(translated(LogoMessage).arg(e.message()));
        }
    }
    if (content.hasCode()) {
        try {
            const QImage code = content.qrText.isEmpty() ? pictureFromFile(content.qrImage)
                                                         : QrCodeImage(content.qrText);
            // Refused here, a code too fine for the paper stops the print before any record.
            PrintedPicture(code, PictureRole::Code, paperDots);
            prepared.input.code = keep(PictureRole::Code, code);
        } catch (const XpError &e) {
            throw XpError(translated(CodeMessage).arg(e.message()));
        }
        prepared.input.codeCaption = content.qrCaption;
    }
    if (content.number)
        prepared.input.number = 0;
    return prepared;
}

void Printing::printReceipt(const ReceiptInput &input, const FontRecord &font,
                            const EscPosOptions &escpos)
{
    BusyGuard busy(m_busy);
    const PreparedReceipt prepared = PrepareReceipt(input, receiptContent(), PaperDots(escpos));
    ReceiptRecord record;
    record.operatorName = input.operatorName;
    record.merchantName = input.merchantName;
    for (const GoodsLine &line : input.lines) {
        if (!line.isFree())
            record.lines.append(line);
    }
    record.total = input.total;
    record.totalFen = AmountInFen(Conversions::StrToFloat(input.total));
    record.state = RecordState::Sending;
    for (const StoredPicture &picture : prepared.stored)
        record.pictures.append(JournalPicture{picture.hash, picture.png});

    Journal &j = journal();
    const auto textFor = [&](bool roll, qint64 number) {
        return prepared.text(roll ? std::max(escpos.columns, 1) : 0, number);
    };
    send(textFor, prepared.pictures, font, escpos,
         [&](const QString &printer, const QString &title, bool roll) {
             record.queue = printer;
             record.jobTitle = title;
             record.printedAt = QDateTime::currentDateTime();
             // What went, with the number the journal gives it, so that a reprint gives the
             // same paper.
             const auto numbered = [&](qint64 number) { return textFor(roll, number); };
             PendingRecord pending = j.beginReceipt(record, numbered);
             pending.commit();
             return Recorded{pending.key(), numbered(pending.number())};
         });
}

ReceiptPictures StoredPictures(const Journal &journal, const QString &text, QStringList *missing)
{
    ReceiptPictures pictures;
    for (const PictureRef &ref : PicturesNamed(text)) {
        const std::optional<QByteArray> png = journal.picture(ref.hash);
        QImage image;
        if (png && image.loadFromData(*png, "PNG"))
            pictures.insert(ref.hash, image);
        else if (missing)
            missing->append(ref.hash);
    }
    return pictures;
}

void Printing::reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos)
{
    BusyGuard busy(m_busy);
    Journal &j = journal();
    const std::optional<StoredReceipt> stored = j.receipt(number);
    if (!stored || stored->record.state == RecordState::Unprinted)
        throw XpError(JournalErrors::NoSuchReceipt(j.path(), number));
    const QDateTime now = QDateTime::currentDateTime();
    const QString again = MarkReprint(stored->record.printedText, now);
    QStringList missing;
    const ReceiptPictures pictures = StoredPictures(j, again, &missing);
    if (!missing.isEmpty())
        throw XpError(translated(MissingPictureMessage).arg(number).arg(j.path()));
    send([&](bool, qint64) { return again; }, pictures, font, escpos,
         [&](const QString &printer, const QString &title, bool) {
             PendingRecord pending
                 = j.beginReprint(number, now, printer, RecordState::Sending, title);
             pending.commit();
             return Recorded{pending.key(), again};
         });
}

void Printing::printUnrecorded(const QString &text, const FontRecord &font,
                               const EscPosOptions &escpos)
{
    BusyGuard busy(m_busy);
    send([&](bool, qint64) { return text; }, {}, font, escpos, {});
}

void Printing::send(const TextFor &textFor, const ReceiptPictures &pictures, const FontRecord &font,
                    const EscPosOptions &escpos, const RecordSending &recordSending)
{
    if (receiptPrinter().direct()) {
        sendDirect(textFor, pictures, font, escpos, recordSending);
        return;
    }
    const CupsQueueFacts queue = CupsQueue::ReadyDefaultQueue();
    sendToCups(queue, textFor, pictures, font, escpos, recordSending);
}

void Printing::sendDirect(const TextFor &textFor, const ReceiptPictures &pictures,
                          const FontRecord &font, const EscPosOptions &escpos,
                          const RecordSending &recordSending)
{
    EscPosOptions options = escpos;
    options.bold = font.bold;
    options.underline = font.underline;
    // Encoded before the printer is asked anything: what cannot be encoded prints nothing.
    const QByteArray bytes = EncodeEscPos(textFor(true, 0), options, pictures);
    std::unique_ptr<PrinterLink> link = linkTo(receiptPrinter());
    const QString printer = link->name();

    std::optional<RecordKey> key;
    DirectPrintResult result;
    try {
        result = PrintDirect(
            *link, bytes, receiptPrinter().askStatus, DirectTimeouts{},
            [&](QByteArray &receipt) {
                if (!recordSending)
                    return;
                const Recorded recorded = recordSending(printer, newTitle(DirectTitlePrefix), true);
                key = recorded.key;
                step(Step::Recorded);
                receipt = EncodeEscPos(recorded.text, options, pictures);
            },
            [&] { step(Step::Submitted); });
    } catch (const XpError &e) {
        // Once bytes may have gone, the receipt is kept, unconfirmed.
        if (!key)
            throw;
        settle(*key, RecordState::Unconfirmed);
        throw XpError(translated(BrokenOffMessage).arg(e.message()));
    }
    // A printer with one connection serves other tills too: free it before anyone reads a box.
    link.reset();
    step(Step::Finished);

    const bool confirmed = result.confirmation == Confirmation::Confirmed
                           || result.confirmation == Confirmation::NotAsked;
    if (key)
        settle(*key, confirmed ? RecordState::Printed : RecordState::Unconfirmed);
    notePaperNearEnd(result.paperNearEnd, printer);
    if (result.confirmation == Confirmation::PaperRanOut)
        tell(translated(PaperRanOutMessage).arg(printer));
    else if (result.confirmation == Confirmation::NoAnswer)
        tell(translated(UnconfirmedMessage).arg(printer));
}

void Printing::sendToCups(const CupsQueueFacts &queue, const TextFor &textFor,
                          const ReceiptPictures &pictures, const FontRecord &font,
                          const EscPosOptions &escpos, const RecordSending &recordSending)
{
    const QString title = newTitle(CupsTitlePrefix);
    QString text = textFor(queue.raw, 0);
    std::optional<RecordKey> key;
    if (recordSending) {
        const Recorded recorded = recordSending(queue.name, title, queue.raw);
        key = recorded.key;
        text = recorded.text;
        step(Step::Recorded);
    }
    PrintedJob job;
    try {
        job = PrintOnQueue(queue, text, font, escpos, title, pictures);
    } catch (const XpError &) {
        // CUPS refused the job, and cancelled what it had of it.
        if (key)
            settle(*key, RecordState::Unprinted);
        throw;
    }
    step(Step::Submitted);

    // The window repaints while CUPS sends the job; a job that cannot reach its printer is
    // cancelled there, so that it never comes out later as a surprise duplicate.
    FollowLimits limits;
    limits.undelivered = receiptPrinter().cupsUndelivered;
    const JobOutcome outcome = CupsQueue::FollowJob(queue.name, job.jobId, limits,
                                                    [this](const QString &text) { tell(text); });
    step(Step::Finished);
    switch (outcome.result) {
    case JobOutcome::Printed:
        if (key)
            settle(*key, RecordState::Printed, job.jobId);
        return;
    case JobOutcome::NotPrinted:
        if (key)
            settle(*key, RecordState::Unprinted, job.jobId);
        throw XpError(outcome.reason);
    case JobOutcome::Unconfirmed:
        if (key)
            settle(*key, RecordState::Unconfirmed, job.jobId);
        tell(translated(QueueUnconfirmedMessage).arg(outcome.reason));
        return;
    }
}

// What became of a CUPS job a previous run left sending, found by its title.
RecordState Printing::settledCupsState(const UnsettledRecord &record)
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

void Printing::settleUnfinished()
{
    if (!m_journal && !QFileInfo::exists(m_journalPath))
        return;
    // A journal that cannot be opened now is reported by the print that needs it, where the
    // shop can act on it; start-up says nothing.
    if (!m_journal) {
        try {
            m_journal = std::make_unique<Journal>(m_journalPath);
        } catch (const XpError &) {
            return;
        }
    }
    Journal &j = *m_journal;
    QList<qint64> unconfirmed;
    for (const UnsettledRecord &record : j.unsettled()) {
        RecordState state = RecordState::Unconfirmed; // a receipt printer cannot be asked later
        if (record.jobTitle.startsWith(CupsTitlePrefix)) {
            try {
                state = settledCupsState(record);
            } catch (const XpError &) {
                continue; // no scheduler to ask now: the next start asks again
            }
        }
        j.settle(record.key, state);
        if (state == RecordState::Unconfirmed)
            unconfirmed.append(record.receipt);
    }
    if (!unconfirmed.isEmpty())
        tell(translated(SettledUnconfirmedMessage).arg(unconfirmed.first()));
    afterRecord();
}
