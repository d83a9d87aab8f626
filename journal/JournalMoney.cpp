// The till's money: a sale's payment facts, voids, refunds and shift closes, each written as a
// record of its own in the table 'money' and chained under the chain's second tag; and the
// figures of a shift.

#include "Journal.h"

#include "JournalAccess.h"
#include "JournalChain.h"
#include "JournalErrors.h"
#include "SqlSupport.h"

#include "base/Conversions.h"
#include "base/Error.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace JournalAccess;

namespace {

// A money row's columns as written; those a kind does not use stay 0 or empty.
struct MoneyRow
{
    // Names the record in the chain as well as in the table: writeMoney stores it in the kind
    // column and passes the same word to the chain's append.
    QLatin1StringView kind;
    // Stays 0 for a shift close, which belongs to no receipt.
    qint64 receipt = 0;
    QDateTime at;
    QString operatorName;
    // Stays Unknown for a void and a shift close; shiftFigures finds a void's method through the
    // sale record of its receipt.
    PaymentMethod method = PaymentMethod::Unknown;
    // Its meaning depends on the kind: the receipt's total for a sale or a void, the refund's own
    // amount for a refund, the expected cash for a shift close.
    qint64 amountFen = 0;
    qint64 tenderedFen = 0;
    qint64 changeFen = 0;
    qint64 copies = 0;
    qint64 floatFen = 0;
    qint64 countedFen = 0;
    QString reason;
    QString queue;
    QString printedText;
    QString jobTitle;
    // Set for refunds alone, as they are the printed kind here. The others store an empty word,
    // which still passes the tests for state <> 'unprinted'.
    QString state;
    qint64 jobId = 0;
};

// One past the highest id, so 1 in an empty table; all kinds share the one sequence. Call it in
// the same write transaction as the insert that uses the id, or another writer could take that
// number in between.
qint64 nextMoneyId(const QSqlDatabase &db)
{
    return SingleValue(db, u"SELECT COALESCE(MAX(id), 0) + 1 FROM money"_s).toLongLong();
}

// Writes the row under `id` with its refund lines and appends its 'record' event through
// `chain`, inside the caller's write transaction.
void writeMoney(const QSqlDatabase &db, JournalChain::Writer &chain, qint64 id, const MoneyRow &row,
                const QList<RefundLine> &lines = {})
{
    // The values below are bound by position, so a new column needs its name, its question mark
    // and its value at the same place in all three lists.
    QSqlQuery insert = Prepare(db, uR"(INSERT INTO money (id, kind, receipt, day, time, operator,
        method, amount_fen, tendered_fen, change_fen, copies, float_fen, counted_fen, reason,
        queue, printed_text, job_title, state, job_id)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))"_s);
    Run(insert,
        {id, QString(row.kind), row.receipt, dayText(row.at.date()), timeText(row.at.time()),
         Text(row.operatorName), Text(PaymentMethodWord(row.method)), row.amountFen,
         row.tenderedFen, row.changeFen, row.copies, row.floatFen, row.countedFen, Text(row.reason),
         Text(row.queue), Text(row.printedText), Text(row.jobTitle), Text(row.state), row.jobId});
    if (!lines.isEmpty()) {
        QSqlQuery line = Prepare(db, uR"(INSERT INTO refund_lines (refund, position, line,
            quantity, amount_fen) VALUES (?, ?, ?, ?, ?))"_s);
        // Positions count from 0 in the order of the request, and refundsOf reads the lines back
        // in that order. The line field is something else: the position of the goods line being
        // refunded.
        for (qsizetype i = 0; i < lines.size(); ++i)
            Run(line, {id, qint64(i), lines[i].line, Text(lines[i].quantity), lines[i].amountFen});
    }
    // The chain takes the row as stored, read back as a check reads it.
    JournalChain::MoneyRows stored(db, id, !lines.isEmpty());
    if (!stored.next())
        throw std::logic_error("the money record just written is not there");
    // The event and the hashed form must carry the same state and job id, so both take them from
    // the stored row and not from the MoneyRow.
    chain.append(row.kind, id, JournalChain::RecordEvent, stored.state(), stored.jobId(),
                 stored.recordForm(row.kind, stored.state(), stored.jobId()));
}

