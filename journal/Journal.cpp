// The records: a receipt or reprint written and committed under the write lock, its job's end
// settled, and each read back.

#include "Journal.h"

#include "JournalAccess.h"
#include "JournalChain.h"
#include "JournalErrors.h"
#include "SqlSupport.h"

#include "base/Error.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace JournalAccess;

namespace {

// Pairs with keyColumnOf to say where a key's row lives: a receipt under its own number, a reprint
// under an id of its own. settle builds its SQL from both, so they must change together.
QString tableOf(const RecordKey &key)
{
    return key.kind == RecordKey::Kind::Receipt ? u"receipts"_s : u"reprints"_s;
}

QString keyColumnOf(const RecordKey &key)
{
    return key.kind == RecordKey::Kind::Receipt ? u"number"_s : u"id"_s;
}

// Only times the columns can hold: the day must have four-digit years.
void checkTime(const QDateTime &when)
{
    if (!when.isValid() || when.date().year() < 1 || when.date().year() > 9999)
        throw std::invalid_argument("the receipt journal needs a valid local time");
}

} // namespace

// ---- Records written

// Takes the write lock, runs `insert`, which returns the key of the record it wrote, and
// commits; any failure rolls it back.
RecordKey Journal::beginRecord(const QDateTime &printedAt,
                               const std::function<RecordKey(const QSqlDatabase &)> &insert)
{
    // Checked before the lock is taken, so a time that cannot be stored throws with nothing to
    // roll back.
    checkTime(printedAt);
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    beginUserWrite();
    RecordKey key;
    try {
        // The insert callbacks may throw more than SQL errors: beginReprint's XpError, a
        // logic_error, or whatever the caller's textForNumber throws. Those pass on unchanged
        // after the rollback; only an SqlFailure is reworded, into an XpError that carries the
        // journal's path.
        key = insert(db);
    } catch (const SqlFailure &failure) {
        abandonWrite();
        throw XpError(errorText(m_path, failure.error, Access::Write));
    } catch (...) {
        abandonWrite();
        throw;
    }
    // The key goes out only after endWrite has returned, so a caller never holds the key of a
    // record that was rolled back.
    endWrite(true);
    return key;
}

