/*
 * Turns journal records into byte forms and links them by SHA-256 into the chain table.
 * ReceiptRows, ReprintRows and MoneyRows walk their tables in key order, and recordForm encodes
 * the row the last next() stopped on, together with any lines gathered for it. Writer hashes that
 * form after the previous event's hash and stores the result as a new event. The order, width and
 * encoding of the fields are therefore part of the stored data: changing any of them makes the
 * same record hash differently from its existing event.
 */
#include "JournalChain.h"

#include "SqlSupport.h"

#include <QCryptographicHash>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace JournalChain {

namespace {

constexpr QLatin1StringView Tag("xiaopiao-journal-chain-1");
constexpr QLatin1StringView MoneyTag("xiaopiao-journal-chain-2");
// The length of a SHA-256 digest, so the starting value of an empty chain is as long as any real
// hash.
constexpr int HashBytes = 32;

// The length goes first, as four big-endian bytes, so neighbouring texts can't run together: "ab"
// then "c" and "a" then "bc" would otherwise give the same bytes. "ab" becomes 00 00 00 02 61 62.
void appendText(QByteArray &bytes, QByteArrayView utf8)
{
    char length[4];
    qToBigEndian(quint32(utf8.size()), length);
    bytes.append(length, 4);
    bytes.append(utf8);
}

void appendText(QByteArray &bytes, const QString &text)
{
    appendText(bytes, QByteArrayView(text.toUtf8()));
}

// Always eight big-endian bytes, so the form is the same on every machine and needs no length in
// front.
void appendInteger(QByteArray &bytes, qint64 value)
{
    char big[8];
    qToBigEndian(value, big);
    bytes.append(big, 8);
}

// The columns ReceiptRows reads, by position.
enum ReceiptColumn {
    // Counts from 0 in step with the SELECT in ReceiptRows' constructor; a column added or moved
    // in one must be in the other, or every later value is read from the wrong place.
    Number,
    Day,
    Time,
    Queue,
    Operator,
    Merchant,
    Total,
    TotalFen,
    LineCount,
    PrintedText,
    JobTitle,
    State,
    JobId
};

// Tied in the same way to the SELECT in ReprintRows' constructor.
enum ReprintColumn {
    Id,
    Receipt,
    ReprintDay,
    ReprintTime,
    ReprintQueue,
    ReprintJobTitle,
    ReprintState,
    ReprintJobId
};

// The columns MoneyRows reads, by position: the form's order.
enum MoneyColumn {
    MoneyId,
    MoneyKindColumn,
    MoneyReceipt,
    MoneyDay,
    MoneyTime,
    MoneyOperator,
    MoneyMethod,
    AmountFen,
    TenderedFen,
    ChangeFen,
    Copies,
    FloatFen,
    CountedFen,
    Reason,
    MoneyQueue,
    MoneyText,
    MoneyJobTitle,
    MoneyState,
    MoneyJobId
};

} // namespace

// Returns the entry of MoneyKinds rather than a view of `word`, so the result may outlive `word`,
// as it must when SettleForm passes a temporary. Empty means the word is no money kind.
QLatin1StringView MoneyKindOf(QStringView word)
{
    for (QLatin1StringView kind : MoneyKinds) {
        if (word == kind)
            return kind;
    }
    return {};
}

// The same header as the constructor writes, but under MoneyTag, so a money form never begins like
// a receipt's or reprint's.
Form Form::Money(QLatin1StringView event, QLatin1StringView kind, qint64 key)
{
    Form form;
    appendText(form.m_bytes, QByteArrayView(MoneyTag));
    appendText(form.m_bytes, QByteArrayView(event));
    appendText(form.m_bytes, QByteArrayView(kind));
    appendInteger(form.m_bytes, key);
    return form;
}

// With tag, event, kind and key in front, two records whose fields are equal still give different
// forms.
Form::Form(QLatin1StringView event, QLatin1StringView kind, qint64 key)
{
    appendText(m_bytes, QByteArrayView(Tag));
    appendText(m_bytes, QByteArrayView(event));
    appendText(m_bytes, QByteArrayView(kind));
    appendInteger(m_bytes, key);
}

void Form::text(const QString &value)
{
    appendText(m_bytes, value);
}

// Gives the same bytes as text() for the same string, without a conversion, which lets the cells
// read as BLOBs go in as they are.
void Form::utf8(QByteArrayView value)
{
    appendText(m_bytes, value);
}

