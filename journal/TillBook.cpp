/*
 * Answers questions about one till's receipts by passing them to a Journal and reshaping the
 * results where the book's types differ from the journal's. The journal is either the caller's or
 * one opened here from a path; the methods read it through the same reference either way.
 */
#include "TillBook.h"

TillBook::TillBook(const Journal &journal)
    : m_journal(journal)
{}

// m_own is declared before m_journal, so the journal is open when the reference binds to it.
TillBook::TillBook(const QString &path)
    : m_own(std::make_unique<const Journal>(path))
    , m_journal(*m_own)
{}

TillBook::~TillBook() = default;

OpenBook TillBook::opener() const
{
    // The path is copied, so the function can outlive this book; each call opens a separate
    // journal.
    return [path = m_journal.path()] { return std::make_unique<TillBook>(path); };
}

QList<DayRow> TillBook::dayRows(QDate day) const
{
    return m_journal.dayRows(day);
}

std::optional<ShownReceipt> TillBook::receipt(const ReceiptRef &ref) const
{
    const std::optional<StoredReceipt> stored = m_journal.receipt(ref.number);
    if (!stored)
        return std::nullopt;
    return ShownReceipt{stored->record.printedText, m_journal.reprints(ref.number),
                        m_journal.voidOf(ref.number).has_value()};
}

std::optional<QByteArray> TillBook::picture(const QString &hash) const
{
    return m_journal.picture(hash);
}

BookDaySummary TillBook::summary(QDate day) const
{
    return {{}, m_journal.summary(day)};
}

QByteArray TillBook::exportCsv(QDate from, QDate to) const
{
    return m_journal.exportCsv(from, to);
}

BookCheck TillBook::verify(const BookProgress &progress) const
{
    const ChainCheck check = m_journal.verifyChain(progress);
    BookCheck result;
    result.stopped = check.stopped;
    result.records = check.records;
    result.receipts = check.receipts;
    result.reprints = check.reprints;
    // A check stopped early reports no problem, only the counts so far.
    if (!check.intact && !check.stopped)
        result.problems.append(check.problem);
    return result;
}
