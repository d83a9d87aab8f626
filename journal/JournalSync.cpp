// What the shop server gets of the journal: the journal's id, how far the server has its chain,
// and the events after that with the rows they recorded, as typed rows (JournalEvents.h).

#include "Journal.h"

#include "JournalAccess.h"
#include "SqlSupport.h"

using namespace Qt::StringLiterals;
using namespace JournalAccess;

namespace {

// Reads at most `limit` chain rows in ascending seq. The order matters to eventsAfter, which takes
// the last element's seq as the upper bound for all the row queries below.
QList<SyncEvent> eventsOf(const QSqlDatabase &db, qint64 after, int limit)
{
    // The bound is exclusive: with `after` 0, the value sent_seq starts with, every event with a
    // positive seq qualifies, and with 40 the first one read is 41 or the next that exists.
    QSqlQuery query = Select(db, uR"(SELECT seq, kind, record, event, state, job_id, hash
        FROM chain WHERE seq > ? ORDER BY seq LIMIT ?)"_s,
                             {after, limit});
    QList<SyncEvent> events;
    while (NextRow(query)) {
        SyncEvent &e = events.emplace_back();
        // Columns are read by their place in the SELECT list, here and in the functions below, so
        // a column added or moved there shifts these indexes too.
        e.seq = query.value(0).toLongLong();
        e.kind = query.value(1).toString();
        e.record = query.value(2).toLongLong();
        e.event = query.value(3).toString();
        e.state = query.value(4).toString();
        e.jobId = query.value(5).toLongLong();
        e.hash = query.value(6).toByteArray();
    }
    return events;
}

// The rows of the 'record' events from after `after` to `last`, found by the range of seq:
// "+c.kind" keeps SQLite from reading every event of the kind through chain_by_record instead,
// which made each batch, and the sync after every print, cost a scan of the whole chain. The
// state and job id are the event's, those at writing.

QList<SyncReceipt> receiptsOf(const QSqlDatabase &db, qint64 after, qint64 last)
{
    // The range is open below and closed above: after 40 and up to 50 gives 41 to 50, so a
    // following batch starting after 50 neither repeats nor skips a receipt. Filtering on 'record'
    // leaves out a receipt's later settlement events; those travel only as events, without the
    // receipt's row again.
    QSqlQuery query = Select(db, uR"(SELECT r.number, r.day, r.time, r.queue, r.operator,
        r.merchant, r.total, r.total_fen, r.line_count, r.printed_text, r.job_title,
        c.state, c.job_id FROM chain AS c JOIN receipts AS r ON r.number = c.record
        WHERE c.seq > ? AND c.seq <= ? AND +c.kind = 'receipt' AND c.event = 'record'
        ORDER BY c.seq)"_s,
                             {after, last});
    QList<SyncReceipt> receipts;
    while (NextRow(query)) {
        SyncReceipt &r = receipts.emplace_back();
        r.number = query.value(0).toLongLong();
        r.day = query.value(1).toString();
        r.time = query.value(2).toString();
        r.queue = query.value(3).toString();
        r.operatorName = query.value(4).toString();
        r.merchant = query.value(5).toString();
        r.total = query.value(6).toString();
        r.totalFen = query.value(7).toLongLong();
        r.lineCount = query.value(8).toLongLong();
        r.printedText = query.value(9).toString();
        r.jobTitle = query.value(10).toString();
        r.state = query.value(11).toString();
        r.jobId = query.value(12).toLongLong();
    }
    return receipts;
}

// Gives the lines of exactly the receipts receiptsOf finds for the same range, since both filter
// the chain alike. A receipt without lines adds nothing here, and each line names its receipt,
// which is how the two lists are matched.
QList<SyncGoodsLine> goodsLinesOf(const QSqlDatabase &db, qint64 after, qint64 last)
{
    // Sorting by event first and position second keeps a receipt's lines together, in the order
    // they have on it.
    QSqlQuery query = Select(db, uR"(SELECT g.receipt, g.position, g.product, g.unit_price,
        g.quantity, g.amount FROM chain AS c JOIN goods_lines AS g ON g.receipt = c.record
        WHERE c.seq > ? AND c.seq <= ? AND +c.kind = 'receipt' AND c.event = 'record'
        ORDER BY c.seq, g.position)"_s,
                             {after, last});
    QList<SyncGoodsLine> lines;
    while (NextRow(query)) {
        SyncGoodsLine &g = lines.emplace_back();
        g.receipt = query.value(0).toLongLong();
        g.position = query.value(1).toLongLong();
        g.product = query.value(2).toString();
        g.unitPrice = query.value(3).toString();
        g.quantity = query.value(4).toString();
        g.amount = query.value(5).toString();
    }
    return lines;
}