// For records that stand alone in their transaction: voids, refunds and shift closes. A sale's
// facts use the other overload, because they continue the writer that has just chained the
// receipt.
void writeMoney(const QSqlDatabase &db, qint64 id, const MoneyRow &row,
                const QList<RefundLine> &lines = {})
{
    JournalChain::Writer chain(db);
    writeMoney(db, chain, id, row, lines);
}

// A figure as the receipt printed it ("2.00"), in hundredths; nullopt when it does not read.
std::optional<qint64> hundredthsOf(const QString &text)
{
    double value = 0;
    // The bound keeps the product below within a qint64: 9e15 times 100 is 9e17, and the type
    // holds about 9.2e18.
    if (!Conversions::TryStrToFloat(text, &value) || std::abs(value) > 9e15)
        return std::nullopt;
    // Rounds because a decimal text is seldom exact as a double: "0.29" times 100 gives 28.999...,
    // which must become 29 and not 28.
    return std::llround(value * 100);
}

// The receipt's state, refusing one that never printed or is void.
void checkCorrectable(const QSqlDatabase &db, const QString &path, qint64 number)
{
    // An unknown number gives an invalid value and gets the same error as a receipt that did not
    // print. One still 'sending' is refused too, until its state has changed.
    const QVariant state
        = SingleValue(db, u"SELECT state FROM receipts WHERE number = ?"_s, {number});
    if (!state.isValid() || state.toString() == u"unprinted"_s || state.toString() == u"sending"_s)
        throw XpError(JournalErrors::NoSuchReceipt(path, number));
    if (SingleValue(db, u"SELECT 1 FROM money WHERE receipt = ? AND kind = 'void'"_s, {number})
            .isValid())
        throw XpError(JournalErrors::AlreadyVoid(number));
}

// Builds the lines in two passes: what was sold, from the goods lines, then what earlier refunds
// took from each. Both queries must see the same state of the journal, so call it inside a
// snapshot or the write transaction. A receipt without goods lines gives an empty list.
QList<RefundableLine> refundableLines(const QSqlDatabase &db, qint64 number)
{
    QList<RefundableLine> lines;
    QSqlQuery sold = Select(db, uR"(SELECT position, product, unit_price, quantity, amount
        FROM goods_lines WHERE receipt = ? ORDER BY position)"_s,
                            {number});
    while (NextRow(sold)) {
        // Goods lines keep their figures as printed texts, so they are turned into whole
        // hundredths here; a text that does not read counts as 0.
        RefundableLine &line = lines.emplace_back();
        line.line = sold.value(0).toLongLong();
        line.product = sold.value(1).toString();
        line.unitPrice = sold.value(2).toString();
        line.unitFen = hundredthsOf(line.unitPrice).value_or(0);
        line.soldHundredths = hundredthsOf(sold.value(3).toString()).value_or(0);
        line.soldFen = hundredthsOf(sold.value(4).toString()).value_or(0);
    }
    // A refund counts from the moment it is recorded, while still 'sending', so the same goods
    // cannot be refunded again meanwhile. Once its state is 'unprinted' it no longer counts and
    // the goods are free again.
    QSqlQuery refunded = Select(db, uR"(SELECT l.line, l.quantity, l.amount_fen
        FROM money AS m JOIN refund_lines AS l ON l.refund = m.id
        WHERE m.receipt = ? AND m.kind = 'refund' AND m.state <> 'unprinted')"_s,
                                {number});
    while (NextRow(refunded)) {
        const qint64 at = refunded.value(0).toLongLong();
        // Several refunds may name the same goods line, so the figures add up: refunds of "1.00"
        // and "0.50" leave refundedHundredths at 150.
        for (RefundableLine &line : lines) {
            if (line.line == at) {
                line.refundedHundredths += hundredthsOf(refunded.value(1).toString()).value_or(0);
                line.refundedFen += refunded.value(2).toLongLong();
            }
        }
    }
    return lines;
}

