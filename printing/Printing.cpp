#include "Printing.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "journal/JournalFile.h"
#include "printing/ReceiptTarget.h"
#include "printing/UnfinishedPrints.h"
#include "receipt/Capitals.h"
#include "receipt/MoneySlips.h"
#include "receipt/Reprint.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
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
// What a print waits for, said when it takes longer than a moment.
constexpr const char *AskingNotice
    = QT_TRANSLATE_NOOP("Printing", "Asking the receipt printer %1 whether it is ready…");
constexpr const char *ConfirmNotice
    = QT_TRANSLATE_NOOP("Printing", "Waiting for the receipt printer %1 to confirm the receipt…");
constexpr const char *QueueNotice
    = QT_TRANSLATE_NOOP("Printing", "Waiting for the printer \"%1\" to take the receipt…");
// A job followed after the question that did not print, or whose end is not known: said at
// once, with the receipt's number. %1 is the number, %2 what CUPS said.
constexpr const char *FailedAfterQuestion = QT_TRANSLATE_NOOP(
    "Printing", "Receipt %1 did not print. %2. It is kept in the receipt journal as "
                "unconfirmed: reprint it from the receipt journal (记录 → 小票记录).");
constexpr const char *UnknownAfterQuestion = QT_TRANSLATE_NOOP(
    "Printing", "%2. Receipt %1 is kept in the receipt journal as unconfirmed: check that it "
                "came out, and reprint it from the receipt journal (记录 → 小票记录) if it is "
                "missing.");
constexpr const char *QueueUnconfirmedMessage
    = QT_TRANSLATE_NOOP("Printing", "%1. The receipt is kept in the receipt journal as "
                                    "unconfirmed: check that it came out, and reprint it from "
                                    "the journal if it is missing.");

QString translated(const char *source)
{
    return QCoreApplication::translate("Printing", source);
}

