#pragma once

#include "base/Error.h"
#include "base/GoodsLine.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QSqlDatabase;
class QSqlQueryModel;
class Journal;

// A printed receipt as the journal keeps it. The time is local and kept to the second.
struct ReceiptRecord
{
    QDateTime printedAt;
    QString queue; // the print queue it went to
    QString operatorName;
    QString merchantName;
    QList<GoodsLine> lines; // the goods lines printed, in order
    QString total;          // as printed
    qint64 totalFen{};      // the same in fen, for exact sums
    QString printedText;
};

struct StoredReceipt
{
    qint64 number{};
    ReceiptRecord record;
};

// A receipt printed again; it is not a new receipt and adds nothing to a day's totals.
struct ReprintRecord
{
    QDateTime printedAt;
    QString queue;

    bool operator==(const ReprintRecord &) const = default;
};

struct OperatorTotal
{
    QString operatorName;
    qint64 receipts{};
    qint64 totalFen{};

    bool operator==(const OperatorTotal &) const = default;
};

// The receipts of one day (by the day they were printed), each counted once.
struct DaySummary
{
    qint64 receipts{};
    qint64 totalFen{};
    qint64 reprints{};              // reprints made that day, of any day's receipts
    QList<OperatorTotal> operators; // in the order of each one's first receipt that day

    bool operator==(const DaySummary &) const = default;
};

// A record written but not yet committed. The journal's write lock is held while it lives:
// commit once the print job has been handed over; destroying it uncommitted rolls the record
// back, so a receipt that failed to print leaves nothing behind and its number is used again.
// It must not outlive its Journal.
class PendingRecord
{
public:
    PendingRecord(PendingRecord &&other) noexcept;
    PendingRecord &operator=(PendingRecord &&) = delete;
    PendingRecord(const PendingRecord &) = delete;
    PendingRecord &operator=(const PendingRecord &) = delete;
    ~PendingRecord();

    // The receipt's number; for a reprint, the number of the receipt printed again.
    qint64 number() const { return m_number; }

    // Throws XpError when the record cannot be written; it is rolled back then.
    void commit();

private:
    friend class Journal;
    PendingRecord(Journal *journal, qint64 number);

    Journal *m_journal;
    qint64 m_number;
};

// Opening a file that is no journal this program can use: damaged, or a database of another
// kind. It is left as it was; the message says which (JournalErrors::Damaged, NotAJournal).
class UnusableJournal : public XpError
{
public:
    using XpError::XpError;
};

// The receipt journal: every printed receipt and reprint, in an SQLite file (receipts.db).
// Each Journal has a connection of its own; several processes may use one file at once, a
// writer waiting up to BusyTimeoutMs for another's write to end. Every failure throws XpError
// with the text the user is shown (see JournalErrors.h). Use it from one thread.
class Journal
{
public:
    static constexpr int BusyTimeoutMs = 5000;

    // The columns loadDay fills; the storage's own names head them, a view names them itself.
    enum DayColumn { NumberColumn, TimeColumn, OperatorColumn, LineCountColumn, TotalColumn };

    // Opens the journal at `path`, creating it and its folder when missing and bringing a file
    // of an older version up to date. A file of a newer version is refused and left untouched,
    // and so is one it cannot use (UnusableJournal).
    explicit Journal(const QString &path);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // The absolute path of the file.
    const QString &path() const { return m_path; }

    // Takes the write lock and writes the receipt under the next number. One pending record
    // at a time per Journal. The time must be valid, with a four-digit year
    // (std::invalid_argument otherwise).
    PendingRecord beginReceipt(const ReceiptRecord &record);
    // Takes the write lock and writes a reprint of receipt `number`, which must exist.
    PendingRecord beginReprint(qint64 number, const QDateTime &printedAt, const QString &queue);

    std::optional<StoredReceipt> receipt(qint64 number) const;
    std::optional<qint64> lastReceiptNumber() const;
    // Oldest first.
    QList<ReprintRecord> reprints(qint64 number) const;

    // Fills `model` with the day's receipts (DayColumn), ordered by number, every row fetched
    // so that no read is left open. The model holds a query on this journal's connection:
    // clear it before the Journal goes.
    void loadDay(QSqlQueryModel &model, QDate day) const;
    DaySummary summary(QDate day) const;

    // The receipts printed from `from` to `to` (both included) as CSV for a spreadsheet: UTF-8
    // with a byte order mark, CRLF line ends, fields quoted where they must be, a header row,
    // then one row per goods line (a receipt without goods gives one row, goods fields empty).
    QByteArray exportCsv(QDate from, QDate to) const;

private:
    friend class PendingRecord;

    int usableVersion(const QSqlDatabase &db) const;
    // Runs `read` on this journal's connection and returns what it returns; a failure of Qt
    // SQL in it throws XpError with the text for a read that failed. Journal.cpp only.
    template<typename Read>
    auto guardedRead(Read &&read) const;
    PendingRecord beginRecord(const QDateTime &printedAt,
                              const std::function<qint64(const QSqlDatabase &)> &insert);
    void beginWrite();
    void endWrite(bool commit);
    void abandonWrite() noexcept;

    QString m_path;
    QString m_connectionName;
    bool m_pending = false;
};