// Each line within what is left of its goods line.
void checkRefundLines(const QList<RefundableLine> &left, const RefundRecord &record)
{
    if (record.lines.isEmpty())
        throw XpError(JournalErrors::NothingToRefund());
    // Works on a copy that takes up each asked line in turn, so that a request naming one goods
    // line twice is judged by the sum. Of 2.00 sold, asking 1.50 and then 1.00 passes the first
    // step at 150 and fails the second at 250 against 200.
    QList<RefundableLine> after = left;
    for (const RefundLine &asked : record.lines) {
        auto line = std::find_if(after.begin(), after.end(),
                                 [&](const RefundableLine &l) { return l.line == asked.line; });
        if (line == after.end())
            throw XpError(JournalErrors::NoSuchGoodsLine(record.receipt, asked.line));
        // The quantity is judged after rounding to hundredths, so "0.004" becomes 0 and is refused
        // like an unreadable or negative one.
        const std::optional<qint64> quantity = hundredthsOf(asked.quantity);
        if (!quantity || *quantity <= 0 || asked.amountFen <= 0)
            throw XpError(JournalErrors::NothingToRefund());
        line->refundedHundredths += *quantity;
        line->refundedFen += asked.amountFen;
        // Quantity and money are limited separately: a small quantity does not allow more money
        // than the line has left, nor a small amount more goods.
        if (line->leftHundredths() < 0 || line->leftFen() < 0)
            throw XpError(JournalErrors::RefundTooLarge(record.receipt, line->product));
    }
}

} // namespace

// Written in beginReceipt's transaction, after the receipt's own event.
void JournalAccess::writeSaleFacts(const QSqlDatabase &db, JournalChain::Writer &chain,
                                   qint64 number, const ReceiptRecord &record)
{
    // The caller must have made sure that the record carries sale facts; an empty optional must
    // not get here.
    const SaleFacts &sale = *record.sale;
    MoneyRow row;
    row.kind = JournalChain::SaleKind;
    row.receipt = number;
    row.at = record.printedAt;
    row.operatorName = record.operatorName;
    row.method = sale.method;
    // The amount is the receipt's total; what the customer handed over and got back stand beside
    // it in their own columns.
    row.amountFen = record.totalFen;
    row.tenderedFen = sale.tenderedFen;
    row.changeFen = sale.changeFen;
    row.copies = sale.copies;
    writeMoney(db, chain, nextMoneyId(db), row);
}

// Gives nullopt both for a receipt recorded without payment facts and for a number the journal
// does not hold; neither is an error here.
std::optional<SaleFacts> Journal::saleFacts(qint64 number) const
{
    return guardedRead([&](const QSqlDatabase &db) -> std::optional<SaleFacts> {
        QSqlQuery query = Select(db, uR"(SELECT method, tendered_fen, change_fen, copies FROM money
            WHERE receipt = ? AND kind = 'sale')"_s,
                                 {number});
        if (!NextRow(query))
            return std::nullopt;
        return SaleFacts{PaymentMethodOf(query.value(0).toString()), query.value(1).toLongLong(),
                         query.value(2).toLongLong(), query.value(3).toInt()};
    });
}

// The checks, the reading of the total and the insert all run in one beginRecord callback, so what
// was checked still holds when the void is written. A refusal throws before anything is inserted.
RecordKey Journal::recordVoid(const VoidRecord &record)
{
    return beginRecord(record.at, [&](const QSqlDatabase &db) {
        checkCorrectable(db, m_path, record.receipt);
        // A void takes back the whole total, so after a refund the money would be counted twice:
        // 50.00 with 10.00 refunded would come to 60.00 taken back. A refund that did not print
        // does not stand in the way.
        if (SingleValue(db, uR"(SELECT 1 FROM money WHERE receipt = ? AND kind = 'refund'
                AND state <> 'unprinted')"_s,
                        {record.receipt})
                .isValid())
            throw XpError(JournalErrors::VoidAfterRefund(record.receipt));
        MoneyRow row;
        row.kind = JournalChain::VoidKind;
        row.receipt = record.receipt;
        row.at = record.at;
        row.operatorName = record.operatorName;
        // The total is copied into the void's row, so that reports can sum voids as they sum
        // refunds, from amount_fen.
        row.amountFen = SingleValue(db, u"SELECT total_fen FROM receipts WHERE number = ?"_s,
                                    {record.receipt})
                            .toLongLong();
        row.reason = record.reason;
        const qint64 id = nextMoneyId(db);
        writeMoney(db, id, row);
        return RecordKey{RecordKey::Kind::Money, id};
    });
}

// One row is enough, as recordVoid refuses a receipt that already has a void. No void gives
// nullopt.
std::optional<VoidRecord> Journal::voidOf(qint64 number) const
{
    return guardedRead([&](const QSqlDatabase &db) -> std::optional<VoidRecord> {
        QSqlQuery query = Select(db, uR"(SELECT day, time, operator, reason FROM money
            WHERE receipt = ? AND kind = 'void')"_s,
                                 {number});
        if (!NextRow(query))
            return std::nullopt;
        return VoidRecord{number, dateTimeOf(query.value(0), query.value(1)),
                          query.value(2).toString(), query.value(3).toString()};
    });
}