// Numbers the receipt and writes its row, goods lines, pictures and chain event inside one
// beginRecord transaction. Either all of them are committed or none is.
RecordKey Journal::beginReceipt(const ReceiptRecord &record,
                                const std::function<QString(qint64 number)> &textForNumber)
{
    return beginRecord(record.printedAt, [&](const QSqlDatabase &db) {
        // Read under the write lock, so two writers cannot take the same number. An empty table
        // gives 1, a highest number of 41 gives 42. Unprinted receipts count too, so their numbers
        // are not given out again.
        const qint64 number
            = SingleValue(db, u"SELECT COALESCE(MAX(number), 0) + 1 FROM receipts"_s).toLongLong();
        // A text that shows the receipt's number can only be made now that the number is known.
        // With a callback, record.printedText is not used; the callback runs while the lock is
        // held, so it should be quick.
        const QString text = textForNumber ? textForNumber(number) : record.printedText;
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO receipts (number, day, time, queue,
            operator, merchant, total, total_fen, line_count, printed_text, state, job_title,
            job_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))"_s);
        // The values are bound by position and must follow the column list above. line_count is
        // taken from the lines themselves, so it agrees with the goods_lines rows written below.
        Run(insert, {number, dayText(record.printedAt.date()), timeText(record.printedAt.time()),
                     Text(record.queue), Text(record.operatorName), Text(record.merchantName),
                     Text(record.total), record.totalFen, qint64(record.lines.size()), Text(text),
                     stateWord(record.state), Text(record.jobTitle), record.jobId});
        QSqlQuery line = Prepare(db, uR"(INSERT INTO goods_lines (receipt, position, product,
            unit_price, quantity, amount) VALUES (?, ?, ?, ?, ?, ?))"_s);
        // Positions count from 0 in the order of the record's lines; receipt() sorts by them to
        // give the lines back in that order.
        for (qsizetype i = 0; i < record.lines.size(); ++i) {
            const auto &cells = record.lines[i].cells;
            Run(line,
                {number, qint64(i), Text(cells[GoodsLine::Name]), Text(cells[GoodsLine::UnitPrice]),
                 Text(cells[GoodsLine::Quantity]), Text(cells[GoodsLine::Amount])});
        }
        // Another receipt may have kept the same picture already.
        QSqlQuery picture = Prepare(db, u"INSERT OR IGNORE INTO pictures (hash, data) "
                                        u"VALUES (?, ?)"_s);
        // Qt binds a null QByteArray as SQL NULL. The empty but non-null one stores a picture of
        // no bytes instead.
        for (const JournalPicture &p : record.pictures)
            Run(picture, {Text(p.hash), p.png.isNull() ? QByteArray("") : p.png});
        // The chain takes the row as stored, read back as a check reads it.
        JournalChain::ReceiptRows stored(db, number);
        // next() must come first: it moves to the row that state(), jobId() and recordForm() then
        // read. Throwing here rolls the whole receipt back.
        if (!stored.next())
            throw std::logic_error("the receipt just written is not there");
        // Appended in the same transaction as the row, so the journal cannot keep a receipt
        // without its chain event, or an event without its receipt.
        JournalChain::Writer(db).append(JournalChain::ReceiptKind, number,
                                        JournalChain::RecordEvent, stored.state(), stored.jobId(),
                                        stored.recordForm(stored.state(), stored.jobId()));
        return RecordKey{RecordKey::Kind::Receipt, number};
    });
}

// Adds a row of its own that points at the receipt; the receipt's row stays as it is. The check
// for the receipt and the insert share one write lock, so the receipt cannot change between them.
// An unknown number and an unprinted receipt give the same error.
RecordKey Journal::beginReprint(qint64 number, const QDateTime &printedAt, const QString &queue,
                                RecordState state, const QString &jobTitle)
{
    return beginRecord(printedAt, [&](const QSqlDatabase &db) {
        // A receipt that never printed has nothing to print again.
        if (!SingleValue(db, u"SELECT 1 FROM receipts WHERE number = ? AND state <> 'unprinted'"_s,
                         {number})
                 .isValid())
            throw XpError(JournalErrors::NoSuchReceipt(m_path, number));
        // No job_id is given here, so the column takes the table's default. The chain event below
        // uses the value read back from the row, and settle can set another later.
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO reprints (receipt, day, time, queue, state,
            job_title) VALUES (?, ?, ?, ?, ?, ?))"_s);
        Run(insert, {number, dayText(printedAt.date()), timeText(printedAt.time()), Text(queue),
                     stateWord(state), Text(jobTitle)});
        // This id, not the receipt's number, is the key that settle needs for the reprint.
        const qint64 id = insert.lastInsertId().toLongLong();
        JournalChain::ReprintRows stored(db, id);
        if (!stored.next())
            throw std::logic_error("the reprint just written is not there");
        JournalChain::Writer(db).append(JournalChain::ReprintKind, id, JournalChain::RecordEvent,
                                        stored.state(), stored.jobId(),
                                        stored.recordForm(stored.state(), stored.jobId()));
        return RecordKey{RecordKey::Kind::Reprint, id};
    });
}