// A reprint is its own record and carries only its receipt's number. That receipt may have been
// recorded long before `after`, so it need not be among the receipts of the same batch.
QList<SyncReprint> reprintsOf(const QSqlDatabase &db, qint64 after, qint64 last)
{
    QSqlQuery query = Select(db, uR"(SELECT p.id, p.receipt, p.day, p.time, p.queue,
        p.job_title, c.state, c.job_id FROM chain AS c JOIN reprints AS p ON p.id = c.record
        WHERE c.seq > ? AND c.seq <= ? AND +c.kind = 'reprint' AND c.event = 'record'
        ORDER BY c.seq)"_s,
                             {after, last});
    QList<SyncReprint> reprints;
    while (NextRow(query)) {
        SyncReprint &p = reprints.emplace_back();
        p.id = query.value(0).toLongLong();
        p.receipt = query.value(1).toLongLong();
        p.day = query.value(2).toString();
        p.time = query.value(3).toString();
        p.queue = query.value(4).toString();
        p.jobTitle = query.value(5).toString();
        p.state = query.value(6).toString();
        p.jobId = query.value(7).toLongLong();
    }
    return reprints;
}

// Every money kind's 'record' events by the range of seq, as receiptsOf.
QList<SyncMoney> moneyOf(const QSqlDatabase &db, qint64 after, qint64 last)
{
    // The join compares the kind as well as the id, because all money kinds share one table and
    // one run of ids. An event gets its row only when both agree.
    QSqlQuery query = Select(db, uR"(SELECT m.id, m.kind, m.receipt, m.day, m.time, m.operator,
        m.method, m.amount_fen, m.tendered_fen, m.change_fen, m.copies, m.float_fen,
        m.counted_fen, m.reason, m.queue, m.printed_text, m.job_title, c.state, c.job_id
        FROM chain AS c JOIN money AS m ON m.id = c.record AND m.kind = c.kind
        WHERE c.seq > ? AND c.seq <= ? AND +c.kind IN ('sale', 'void', 'refund', 'shift')
            AND c.event = 'record'
        ORDER BY c.seq)"_s,
                             {after, last});
    QList<SyncMoney> rows;
    while (NextRow(query)) {
        SyncMoney &m = rows.emplace_back();
        m.id = query.value(0).toLongLong();
        m.kind = query.value(1).toString();
        m.receipt = query.value(2).toLongLong();
        m.day = query.value(3).toString();
        m.time = query.value(4).toString();
        m.operatorName = query.value(5).toString();
        m.method = query.value(6).toString();
        m.amountFen = query.value(7).toLongLong();
        m.tenderedFen = query.value(8).toLongLong();
        m.changeFen = query.value(9).toLongLong();
        m.copies = query.value(10).toLongLong();
        m.floatFen = query.value(11).toLongLong();
        m.countedFen = query.value(12).toLongLong();
        m.reason = query.value(13).toString();
        m.queue = query.value(14).toString();
        m.printedText = query.value(15).toString();
        m.jobTitle = query.value(16).toString();
        m.state = query.value(17).toString();
        m.jobId = query.value(18).toLongLong();
    }
    return rows;
}

