#pragma once

// The journal's hash chain, for Journal and its migration only: every write appends an event
// to the table `chain` in the write's own transaction, hashed with the event before it, so that
// a record changed, removed or slipped in outside this program shows.
//
// An event's hash is SHA-256(previous event's hash || canonical form of the event); the first
// event's previous hash is 32 zero bytes. The canonical form is a stored format: hashes already
// in journals depend on it, so it never changes; a new form needs a new tag. Its fields, in
// order, each a text (4-byte big-endian length, then its UTF-8 bytes) or an integer (8 bytes,
// big-endian two's complement):
//
//   text "xiaopiao-journal-chain-1"        the tag
//   text event                             "record" or "settle"
//   text kind                              "receipt" or "reprint"
//   integer key                            the receipt's number, or the reprint's id
//
// then for a 'record' event of a receipt, the row as written:
//   integer number, text day, text time, text queue, text operator, text merchant, text total,
//   integer total_fen, integer line_count, text printed_text, text job_title,
//   integer goods lines stored, then each goods line in position order:
//     integer position, text product, text unit_price, text quantity, text amount
// for a 'record' event of a reprint:
//   integer id, integer receipt, text day, text time, text queue, text job_title
// and for both, the state and job id at writing (the chain row's own columns):
//   text state, integer job_id
//
// A 'settle' event ends with the new state and job id: text state, integer job_id.
//
// Every length is given, so no two different events share a form.
//
// The till's money (MoneyRecords.h), one table 'money', came later under a tag of its own;
// the forms above are unchanged. Its events' kind is the record's: "sale", "void", "refund" or
// "shift", and the key its id:
//
//   text "xiaopiao-journal-chain-2"        the tag
//   text event, text kind, integer key     as above
//
// then for a 'record' event, the row as written:
//   integer id, text kind, integer receipt, text day, text time, text operator, text method,
//   integer amount_fen, integer tendered_fen, integer change_fen, integer copies,
//   integer float_fen, integer counted_fen, text reason, text queue, text printed_text,
//   text job_title, integer refund lines stored, then each in position order:
//     integer position, integer line, text quantity, integer amount_fen
//   and the state and job id at writing: text state, integer job_id
// and a 'settle' event (of a refund) ends with text state, integer job_id.

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace JournalChain {

inline constexpr QLatin1StringView ReceiptKind("receipt");
inline constexpr QLatin1StringView ReprintKind("reprint");
inline constexpr QLatin1StringView RecordEvent("record");
inline constexpr QLatin1StringView SettleEvent("settle");
// The kinds of the money table, chained under the second tag.
inline constexpr QLatin1StringView SaleKind("sale");
inline constexpr QLatin1StringView VoidKind("void");
inline constexpr QLatin1StringView RefundKind("refund");
inline constexpr QLatin1StringView ShiftKind("shift");
inline constexpr QLatin1StringView MoneyKinds[] = {SaleKind, VoidKind, RefundKind, ShiftKind};

// One of MoneyKinds, by its word; an empty view for any other word.
QLatin1StringView MoneyKindOf(QStringView word);

// The canonical form of an event, field by field.
class Form
{
public:
    Form(QLatin1StringView event, QLatin1StringView kind, qint64 key);
    // A form of the money table's records, under the second tag.
    static Form Money(QLatin1StringView event, QLatin1StringView kind, qint64 key);
    void text(const QString &value);
    // A text as the UTF-8 bytes SQLite holds.
    void utf8(QByteArrayView value);
    void integer(qint64 value);
    // Fields encoded already, by another Form's functions.
    void encoded(const QByteArray &fields) { m_bytes += fields; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    Form() = default;
    QByteArray m_bytes;
};

QByteArray Hash(const QByteArray &previous, const QByteArray &form);
// A settle event's form; a money kind's under the second tag.
QByteArray SettleForm(QLatin1StringView kind, qint64 key, const QString &state, qint64 jobId);

// Receipts in number order with their goods lines (only `only`, when given), as stored.
class ReceiptRows
{
public:
    explicit ReceiptRows(const QSqlDatabase &db, std::optional<qint64> only = std::nullopt);
    // Moves to the next receipt; false at the end. Throws SqlFailure.
    bool next();
    qint64 number() const { return m_number; }
    QString day() const;
    QString time() const;
    QString state() const;
    qint64 jobId() const;
    // Goods lines of a receipt before this one that had no receipt row (the lowest), if any.
    std::optional<qint64> strayLines() const { return m_stray; }
    // The 'record' event's form of this receipt, with the state and job id at writing.
    QByteArray recordForm(const QString &state, qint64 jobId) const;

private:
    QSqlQuery m_receipts;
    QSqlQuery m_lines;
    bool m_lineReady = false;
    qint64 m_number = 0;
    std::optional<qint64> m_stray;
    QByteArray m_linesForm; // this receipt's goods lines, encoded
    qint64 m_lineCount = 0;
};

// Reprints in id order (only `only`, when given), as stored.
class ReprintRows
{
public:
    explicit ReprintRows(const QSqlDatabase &db, std::optional<qint64> only = std::nullopt);
    bool next();
    qint64 id() const;
    qint64 receipt() const;
    QString day() const;
    QString time() const;
    QString state() const;
    qint64 jobId() const;
    QByteArray recordForm(const QString &state, qint64 jobId) const;

private:
    QSqlQuery m_query;
};

// Money records in id order with their refund lines (only `only`, when given), as stored.
class MoneyRows
{
public:
    // `lines`: read the refund lines; a record known to have none (a sale, a void, a shift just
    // written) reads faster without.
    explicit MoneyRows(const QSqlDatabase &db, std::optional<qint64> only = std::nullopt,
                       bool lines = true);
    bool next();
    qint64 id() const;
    QString kind() const;
    qint64 receipt() const;
    QString state() const;
    qint64 jobId() const;
    // Refund lines of a record before this one that has no row (the lowest), if any.
    std::optional<qint64> strayLines() const { return m_stray; }
    // The form of the 'record' event of kind `eventKind` (the row's own when it was written),
    // with the state and job id at writing.
    QByteArray recordForm(QLatin1StringView eventKind, const QString &state, qint64 jobId) const;

private:
    QSqlQuery m_rows;
    QSqlQuery m_lines;
    bool m_lineReady = false;
    std::optional<qint64> m_stray;
    QByteArray m_linesForm;
    qint64 m_lineCount = 0;
};

// Appends events after the chain's last one; holds its statement and the last hash, so that
// many events are written without reading the chain again. Use within one write transaction.
class Writer
{
public:
    explicit Writer(const QSqlDatabase &db);
    void append(QLatin1StringView kind, qint64 record, QLatin1StringView event,
                const QString &state, qint64 jobId, const QByteArray &form);
    const QByteArray &lastHash() const { return m_last; }

private:
    QSqlQuery m_insert;
    QByteArray m_last;
};

// Brings the records of an older journal into the chain: one 'record' event each, with its
// current state and job id; receipts in number order and reprints in id order, merged by
// their day and time.
void ChainExistingRecords(const QSqlDatabase &db);

} // namespace JournalChain