// Sets a record's state and, if one is given, its job id, then appends a settle event to the chain
// in the same transaction. The earlier state is not checked. A key that matches no row changes
// nothing and raises no error.
void Journal::settle(const RecordKey &key, RecordState state, int jobId)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    beginUserWrite();
    try {
        // The table and column are one of two fixed names each, never outside text.
        QSqlQuery update
            = Prepare(db, u"UPDATE %1 SET state = ?, job_id = CASE WHEN ? = 0 THEN job_id ELSE ? "
                          u"END WHERE %2 = ?"_s.arg(tableOf(key), keyColumnOf(key)));
        // jobId is bound twice, once for the test and once for the value. With 57 stored, passing
        // 0 keeps 57 and passing 58 stores 58.
        Run(update, {stateWord(state), jobId, jobId, key.id});
        // A record that is not there has nothing to settle, and the chain no event for it.
        if (update.numRowsAffected() > 0) {
            const QLatin1StringView kind = key.kind == RecordKey::Kind::Receipt
                                               ? JournalChain::ReceiptKind
                                               : JournalChain::ReprintKind;
            // Read back rather than taken from the argument: after a jobId of 0 the row still
            // holds its earlier id, and the event must state what the row holds.
            const qint64 storedJobId = SingleValue(db,
                                                   u"SELECT job_id FROM %1 WHERE %2 = ?"_s.arg(
                                                       tableOf(key), keyColumnOf(key)),
                                                   {key.id})
                                           .toLongLong();
            JournalChain::Writer(db).append(
                kind, key.id, JournalChain::SettleEvent, stateWord(state), storedJobId,
                JournalChain::SettleForm(kind, key.id, stateWord(state), storedJobId));
        }
    } catch (const SqlFailure &failure) {
        abandonWrite();
        throw XpError(errorText(m_path, failure.error, Access::Write));
    }
    endWrite(true);
}

// ---- Records read

QList<UnsettledRecord> Journal::unsettled() const
{
    // Lists the records still marked as sending, receipts first and then reprints, each in key
    // order. The key in each entry can be handed to settle as it is.
    return guardedRead([](const QSqlDatabase &db) {
        QList<UnsettledRecord> result;
        // Both queries must give the same five columns in this order: key, receipt number, queue,
        // job title, job id. A receipt's key is its number, which is why that query selects it
        // twice.
        const auto collect = [&](RecordKey::Kind kind, const QString &sql) {
            QSqlQuery query = Select(db, sql);
            while (NextRow(query)) {
                result.append({RecordKey{kind, query.value(0).toLongLong()},
                               query.value(1).toLongLong(), query.value(2).toString(),
                               query.value(3).toString(), query.value(4).toInt()});
            }
        };
        collect(RecordKey::Kind::Receipt,
                u"SELECT number, number, queue, job_title, job_id FROM receipts "
                u"WHERE state = 'sending' ORDER BY number"_s);
        collect(RecordKey::Kind::Reprint,
                u"SELECT id, receipt, queue, job_title, job_id FROM reprints "
                u"WHERE state = 'sending' ORDER BY id"_s);
        return result;
    });
}

std::optional<StoredReceipt> Journal::receipt(qint64 number) const
{
    // Returns a receipt in any state, unprinted ones included, and nullopt for an unknown number.
    // The record's pictures are not filled in; picture() fetches one by its hash.
    return guardedRead([&](const QSqlDatabase &db) -> std::optional<StoredReceipt> {
        QSqlQuery head = Select(db, uR"(SELECT day, time, queue, operator, merchant, total,
            total_fen, printed_text, state, job_title, job_id FROM receipts WHERE number = ?)"_s,
                                {number});
        if (!NextRow(head))
            return std::nullopt;
        StoredReceipt stored;
        stored.number = number;
        ReceiptRecord &r = stored.record;
        r.printedAt = dateTimeOf(head.value(0), head.value(1));
        r.queue = head.value(2).toString();
        r.operatorName = head.value(3).toString();
        r.merchantName = head.value(4).toString();
        r.total = head.value(5).toString();
        r.totalFen = head.value(6).toLongLong();
        r.printedText = head.value(7).toString();
        r.state = stateOf(head.value(8));
        r.jobTitle = head.value(9).toString();
        r.jobId = head.value(10).toInt();
        // All the values are copied out by now, so the statement can be released before the next
        // one runs.
        head.finish();

        // The columns in the order of GoodsLine's cells.
        QSqlQuery lines = Select(db, uR"(SELECT product, unit_price, quantity, amount
            FROM goods_lines WHERE receipt = ? ORDER BY position)"_s,
                                 {number});
        while (NextRow(lines)) {
            GoodsLine &line = r.lines.emplace_back();
            // The cell index doubles as the column index, so a new cell needs its column in the
            // select at the same position. Without one, Qt returns an invalid value and the cell
            // comes out empty.
            for (int cell = 0; cell < GoodsLine::CellCount; ++cell)
                line.cells[cell] = lines.value(cell).toString();
        }
        return stored;
    });
}