// A receipt printer the program talks to itself, as against a CUPS queue.
bool isDirect(ReceiptTarget::Kind kind)
{
    return kind == ReceiptTarget::Kind::Network || kind == ReceiptTarget::Kind::Usb;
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

// The journal's record of a prepared receipt, as sending; with its payment facts and copies
// when it has either.
ReceiptRecord recordOf(const PreparedReceipt &prepared, int copies)
{
    const ReceiptInput &input = prepared.input;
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
    if (input.payment || copies > 1) {
        SaleFacts &sale = record.sale.emplace();
        sale.copies = copies;
        if (input.payment) {
            sale.method = input.payment->method;
            sale.tenderedFen = input.payment->tenderedFen;
            sale.changeFen = input.payment->changeFen;
        }
    }
    return record;
}

// Each copy of a sale, labelled under the merchant's name; none for a single copy, which
// prints as it always did.
QStringList labelledCopies(const QString &text, int copies)
{
    QStringList labelled;
    for (int i = 0; copies > 1 && i < std::min(copies, int(std::size(CopyLabels))); ++i)
        labelled.append(InsertUnderMerchant(text, CopyLabels[i].toString()));
    return labelled;
}

// What the printer is sent: the text, or its copies one after another; a receipt printer cuts
// each copy off as it cuts a receipt.
PrinterDocument renderedCopies(const ReceiptTarget &target, const QString &text,
                               const QStringList &copies, const ReceiptPictures &pictures)
{
    if (copies.isEmpty())
        return target.render(text, pictures);
    if (!target.roll())
        return target.render(copies.join(QString()), pictures);
    PrinterDocument document;
    for (const QString &copy : copies) {
        const PrinterDocument one = target.render(copy, pictures);
        document.bytes += one.bytes;
        document.raw = one.raw;
        document.media = one.media;
    }
    return document;
}

// The slip of a refund, from the goods lines of its receipt.
RefundSlipInput refundSlipOf(const RefundRequest &request, const QList<RefundableLine> &sold,
                             const QDateTime &at)
{
    RefundSlipInput slip;
    slip.head = {request.margins, request.merchantName, at, request.operatorName};
    slip.receipt = request.receipt;
    slip.method = request.method;
    for (const RefundLine &line : request.lines) {
        RefundSlipInput::Line &printed = slip.lines.emplace_back();
        printed.quantity = line.quantity;
        printed.amountFen = line.amountFen;
        for (const RefundableLine &goods : sold) {
            if (goods.line == line.line) {
                printed.product = goods.product;
                printed.unitPrice = goods.unitPrice;
            }
        }
    }
    return slip;
}

// What the cashier is told of a print nobody could confirm.
QString unconfirmedText(const ReceiptTarget &target, const PrintVerdict &verdict)
{
    switch (verdict.confirmation) {
    case Confirmation::PaperRanOut:
        return translated(PaperRanOutMessage).arg(target.name());
    case Confirmation::NoAnswer:
        return translated(UnconfirmedMessage).arg(target.name());
    case Confirmation::Confirmed:
    case Confirmation::NotAsked:
        break;
    }
    return translated(QueueUnconfirmedMessage).arg(verdict.reason);
}

RecordState stateOf(PrintVerdict::Result result)
{
    switch (result) {
    case PrintVerdict::Printed:
        return RecordState::Printed;
    case PrintVerdict::NotPrinted:
        return RecordState::Unprinted;
    case PrintVerdict::Unconfirmed:
    case PrintVerdict::Following:
        break;
    }
    return RecordState::Unconfirmed;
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
    , m_context(std::make_unique<QObject>())
{}

// A receipt CUPS is followed for on a thread of its own.
struct Printing::Background
{
    RecordKey key;
    qint64 receipt = 0;
    std::atomic<bool> stop{false};
    PrintVerdict verdict; // written by the thread, read once it has finished
    std::unique_ptr<QThread> thread;
};

Printing::~Printing()
{
    // The follows' ends are no longer received; each stops at its next look, and its record
    // stays sending for the next start to settle.
    m_context.reset();
    for (const auto &background : m_background)
        background->stop = true;
    for (const auto &background : m_background)
        background->thread->wait();
}

Journal &Printing::journal()
{
    if (!m_journal)
        m_journal = openJournal(m_journalPath, m_askSetAside);
    return *m_journal;
}

qint64 Printing::printReceipt(const ReceiptInput &input, const FontRecord &font,
                              const EscPosOptions &escpos)
{
    BusyGuard busy(m_busy);
    const PreparedReceipt prepared = PrepareReceipt(input, receiptContent(), PaperDots(escpos));
    Journal &journal = this->journal();
    const std::unique_ptr<ReceiptTarget> target
        = ReceiptTarget::For(receiptPrinter(), font, escpos);
    checkReady(*target);
    const Sending sending = recordReceipt(journal, prepared, *target);
    const PrintVerdict verdict = send(*target, sending);
    settle(*target, sending, verdict);
    return sending.key->id;
}

qint64 Printing::printRefund(const RefundRequest &request, const FontRecord &font,
                             const EscPosOptions &escpos)
{
    BusyGuard busy(m_busy);
    Journal &journal = this->journal();
    const std::unique_ptr<ReceiptTarget> target
        = ReceiptTarget::For(receiptPrinter(), font, escpos);
    checkReady(*target);
    const Sending sending = recordRefund(journal, request, *target);
    const PrintVerdict verdict = send(*target, sending);
    settle(*target, sending, verdict);
    return sending.key->id;
}

void Printing::recordVoid(const VoidRecord &record)
{
    journal().recordVoid(record);
    afterRecord();
}

void Printing::recordShift(const ShiftRecord &record)
{
    journal().recordShift(record);
    afterRecord();
}

bool Printing::reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos)
{
    BusyGuard busy(m_busy);
    Journal &journal = this->journal();
    const QDateTime now = QDateTime::currentDateTime();
    const PreparedReprint prepared = PrepareReprint(journal, number, now, PaperDots(escpos));
    const std::unique_ptr<ReceiptTarget> target
        = ReceiptTarget::For(receiptPrinter(), font, escpos);
    checkReady(*target);
    const Sending sending = recordReprint(journal, number, now, prepared, *target);
    const PrintVerdict verdict = send(*target, sending);
    settle(*target, sending, verdict);
    return verdict.result == PrintVerdict::Printed || verdict.result == PrintVerdict::Following;
}

void Printing::printUnrecorded(const QString &text, const FontRecord &font,
                               const EscPosOptions &escpos)
{
    BusyGuard busy(m_busy);
    const std::unique_ptr<ReceiptTarget> target
        = ReceiptTarget::For(receiptPrinter(), font, escpos);
    checkReady(*target);
    const Sending sending{std::nullopt, text, {}, {}, target->newJobTitle()};
    const PrintVerdict verdict = send(*target, sending);
    settle(*target, sending, verdict);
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
    SettleUnfinished(*m_journal, [this](const QString &text) { tell(text); });
    afterRecord();
}

// The text is composed once, for the target's layout, with the number the journal gives the
// receipt under its write lock, and kept as it prints, so that a reprint gives the same paper.
Printing::Sending Printing::recordReceipt(Journal &journal, const PreparedReceipt &prepared,
                                          const ReceiptTarget &target)
{
    Sending sending{std::nullopt, QString(), {}, prepared.pictures, target.newJobTitle()};
    const int copies = m_settings.counter().copies;
    ReceiptRecord record = recordOf(prepared, copies);
    record.queue = target.name();
    record.jobTitle = sending.title;
    record.printedAt = QDateTime::currentDateTime();
    sending.key = journal.beginReceipt(record, [&](qint64 number) {
        sending.receipt = number;
        return sending.text = prepared.text(target.columns(), number);
    });
    sending.copies = labelledCopies(sending.text, copies);
    step(Step::Recorded);
    return sending;
}

// The slip is composed under the journal's write lock, after the refund is checked against
// what the receipt sold.
Printing::Sending Printing::recordRefund(Journal &journal, const RefundRequest &request,
                                         const ReceiptTarget &target)
{
    Sending sending{std::nullopt, QString(), {}, {}, target.newJobTitle()};
    RefundRecord record;
    record.receipt = request.receipt;
    record.at = QDateTime::currentDateTime();
    record.operatorName = request.operatorName;
    record.method = request.method;
    record.lines = request.lines;
    record.queue = target.name();
    record.state = RecordState::Sending;
    record.jobTitle = sending.title;
    const QList<RefundableLine> sold = journal.refundable(request.receipt);
    sending.key = journal.beginRefund(record, [&](qint64) {
        return sending.text = ComposeRefundSlip(refundSlipOf(request, sold, record.at));
    });
    step(Step::Recorded);
    return sending;
}

Printing::Sending Printing::recordReprint(Journal &journal, qint64 number, const QDateTime &at,
                                          const PreparedReprint &prepared,
                                          const ReceiptTarget &target)
{
    Sending sending{std::nullopt,      prepared.text,        {},
                    prepared.pictures, target.newJobTitle(), number};
    sending.key
        = journal.beginReprint(number, at, target.name(), RecordState::Sending, sending.title);
    step(Step::Recorded);
    return sending;
}

// A failure on the way settles the record: unprinted when nothing of it can print, unconfirmed
// when some of it may have reached the printer.
PrintVerdict Printing::send(ReceiptTarget &target, const Sending &sending)
{
    try {
        const SentJob sent = target.send(
            renderedCopies(target, sending.text, sending.copies, sending.pictures), sending.title);
        step(Step::Submitted);
        if (m_followInBackground && sending.key) {
            if (ReceiptTarget::LaterFollow later = target.laterFollow(sent)) {
                followInBackground(std::move(later), sending);
                PrintVerdict following;
                following.result = PrintVerdict::Following;
                following.jobId = sent.jobId;
                return following;
            }
        }
        // The window repaints while the printer system or the printer is asked.
        const bool queue = !isDirect(target.kind());
        const auto notice
            = noticeWait(translated(queue ? QueueNotice : ConfirmNotice).arg(target.name()));
        const PrintVerdict verdict
            = target.follow(sent, [this](const QString &text) { tell(text); });
        step(Step::Finished);
        return verdict;
    } catch (const SendFailure &e) {
        if (!sending.key)
            throw;
        if (!e.mayHavePrinted()) {
            settleRecord(*sending.key, RecordState::Unprinted);
            throw;
        }
        settleRecord(*sending.key, RecordState::Unconfirmed);
        throw XpError(translated(BrokenOffMessage).arg(e.message()));
    } catch (const XpError &) {
        // Not rendered, so nothing went.
        if (sending.key)
            settleRecord(*sending.key, RecordState::Unprinted);
        throw;
    }
}

void Printing::settle(const ReceiptTarget &target, const Sending &sending,
                      const PrintVerdict &verdict)
{
    if (verdict.result == PrintVerdict::Following)
        return; // settled when CUPS says how it ended (followed)
    if (sending.key)
        settleRecord(*sending.key, stateOf(verdict.result), verdict.jobId);
    if (verdict.result == PrintVerdict::NotPrinted)
        throw XpError(verdict.reason);
    // What the cashier must know comes in one box before the question: paper that ran out
    // says all there is to say of the paper.
    QStringList said;
    const bool ranOut = verdict.confirmation == Confirmation::PaperRanOut;
    if (verdict.paperNearEnd) {
        const QString nearEnd = paperNearEndNote(*verdict.paperNearEnd || ranOut, target.name());
        if (!nearEnd.isEmpty() && !ranOut)
            said.append(nearEnd);
    }
    if (verdict.result == PrintVerdict::Unconfirmed)
        said.append(unconfirmedText(target, verdict));
    if (!said.isEmpty())
        tell(said.join(u"\n\n"_s));
}

void Printing::followInBackground(ReceiptTarget::LaterFollow follow, const Sending &sending)
{
    auto background = std::make_unique<Background>();
    Background *b = background.get();
    b->key = *sending.key;
    b->receipt = sending.receipt;
    b->thread.reset(
        QThread::create([b, follow = std::move(follow)] { b->verdict = follow(&b->stop); }));
    QObject::connect(b->thread.get(), &QThread::finished, m_context.get(),
                     [this, b] { followed(b); });
    m_background.push_back(std::move(background));
    b->thread->start();
}

// On this thread, once CUPS said how a job followed in the background ended. The question was
// asked long since, and the goods may be gone from the window: a job that did not print stays
// in the journal as unconfirmed, so that it can be reprinted from there, and is said at once.
void Printing::followed(Background *background)
{
    background->thread->wait();
    const PrintVerdict verdict = background->verdict;
    const RecordKey key = background->key;
    const qint64 receipt = background->receipt;
    m_background.remove_if([background](const auto &b) { return b.get() == background; });

    QString said;
    RecordState state = stateOf(verdict.result);
    if (verdict.result == PrintVerdict::NotPrinted) {
        state = RecordState::Unconfirmed;
        said = translated(FailedAfterQuestion).arg(receipt).arg(verdict.reason);
    } else if (verdict.result != PrintVerdict::Printed) {
        said = translated(UnknownAfterQuestion).arg(receipt).arg(verdict.reason);
    }
    step(Step::Finished);
    try {
        settleRecord(key, state, verdict.jobId);
    } catch (const XpError &e) {
        said = e.message(); // it stays sending; the next start settles it
    }
    if (!said.isEmpty())
        tell(said);
}

// Once the job went, a record that cannot be settled stays sending, and the next start
// settles it; the message says the receipt went.
void Printing::settleRecord(const RecordKey &key, RecordState state, int jobId)
{
    try {
        journal().settle(key, state, jobId);
    } catch (const XpError &e) {
        throw XpError(translated(NotRecordedMessage).arg(e.message()));
    }
    afterRecord();
    step(Step::Settled);
}

std::shared_ptr<void> Printing::noticeWait(const QString &text) const
{
    return m_noticeWait ? m_noticeWait(text) : nullptr;
}

void Printing::checkReady(ReceiptTarget &target) const
{
    const auto notice = isDirect(target.kind())
                            ? noticeWait(translated(AskingNotice).arg(target.name()))
                            : nullptr;
    target.checkReady();
}

void Printing::afterRecord()
{
    if (m_afterRecord)
        m_afterRecord();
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

QString Printing::paperNearEndNote(bool nearEnd, const QString &printer)
{
    const bool say = nearEnd && !m_nearEndSaid;
    m_nearEndSaid = nearEnd;
    return say ? translated(NearEndMessage).arg(printer) : QString();
}