// Takes a snapshot because the receipt, its goods lines and its refunds are read by separate
// queries that have to agree.
QList<RefundableLine> Journal::refundable(qint64 number) const
{
    return snapshotRead([&](const QSqlDatabase &db) {
        // This test is looser than checkCorrectable in beginRefund: a void receipt, or one still
        // 'sending', gets its lines listed here though a refund of it is refused there.
        if (!SingleValue(db, u"SELECT 1 FROM receipts WHERE number = ? AND state <> 'unprinted'"_s,
                         {number})
                 .isValid())
            throw XpError(JournalErrors::NoSuchReceipt(m_path, number));
        return refundableLines(db, number);
    });
}

// What is left of each line is read again inside the transaction, so a refund recorded since the
// caller asked refundable is taken into account. The returned key names the money row.
RecordKey Journal::beginRefund(const RefundRecord &record,
                               const std::function<QString(qint64 id)> &textForId)
{
    return beginRecord(record.at, [&](const QSqlDatabase &db) {
        checkCorrectable(db, m_path, record.receipt);
        checkRefundLines(refundableLines(db, record.receipt), record);
        // The id has to be known before the row is filled, because the printed text may be made
        // from it.
        const qint64 id = nextMoneyId(db);
        MoneyRow row;
        row.kind = JournalChain::RefundKind;
        row.receipt = record.receipt;
        row.at = record.at;
        row.operatorName = record.operatorName;
        row.method = record.method;
        row.amountFen = record.amountFen();
        row.queue = record.queue;
        // An empty function means the text in the record is final. Otherwise it is called here,
        // inside the transaction, and an exception from it leaves before the row is inserted.
        row.printedText = textForId ? textForId(id) : record.printedText;
        row.jobTitle = record.jobTitle;
        row.state = stateWord(record.state);
        row.jobId = record.jobId;
        writeMoney(db, id, row, record.lines);
        return RecordKey{RecordKey::Kind::Money, id};
    });
}

// Lists the refunds by id with their lines, including those that did not print; the caller has to
// look at each one's state.
QList<RefundRecord> Journal::refundsOf(qint64 number) const
{
    return snapshotRead([&](const QSqlDatabase &db) {
        QList<RefundRecord> refunds;
        // Keeps each refund's id at the same index as its record, for fetching the lines below.
        QList<qint64> ids;
        QSqlQuery query = Select(db, uR"(SELECT id, day, time, operator, method, queue,
            printed_text, state, job_title, job_id FROM money
            WHERE receipt = ? AND kind = 'refund' ORDER BY id)"_s,
                                 {number});
        while (NextRow(query)) {
            RefundRecord &r = refunds.emplace_back();
            ids.append(query.value(0).toLongLong());
            r.receipt = number;
            r.at = dateTimeOf(query.value(1), query.value(2));
            r.operatorName = query.value(3).toString();
            r.method = PaymentMethodOf(query.value(4).toString());
            r.queue = query.value(5).toString();
            r.printedText = query.value(6).toString();
            r.state = stateOf(query.value(7));
            r.jobTitle = query.value(8).toString();
            r.jobId = query.value(9).toInt();
        }
        // Prepared once and run again for each refund with its id bound.
        QSqlQuery lines = Prepare(db, uR"(SELECT line, quantity, amount_fen FROM refund_lines
            WHERE refund = ? ORDER BY position)"_s);
        for (qsizetype i = 0; i < refunds.size(); ++i) {
            Run(lines, {ids[i]});
            while (NextRow(lines)) {
                refunds[i].lines.append({lines.value(0).toLongLong(), lines.value(1).toString(),
                                         lines.value(2).toLongLong()});
            }
        }
        return refunds;
    });
}