void Form::integer(qint64 value)
{
    appendInteger(m_bytes, value);
}

// Since `previous` goes into every hash, altering one event's form changes its hash and so each
// one after it.
QByteArray Hash(const QByteArray &previous, const QByteArray &form)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous);
    hash.addData(form);
    return hash.result();
}

// Holds only the new state and job id; the header's kind and key tie it to its record. The kind
// also decides which tag the form gets.
QByteArray SettleForm(QLatin1StringView kind, qint64 key, const QString &state, qint64 jobId)
{
    Form form = MoneyKindOf(QString(kind)).isEmpty() ? Form(SettleEvent, kind, key)
                                                     : Form::Money(SettleEvent, kind, key);
    form.text(state);
    form.integer(jobId);
    return form.bytes();
}

// ---- ReceiptRows

ReceiptRows::ReceiptRows(const QSqlDatabase &db, std::optional<qint64> only)
{
    // The texts of the form as the bytes SQLite holds, its UTF-8: converting each to a QString
    // and back would double a check's time.
    const QString where = only ? u"WHERE number = ?"_s : QString();
    m_receipts = Prepare(db, uR"(SELECT number, day, time, CAST(queue AS BLOB),
        CAST(operator AS BLOB), CAST(merchant AS BLOB), CAST(total AS BLOB), total_fen,
        line_count, CAST(printed_text AS BLOB), CAST(job_title AS BLOB), state, job_id
        FROM receipts %1 ORDER BY number)"_s.arg(where));
    m_lines = Prepare(db, uR"(SELECT receipt, position, CAST(product AS BLOB),
        CAST(unit_price AS BLOB), CAST(quantity AS BLOB), CAST(amount AS BLOB)
        FROM goods_lines %1 ORDER BY receipt, position)"_s.arg(only ? u"WHERE receipt = ?"_s
                                                                    : QString()));
    if (only) {
        Run(m_receipts, {*only});
        Run(m_lines, {*only});
    } else {
        Run(m_receipts);
        Run(m_lines);
    }
    // The lines are read one row ahead: m_lines stands on the first line not yet given to a
    // receipt.
    m_lineReady = NextRow(m_lines);
}

// Merges two queries sorted by receipt number in one forward pass. With receipts 1 and 3 and lines
// of 1, 1, 2 and 3, the first call takes two lines and stops at the line of 2; the second notes 2
// as stray and takes the line of 3. Without both ORDER BY clauses, lines would be missed or called
// stray.
bool ReceiptRows::next()
{
    m_linesForm.clear();
    m_lineCount = 0;
    if (!NextRow(m_receipts)) {
        // Lines past the last receipt belong to none.
        if (m_lineReady && !m_stray)
            m_stray = m_lines.value(0).toLongLong();
        return false;
    }
    m_number = m_receipts.value(Number).toLongLong();
    while (m_lineReady) {
        const qint64 receipt = m_lines.value(0).toLongLong();
        // The line belongs to a later receipt, so it stays current for the next call.
        if (receipt > m_number)
            break;
        // No receipt has this number, or its lines would have been taken already. Only the first
        // such number is kept.
        if (receipt < m_number) {
            if (!m_stray)
                m_stray = receipt;
        } else {
            ++m_lineCount;
            // The position is hashed with the cells, so renumbering the lines changes the form
            // too.
            appendInteger(m_linesForm, m_lines.value(1).toLongLong());
            for (int cell = 2; cell < 6; ++cell)
                appendText(m_linesForm, QByteArrayView(m_lines.value(cell).toByteArray()));
        }
        m_lineReady = NextRow(m_lines);
    }
    return true;
}

QString ReceiptRows::day() const
{
    return m_receipts.value(Day).toString();
}

QString ReceiptRows::time() const
{
    return m_receipts.value(Time).toString();
}

QString ReceiptRows::state() const
{
    return m_receipts.value(State).toString();
}

qint64 ReceiptRows::jobId() const
{
    return m_receipts.value(JobId).toLongLong();
}

// State and job id are passed in, not read from the row, so the form can be built for a state
// other than the row's present one.
QByteArray ReceiptRows::recordForm(const QString &state, qint64 jobId) const
{
    const QSqlQuery &r = m_receipts;
    Form form(RecordEvent, ReceiptKind, m_number);
    form.integer(m_number);
    form.text(r.value(Day).toString());
    form.text(r.value(Time).toString());
    for (int column : {Queue, Operator, Merchant, Total})
        form.utf8(r.value(column).toByteArray());
    form.integer(r.value(TotalFen).toLongLong());
    form.integer(r.value(LineCount).toLongLong());
    form.utf8(r.value(PrintedText).toByteArray());
    form.utf8(r.value(JobTitle).toByteArray());
    // The number of lines really found, apart from the line_count column hashed above; a receipt
    // without lines gives 0 and no line bytes.
    form.integer(m_lineCount);
    form.encoded(m_linesForm);
    form.text(state);
    form.integer(jobId);
    return form.bytes();
}

