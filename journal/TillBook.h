#pragma once

#include "ReceiptBook.h"

#include <memory>

// This till's journal as a book of receipts: its own receipts, numbered without a till.
class TillBook final : public ReceiptBook
{
public:
    // Reads `journal`, which must outlive the book; use it on the journal's thread.
    explicit TillBook(const Journal &journal);
    // Opens the journal at `path` for this book alone (Journal's constructor; throws XpError).
    explicit TillBook(const QString &path);
    ~TillBook() override;

    OpenBook opener() const override;
    QList<DayRow> dayRows(QDate day) const override;
    std::optional<ShownReceipt> receipt(const ReceiptRef &ref) const override;
    std::optional<QByteArray> picture(const QString &hash) const override;
    BookDaySummary summary(QDate day) const override;
    QByteArray exportCsv(QDate from, QDate to) const override;
    BookCheck verify(const BookProgress &progress = {}) const override;

    // The goods lines of receipt `number` as a refund may take them (Journal::refundable).
    QList<RefundableLine> refundable(qint64 number) const { return m_journal.refundable(number); }

private:
    std::unique_ptr<const Journal> m_own;
    const Journal &m_journal;
};