// A shift close keeps both the expected and the counted cash, and leaves the difference to whoever
// reads it. Its event in the chain is also the mark from which shiftFigures starts the next shift.
RecordKey Journal::recordShift(const ShiftRecord &record)
{
    return beginRecord(record.at, [&](const QSqlDatabase &db) {
        MoneyRow row;
        row.kind = JournalChain::ShiftKind;
        row.at = record.at;
        row.operatorName = record.operatorName;
        row.amountFen = record.expectedFen;
        row.floatFen = record.floatFen;
        row.countedFen = record.countedFen;
        const qint64 id = nextMoneyId(db);
        writeMoney(db, id, row);
        return RecordKey{RecordKey::Kind::Money, id};
    });
}

// The records since the last shift close, found by the chain's order: every record event after
// the close's own.
ShiftFigures Journal::shiftFigures(qint64 floatFen) const
{
    return snapshotRead([&](const QSqlDatabase &db) {
        ShiftFigures figures;
        figures.floatFen = floatFen;
        // Stays 0 when no shift was ever closed, and the queries below then take every event with
        // a seq above 0.
        qint64 since = 0;
        // Going by seq keeps the figures independent of the clock: after a close at seq 40, a sale
        // at seq 41 belongs to the new shift even if its time reads earlier.
        QSqlQuery last = Select(db, uR"(SELECT c.seq, c.record, m.float_fen FROM chain AS c
            JOIN money AS m ON m.id = c.record
            WHERE c.kind = 'shift' AND c.event = 'record' ORDER BY c.seq DESC LIMIT 1)"_s);
        if (NextRow(last)) {
            since = last.value(0).toLongLong();
            figures.sinceShift = last.value(1).toLongLong();
            figures.lastFloatFen = last.value(2).toLongLong();
        }
        // Only one row was fetched, so the statement is still active; this ends it before the next
        // queries run.
        last.finish();
        QList<MoneyGroup> groups;
        // The left join keeps receipts that have no sale record, under an empty method and as one
        // copy each. Two receipts paid the same way with 1 and 2 copies give a count of 2 and 3
        // copies. The plus before c.kind keeps SQLite from using an index for that term, leaving
        // the seq range to lead the search.
        QSqlQuery sales = Select(db, uR"(SELECT COALESCE(s.method, ''), COUNT(*),
            SUM(r.total_fen), SUM(COALESCE(s.copies, 1))
            FROM chain AS c JOIN receipts AS r ON r.number = c.record
            LEFT JOIN money AS s ON s.receipt = r.number AND s.kind = 'sale'
            WHERE c.seq > ? AND +c.kind = 'receipt' AND c.event = 'record'
                AND r.state <> 'unprinted'
            GROUP BY 1)"_s,
                                 {since});
        while (NextRow(sales)) {
            groups.append({MoneyKind::Sale, PaymentMethodOf(sales.value(0).toString()),
                           sales.value(1).toLongLong(), sales.value(2).toLongLong(),
                           sales.value(3).toLongLong()});
        }
        // A void takes back its receipt's total, the way that receipt was paid.
        QSqlQuery corrections = Select(db, uR"(SELECT m.kind,
            CASE m.kind WHEN 'void' THEN COALESCE(s.method, '') ELSE m.method END, COUNT(*),
            SUM(m.amount_fen)
            FROM chain AS c JOIN money AS m ON m.id = c.record
            LEFT JOIN money AS s ON s.receipt = m.receipt AND s.kind = 'sale'
            WHERE c.seq > ? AND +c.kind IN ('void', 'refund') AND c.event = 'record'
                AND m.state <> 'unprinted'
            GROUP BY 1, 2)"_s,
                                       {since});
        while (NextRow(corrections)) {
            // The query lets only voids and refunds through, so whatever is not a void is a
            // refund.
            const MoneyKind kind = corrections.value(0).toString() == u"void"_s ? MoneyKind::Void
                                                                                : MoneyKind::Refund;
            groups.append({kind, PaymentMethodOf(corrections.value(1).toString()),
                           corrections.value(2).toLongLong(), corrections.value(3).toLongLong(),
                           0});
        }
        figures.money = SummarizeMoney(groups);
        // Reprints have a table of their own and carry no money, so they are counted apart, but
        // from the same point in the chain. The state tested is the reprint's present one, not the
        // one its event recorded.
        figures.reprints = SingleValue(db, uR"(SELECT COUNT(*) FROM chain AS c
            JOIN reprints AS p ON p.id = c.record
            WHERE c.seq > ? AND +c.kind = 'reprint' AND c.event = 'record'
                AND p.state <> 'unprinted')"_s,
                                       {since})
                               .toLongLong();
        return figures;
    });
}
