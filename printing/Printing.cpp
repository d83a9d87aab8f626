#include "Printing.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "journal/JournalErrors.h"
#include "journal/JournalFile.h"
#include "printing/CupsQueue.h"
#include "printing/Printer.h"
#include "receipt/Capitals.h"
#include "receipt/Receipt.h"
#include "receipt/Reprint.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

namespace {

// A commit that fails after the job reached CUPS: the paper is out, so the message says so
// rather than suggest printing again.
constexpr const char *NotRecordedMessage = QT_TRANSLATE_NOOP(
    "Printing", "The receipt was printed, but the receipt journal could not record it: %1");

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

// Commits a record whose job CUPS now holds.
void commitPrinted(PendingRecord &pending)
{
    try {
        pending.commit();
    } catch (const XpError &e) {
        throw XpError(QCoreApplication::translate("Printing", NotRecordedMessage).arg(e.message()));
    }
}

} // namespace

Printing::Printing(QString journalPath, AskSetAside askSetAside)
    : m_journalPath(std::move(journalPath))
    , m_askSetAside(std::move(askSetAside))
{}

Printing::~Printing() = default;

Journal &Printing::journal()
{
    if (!m_journal)
        m_journal = openJournal(m_journalPath, m_askSetAside);
    return *m_journal;
}

void Printing::printReceipt(const ReceiptInput &input, const FontRecord &font,
                            const EscPosOptions &escpos)
{
    const QString text = ComposeReceipt(input);
    ReceiptRecord record;
    record.operatorName = input.operatorName;
    record.merchantName = input.merchantName;
    for (const GoodsLine &line : input.lines) {
        if (!line.isFree())
            record.lines.append(line);
    }
    record.total = input.total;
    record.totalFen = AmountInFen(Conversions::StrToFloat(input.total));
    record.printedText = text;

    Journal &j = journal();
    const CupsQueueFacts queue = CupsQueue::ReadyDefaultQueue();
    record.queue = queue.name;
    record.printedAt = QDateTime::currentDateTime();
    PendingRecord pending = j.beginReceipt(record);
    PrintOnQueue(queue, text, font, escpos);
    commitPrinted(pending);
}

void Printing::reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos)
{
    Journal &j = journal();
    const CupsQueueFacts queue = CupsQueue::ReadyDefaultQueue();
    const QDateTime now = QDateTime::currentDateTime();
    // A number the journal does not hold is refused here, with the journal's own message.
    PendingRecord pending = j.beginReprint(number, now, queue.name);
    const std::optional<StoredReceipt> stored = j.receipt(number);
    if (!stored)
        throw XpError(JournalErrors::NoSuchReceipt(j.path(), number));
    PrintOnQueue(queue, MarkReprint(stored->record.printedText, now), font, escpos);
    commitPrinted(pending);
}

void Printing::printUnrecorded(const QString &text, const FontRecord &font,
                               const EscPosOptions &escpos)
{
    PrintReceiptText(text, font, escpos);
}