// ---- ReprintRows

ReprintRows::ReprintRows(const QSqlDatabase &db, std::optional<qint64> only)
{
    m_query = Prepare(db, uR"(SELECT id, receipt, day, time, queue, job_title, state, job_id
        FROM reprints %1 ORDER BY id)"_s.arg(only ? u"WHERE id = ?"_s : QString()));
    if (only)
        Run(m_query, {*only});
    else
        Run(m_query);
}

bool ReprintRows::next()
{
    return NextRow(m_query);
}

qint64 ReprintRows::id() const
{
    return m_query.value(Id).toLongLong();
}

qint64 ReprintRows::receipt() const
{
    return m_query.value(Receipt).toLongLong();
}

QString ReprintRows::day() const
{
    return m_query.value(ReprintDay).toString();
}

QString ReprintRows::time() const
{
    return m_query.value(ReprintTime).toString();
}

QString ReprintRows::state() const
{
    return m_query.value(ReprintState).toString();
}

qint64 ReprintRows::jobId() const
{
    return m_query.value(ReprintJobId).toLongLong();
}

// The texts were selected as plain text here, not as BLOBs, so they go through text(), which
// encodes them as UTF-8.
QByteArray ReprintRows::recordForm(const QString &state, qint64 jobId) const
{
    Form form(RecordEvent, ReprintKind, id());
    form.integer(id());
    form.integer(receipt());
    for (int column : {ReprintDay, ReprintTime, ReprintQueue, ReprintJobTitle})
        form.text(m_query.value(column).toString());
    form.text(state);
    form.integer(jobId);
    return form.bytes();
}

// ---- MoneyRows

MoneyRows::MoneyRows(const QSqlDatabase &db, std::optional<qint64> only, bool lines)
{
    m_rows = Prepare(db, uR"(SELECT id, kind, receipt, day, time, CAST(operator AS BLOB),
        method, amount_fen, tendered_fen, change_fen, copies, float_fen, counted_fen,
        CAST(reason AS BLOB), CAST(queue AS BLOB), CAST(printed_text AS BLOB),
        CAST(job_title AS BLOB), state, job_id FROM money %1 ORDER BY id)"_s.arg(
                             only ? u"WHERE id = ?"_s : QString()));
    if (only)
        Run(m_rows, {*only});
    else
        Run(m_rows);
    // Without the refund lines recordForm can't include them, so a refund's form is complete only
    // when `lines` is true.
    if (!lines)
        return;
    m_lines = Prepare(db, uR"(SELECT refund, position, line, CAST(quantity AS BLOB), amount_fen
        FROM refund_lines %1 ORDER BY refund, position)"_s.arg(only ? u"WHERE refund = ?"_s
                                                                    : QString()));
    if (only)
        Run(m_lines, {*only});
    else
        Run(m_lines);
    m_lineReady = NextRow(m_lines);
}

// The same merge as ReceiptRows::next, matching refund_lines.refund to the money row's id; a row
// without refund lines gets a count of 0.
bool MoneyRows::next()
{
    m_linesForm.clear();
    m_lineCount = 0;
    if (!NextRow(m_rows)) {
        if (m_lineReady && !m_stray)
            m_stray = m_lines.value(0).toLongLong();
        return false;
    }
    const qint64 own = id();
    while (m_lineReady) {
        const qint64 refund = m_lines.value(0).toLongLong();
        if (refund > own)
            break;
        if (refund < own) {
            if (!m_stray)
                m_stray = refund;
        } else {
            ++m_lineCount;
            appendInteger(m_linesForm, m_lines.value(1).toLongLong());
            appendInteger(m_linesForm, m_lines.value(2).toLongLong());
            appendText(m_linesForm, QByteArrayView(m_lines.value(3).toByteArray()));
            appendInteger(m_linesForm, m_lines.value(4).toLongLong());
        }
        m_lineReady = NextRow(m_lines);
    }
    return true;
}

qint64 MoneyRows::id() const
{
    return m_rows.value(MoneyId).toLongLong();
}

