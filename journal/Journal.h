#pragma once

#include "DayReport.h"
#include "JournalEvents.h"
#include "RecordState.h"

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
class Journal;

// A record of either kind, by its table's key: a receipt's number or a reprint's id.
struct RecordKey
{
    enum class Kind { Receipt, Reprint };
    Kind kind = Kind::Receipt;
    qint64 id = 0;

    bool operator==(const RecordKey &) const = default;
};

// A record left sending: its job may or may not have gone.
struct UnsettledRecord
{
    RecordKey key;
    qint64 receipt = 0; // the receipt's number, or the number of the receipt printed again
    QString queue;
    QString jobTitle;
    int jobId = 0;
};

// A picture a receipt prints, as PNG bytes under the lowercase hex SHA-256 of those bytes.
struct JournalPicture
{
    QString hash;
    QByteArray png;

    bool operator==(const JournalPicture &) const = default;
};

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
    RecordState state = RecordState::Printed;
    QString jobTitle; // what finds its print job again: a CUPS job's name
    int jobId = 0;    // CUPS's number of the job, once known
    // The pictures its text names, each kept once in the journal however many receipts print
    // it (see Journal::picture); written, not read back with the receipt.
    QList<JournalPicture> pictures;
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
    RecordState state = RecordState::Printed;

    bool operator==(const ReprintRecord &) const = default;
};

// How one print ended, as a diagnostic report gives it: no receipt's contents.
struct PrintOutcome
{
    QDateTime printedAt;
    bool reprint = false;
    qint64 receipt = 0; // the receipt's number (of a reprint: the receipt printed again)
    QString queue;      // where it went
    RecordState state = RecordState::Printed;

    bool operator==(const PrintOutcome &) const = default;
};

// What Journal::verifyChain found.
struct ChainCheck
{
    bool intact = true;   // false when a problem was found or the check was stopped
    qint64 records = 0;   // receipts and reprints checked
    qint64 receipts = 0;  // of them, receipts
    qint64 reprints = 0;  // and reprints
    QString problem;      // the user's text naming the first altered or missing record; empty
                          // when intact or stopped
    bool stopped = false; // the progress callback returned false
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
//
// Its sources by job: JournalDatabase.cpp the file, its connection and its transactions;
// Journal.cpp the records written and read; JournalReports.cpp a day's rows, summary and CSV;
// JournalCheck.cpp the check of the hash chain; JournalSync.cpp what the shop server gets.
class Journal
{
public:
    static constexpr int BusyTimeoutMs = 5000;

    // Opens the journal at `path`, creating it and its folder when missing and bringing a file
    // of an older version up to date. A file of a newer version is refused and left untouched,
    // and so is one it cannot use (UnusableJournal).
    explicit Journal(const QString &path);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // The absolute path of the file.
    const QString &path() const { return m_path; }

    // Writes and commits the receipt under the next number, with its pictures, in the state
    // the record gives (Sending before its job goes; settle says how it ended). The printed
    // text is textForNumber(number) when given (called once, the number chosen under the write
    // lock), record.printedText otherwise. A write that fails, textForNumber's exception
    // included, leaves nothing and uses no number. The time must be valid, with a four-digit
    // year (std::invalid_argument otherwise). Returns the record; its id is the number.
    RecordKey beginReceipt(const ReceiptRecord &record,
                           const std::function<QString(qint64 number)> &textForNumber = {});
    // Writes and commits a reprint of receipt `number`, which must exist and not be unprinted.
    RecordKey beginReprint(qint64 number, const QDateTime &printedAt, const QString &queue,
                           RecordState state = RecordState::Printed,
                           const QString &jobTitle = QString());

    // Records how a record's job ended (and CUPS's job id, when not 0), in a transaction of
    // its own.
    void settle(const RecordKey &key, RecordState state, int jobId = 0);
    // The records left sending, oldest first.
    QList<UnsettledRecord> unsettled() const;

    // Every receipt, whatever its state; the views below leave unprinted ones out.
    std::optional<StoredReceipt> receipt(qint64 number) const;
    // The PNG bytes of the picture kept under `hash`.
    std::optional<QByteArray> picture(const QString &hash) const;
    // The newest receipt that is not unprinted.
    std::optional<qint64> lastReceiptNumber() const;
    // Oldest first; unprinted ones left out.
    QList<ReprintRecord> reprints(qint64 number) const;

    // The newest `count` prints, receipts and reprints together, newest first, whatever their
    // state.
    QList<PrintOutcome> lastOutcomes(int count) const;

    // The day's receipts but unprinted ones, by number.
    QList<DayRow> dayRows(QDate day) const;
    DaySummary summary(QDate day) const;

    // The receipts printed from `from` to `to` (both included) as CSV for a spreadsheet: UTF-8
    // with a byte order mark, CRLF line ends, fields quoted where they must be, a header row,
    // then one row per goods line (a receipt without goods gives one row, goods fields empty).
    // A name that a spreadsheet would read as a formula (it begins with =, +, -, @, a tab or a
    // carriage return) is written with an apostrophe in front, in quotes, so it stays text;
    // figures are written as they are. Throws XpError (JournalErrors::NoReceiptsToExport) when
    // the days hold no receipt.
    // The last column, 校验码, is the hex hash of the receipt's record in the chain (below).
    QByteArray exportCsv(QDate from, QDate to) const;

    // Checks that the journal is as this program wrote it: every receipt (with its goods
    // lines) and reprint as its event in the hash chain says, in the state of its last event,
    // no event missing or altered, no record added outside the chain, and every picture's
    // bytes hashing to its key. Names the first problem in the chain's order. `progress` is
    // called every few thousand events with the events done and their total; returning false
    // stops the check. Reads one snapshot of the file, whatever is written meanwhile.
    ChainCheck verifyChain(const std::function<bool(qint64 done, qint64 total)> &progress
                           = {}) const;

    // The journal's own id, drawn when it was made: the shop server binds a till number to it.
    QString journalId() const;
    // The chain's events up to this sequence number are on the shop server (0: none).
    qint64 sentSeq() const;
    // Records, in a transaction of its own, that the server has the events up to `seq`; only
    // once the server has committed them.
    void markSent(qint64 seq);
    // The chain's events after sentSeq(): what the shop server is still to get.
    qint64 unsentEvents() const;
    // The hash of the chain's event `seq`; nullopt when there is none.
    std::optional<QByteArray> eventHash(qint64 seq) const;
    // Up to `limit` events after `seq`, oldest first, read from one snapshot.
    JournalEvents eventsAfter(qint64 seq, int limit) const;

private:
    int usableVersion(const QSqlDatabase &db) const;
    // Runs `read` on this journal's connection and returns what it returns; a failure of Qt
    // SQL in it throws XpError with the text for a read that failed. Both are defined in
    // JournalAccess.h, for the journal's own sources.
    template<typename Read>
    auto guardedRead(Read &&read) const;
    // guardedRead in a read transaction of its own, unless a record is pending.
    template<typename Read>
    auto snapshotRead(Read &&read) const;
    RecordKey beginRecord(const QDateTime &printedAt,
                          const std::function<RecordKey(const QSqlDatabase &)> &insert);
    void beginWrite();
    void beginUserWrite();
    void endWrite(bool commit);
    void abandonWrite() noexcept;

    QString m_path;
    QString m_connectionName;
    bool m_pending = false;
};