std::optional<QByteArray> Journal::picture(const QString &hash) const
{
    return guardedRead([&](const QSqlDatabase &db) -> std::optional<QByteArray> {
        QSqlQuery query = Select(db, u"SELECT data FROM pictures WHERE hash = ?"_s, {hash});
        // nullopt means that no picture has this hash; a picture stored without bytes comes back
        // as an empty array.
        if (!NextRow(query))
            return std::nullopt;
        return query.value(0).toByteArray();
    });
}

std::optional<qint64> Journal::lastReceiptNumber() const
{
    return guardedRead([](const QSqlDatabase &db) -> std::optional<qint64> {
        // MAX over no rows still returns one row, holding NULL, hence the isNull test. With 41
        // printed and 42 unprinted this gives 41, while beginReceipt would go on to 43.
        const QVariant last
            = SingleValue(db, u"SELECT MAX(number) FROM receipts WHERE state <> 'unprinted'"_s);
        if (last.isNull())
            return std::nullopt;
        return last.toLongLong();
    });
}

QList<PrintOutcome> Journal::lastOutcomes(int count) const
{
    return guardedRead([&](const QSqlDatabase &db) {
        // The newest of each table by its key, then the newest of both: no scan of the tables.
        QList<PrintOutcome> outcomes;
        // Either table alone may hold all of the newest outcomes, so each is asked for the full
        // count. For a count of 3, up to six rows are gathered and the newest three kept. A
        // negative count becomes 0, because SQLite reads a negative LIMIT as no limit.
        for (const bool reprint : {false, true}) {
            QSqlQuery query
                = Select(db,
                         reprint ? u"SELECT day, time, receipt, queue, state FROM reprints "
                                   u"ORDER BY id DESC LIMIT ?"_s
                                 : u"SELECT day, time, number, queue, state FROM receipts "
                                   u"ORDER BY number DESC LIMIT ?"_s,
                         {std::max(count, 0)});
            while (NextRow(query)) {
                outcomes.append({dateTimeOf(query.value(0), query.value(1)), reprint,
                                 query.value(2).toLongLong(), query.value(3).toString(),
                                 RecordStateOf(query.value(4).toString())});
            }
        }
        // Newest first. The sort is stable, so at equal times receipts stay ahead of reprints, and
        // within one table the higher key stays first.
        std::stable_sort(
            outcomes.begin(), outcomes.end(),
            [](const PrintOutcome &a, const PrintOutcome &b) { return a.printedAt > b.printedAt; });
        return outcomes.mid(0, std::max(count, 0));
    });
}

QList<ReprintRecord> Journal::reprints(qint64 number) const
{
    // Oldest first, by id. The list is empty both for a receipt without reprints and for a number
    // that does not exist.
    return guardedRead([&](const QSqlDatabase &db) {
        QSqlQuery query = Select(db,
                                 u"SELECT day, time, queue, state FROM reprints WHERE receipt = ? "
                                 u"AND state <> 'unprinted' ORDER BY id"_s,
                                 {number});
        QList<ReprintRecord> result;
        while (NextRow(query)) {
            result.append({dateTimeOf(query.value(0), query.value(1)), query.value(2).toString(),
                           stateOf(query.value(3))});
        }
        return result;
    });
}