// Goes from the chain straight to refund_lines, without the money table. The kind filter is
// essential: record numbers are only unique within their own table, so receipt 7 and refund 7 can
// both be in the range, and without it the receipt's event would bring in the refund's lines.
QList<SyncRefundLine> refundLinesOf(const QSqlDatabase &db, qint64 after, qint64 last)
{
    QSqlQuery query = Select(db, uR"(SELECT l.refund, l.position, l.line, l.quantity,
        l.amount_fen FROM chain AS c JOIN refund_lines AS l ON l.refund = c.record
        WHERE c.seq > ? AND c.seq <= ? AND +c.kind = 'refund' AND c.event = 'record'
        ORDER BY c.seq, l.position)"_s,
                             {after, last});
    QList<SyncRefundLine> lines;
    while (NextRow(query)) {
        // The values fill the struct by position, so they must stay in the order of its members as
        // well as of the SELECT list.
        lines.append({query.value(0).toLongLong(), query.value(1).toLongLong(),
                      query.value(2).toLongLong(), query.value(3).toString(),
                      query.value(4).toLongLong()});
    }
    return lines;
}

} // namespace

// No WHERE is needed: the table's CHECK (id = 1) on its primary key allows a single row, which the
// migration inserts.
QString Journal::journalId() const
{
    return guardedRead([](const QSqlDatabase &db) {
        return SingleValue(db, u"SELECT journal_id FROM shop_sync"_s).toString();
    });
}

// Stays 0 until the first markSent, as the migration inserts it.
qint64 Journal::sentSeq() const
{
    return guardedRead([](const QSqlDatabase &db) {
        return SingleValue(db, u"SELECT sent_seq FROM shop_sync"_s).toLongLong();
    });
}

// Stores `seq` as given, without comparing it with the value kept. Call it only once the server
// has committed everything up to `seq`, since unsentEvents stops counting those events from then
// on.
void Journal::markSent(qint64 seq)
{
    beginUserWrite();
    try {
        // Passing false makes Qt hand back the connection as it is instead of trying to open it.
        QSqlQuery update = Prepare(QSqlDatabase::database(m_connectionName, false),
                                   u"UPDATE shop_sync SET sent_seq = ?"_s);
        Run(update, {seq});
    } catch (const SqlFailure &failure) {
        // The write is given up before the error leaves this method. The message can still be
        // built afterwards, because the failure holds its own error.
        abandonWrite();
        throw XpError(errorText(m_path, failure.error, Access::Write));
    }
    // Stands outside the try, so an exception from here does not pass through abandonWrite above.
    endWrite(true);
}

// Counts events, not records: a receipt recorded as event 41 and settled as event 42 counts as two
// when sent_seq is 40.
qint64 Journal::unsentEvents() const
{
    return guardedRead([](const QSqlDatabase &db) {
        return SingleValue(db, u"SELECT COUNT(*) FROM chain WHERE seq > "
                               u"(SELECT sent_seq FROM shop_sync)"_s)
            .toLongLong();
    });
}

// Gives nullopt when the chain has no event with this seq.
std::optional<QByteArray> Journal::eventHash(qint64 seq) const
{
    return guardedRead([&](const QSqlDatabase &db) -> std::optional<QByteArray> {
        const QVariant hash = SingleValue(db, u"SELECT hash FROM chain WHERE seq = ?"_s, {seq});
        // The hash column is NOT NULL, so a null value can only mean that no row was found.
        if (hash.isNull())
            return std::nullopt;
        return hash.toByteArray();
    });
}

// Builds one batch: first the events, then the rows recorded by those events, all within a single
// snapshotRead so that the lists belong together. `limit` bounds the events only; goods lines and
// refund lines may outnumber it.
JournalEvents Journal::eventsAfter(qint64 seq, int limit) const
{
    return snapshotRead([&](const QSqlDatabase &db) {
        JournalEvents batch;
        batch.events = eventsOf(db, seq, limit);
        // With nothing after `seq` there is no last event to take a bound from, and constLast must
        // not be called on an empty list. The caller gets a batch with every list empty.
        if (batch.events.isEmpty())
            return batch;
        // The bound comes from the events actually read, not from `seq` plus `limit`: events 41 to
        // 43 read after 40 give 43, even with a limit of 100.
        const qint64 last = batch.events.constLast().seq;
        batch.receipts = receiptsOf(db, seq, last);
        batch.goodsLines = goodsLinesOf(db, seq, last);
        batch.reprints = reprintsOf(db, seq, last);
        batch.money = moneyOf(db, seq, last);
        batch.refundLines = refundLinesOf(db, seq, last);
        return batch;
    });
}