QString MoneyRows::kind() const
{
    return m_rows.value(MoneyKindColumn).toString();
}

qint64 MoneyRows::receipt() const
{
    return m_rows.value(MoneyReceipt).toLongLong();
}

QString MoneyRows::state() const
{
    return m_rows.value(MoneyState).toString();
}

qint64 MoneyRows::jobId() const
{
    return m_rows.value(MoneyJobId).toLongLong();
}

// `eventKind` goes into the header while the row's own kind column is a field of its own, so the
// form depends on both.
QByteArray MoneyRows::recordForm(QLatin1StringView eventKind, const QString &state,
                                 qint64 jobId) const
{
    const QSqlQuery &r = m_rows;
    Form form = Form::Money(RecordEvent, eventKind, id());
    form.integer(id());
    form.text(kind());
    form.integer(receipt());
    for (int column : {MoneyDay, MoneyTime})
        form.text(r.value(column).toString());
    form.utf8(r.value(MoneyOperator).toByteArray());
    form.text(r.value(MoneyMethod).toString());
    // A NULL would go in as 0 here, and as an empty text in the BLOB columns, so each field keeps
    // its place in the form.
    for (int column : {AmountFen, TenderedFen, ChangeFen, Copies, FloatFen, CountedFen})
        form.integer(r.value(column).toLongLong());
    for (int column : {Reason, MoneyQueue, MoneyText, MoneyJobTitle})
        form.utf8(r.value(column).toByteArray());
    form.integer(m_lineCount);
    form.encoded(m_linesForm);
    form.text(state);
    form.integer(jobId);
    return form.bytes();
}

// ---- Writer

Writer::Writer(const QSqlDatabase &db)
    : m_last(SingleValue(db, u"SELECT hash FROM chain ORDER BY seq DESC LIMIT 1"_s).toByteArray())
{
    // An empty chain has no previous hash; zero bytes stand in, so the first event is hashed like
    // the others.
    if (m_last.isEmpty())
        m_last = QByteArray(HashBytes, '\0');
    // seq is left to SQLite; the event with the highest seq is the one the next Writer continues
    // from.
    m_insert = Prepare(db, u"INSERT INTO chain (kind, record, event, state, job_id, hash) "
                           u"VALUES (?, ?, ?, ?, ?, ?)"_s);
}

// The last hash is read once, in the constructor, and then kept in memory. A Writer must therefore
// live within one write transaction and be the only one appending: an event added by another in
// between would not be the one the next hash builds on.
void Writer::append(QLatin1StringView kind, qint64 record, QLatin1StringView event,
                    const QString &state, qint64 jobId, const QByteArray &form)
{
    const QByteArray hash = Hash(m_last, form);
    Run(m_insert, {QString(kind), record, QString(event), state, jobId, hash});
    // Moved on only after the insert, so if Run throws, m_last is still the hash of the last event
    // stored.
    m_last = hash;
}

// Gives each receipt and reprint one record event in its present state, merging the two tables by
// time. It doesn't look for events already there, so it is for records not yet chained. Days and
// times compare as text, which is also their order in time because the formats are fixed in width,
// largest unit first. A receipt at 10:00:00, a reprint at 10:00:00 and a receipt at 10:05:00 are
// chained in that order.
void ChainExistingRecords(const QSqlDatabase &db)
{
    Writer writer(db);
    ReceiptRows receipts(db);
    ReprintRows reprints(db);
    bool receipt = receipts.next();
    bool reprint = reprints.next();
    while (receipt || reprint) {
        // A reprint of the same second as a receipt comes after it: it may be its reprint.
        const bool receiptFirst = receipt
                                  && (!reprint
                                      || std::pair(receipts.day(), receipts.time())
                                             <= std::pair(reprints.day(), reprints.time()));
        if (receiptFirst) {
            // The same two values go into the event's columns and into its form, so the stored
            // event and its hash agree.
            const QString state = receipts.state();
            const qint64 jobId = receipts.jobId();
            writer.append(ReceiptKind, receipts.number(), RecordEvent, state, jobId,
                          receipts.recordForm(state, jobId));
            receipt = receipts.next();
        } else {
            const QString state = reprints.state();
            const qint64 jobId = reprints.jobId();
            writer.append(ReprintKind, reprints.id(), RecordEvent, state, jobId,
                          reprints.recordForm(state, jobId));
            reprint = reprints.next();
        }
    }
}

} // namespace JournalChain
