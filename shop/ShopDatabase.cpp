#include "ShopDatabase.h"

#include "ShopSchema.h"

#include "journal/Journal.h"
#include "journal/SqlSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>

#include <atomic>

using namespace Qt::StringLiterals;

namespace ShopErrors {

QString Unreachable(const QString &detail)
{
    return QCoreApplication::translate("ShopServer", "The shop server cannot be reached: %1")
        .arg(detail.trimmed());
}

QString LoginRefused(const QString &detail)
{
    return QCoreApplication::translate("ShopServer",
                                       "The shop server refuses this till's login: %1")
        .arg(detail.trimmed());
}

QString TillTaken(int till)
{
    return QCoreApplication::translate(
               "ShopServer",
               "Till number %1 is taken on the shop server by another till. Nothing of this "
               "till is sent there until it has a number of its own in the settings.")
        .arg(till);
}

QString ChainBroken(int till)
{
    return QCoreApplication::translate(
               "ShopServer",
               "The shop server's records of till %1 do not continue this till's journal. "
               "Nothing more is sent until the shop's administrator has looked at them.")
        .arg(till);
}

QString NewerSchema(int version, int known)
{
    return QCoreApplication::translate("ShopServer",
                                       "The shop server was set up by a newer version of this "
                                       "program (version %1; this version knows up to %2).")
        .arg(version)
        .arg(known);
}

QString RowChanged(int till, const QString &detail)
{
    return QCoreApplication::translate("ShopServer",
                                       "Till %1: %2 on the shop server is not as the till sent it.")
        .arg(till)
        .arg(detail);
}

QString DriverMissing()
{
    return QCoreApplication::translate(
        "ShopServer", "Qt's PostgreSQL driver is missing (package libqt6sql6-psql).");
}

} // namespace ShopErrors

namespace {

std::atomic<quint64> connectionCount{0};

// The SQLSTATE the server's chain check raises for an event that does not continue its till.
constexpr QLatin1StringView ChainBreakState("XP001");

// Any number, the same in every copy of the program: tills migrating at once take turns.
constexpr qint64 SchemaLock = 0x7869'6170'6961'6f01;

// A value in a libpq connection string, quoted as libpq reads it.
QString quotedValue(const QString &value)
{
    QString escaped = value;
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
    return u'\'' + escaped + u'\'';
}

void migrateTo(const QSqlDatabase &db, int version)
{
    for (const QString &sql : ShopSchema::Statements(version))
        Exec(db, sql);
}

// What libpq says of a login the server refused, in its own words (the server's may be
// translated; libpq's own are not).
bool isLoginRefused(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code == "28P01"_L1 || code == "28000"_L1)
        return true;
    const QString text = error.text();
    for (const auto word : {"password"_L1, "authentication"_L1, "pg_hba.conf"_L1})
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

// A batch's rows as JSON objects, one per row, named as the server's columns; bytes (a hash) go
// as hex, for decode() on the server.
QJsonObject jsonOf(const SyncEvent &e)
{
    return {{u"seq"_s, e.seq},
            {u"kind"_s, e.kind},
            {u"record"_s, e.record},
            {u"event"_s, e.event},
            {u"state"_s, e.state},
            {u"job_id"_s, e.jobId},
            {u"hash"_s, QString::fromLatin1(e.hash.toHex())}};
}

QJsonObject jsonOf(const SyncReceipt &r)
{
    return {{u"number"_s, r.number},
            {u"day"_s, r.day},
            {u"time"_s, r.time},
            {u"queue"_s, r.queue},
            {u"operator"_s, r.operatorName},
            {u"merchant"_s, r.merchant},
            {u"total"_s, r.total},
            {u"total_fen"_s, r.totalFen},
            {u"line_count"_s, r.lineCount},
            {u"printed_text"_s, r.printedText},
            {u"job_title"_s, r.jobTitle},
            {u"state"_s, r.state},
            {u"job_id"_s, r.jobId}};
}

QJsonObject jsonOf(const SyncGoodsLine &g)
{
    return {{u"receipt"_s, g.receipt},      {u"position"_s, g.position}, {u"product"_s, g.product},
            {u"unit_price"_s, g.unitPrice}, {u"quantity"_s, g.quantity}, {u"amount"_s, g.amount}};
}

QJsonObject jsonOf(const SyncReprint &p)
{
    return {{u"id"_s, p.id},       {u"receipt"_s, p.receipt}, {u"day"_s, p.day},
            {u"time"_s, p.time},   {u"queue"_s, p.queue},     {u"job_title"_s, p.jobTitle},
            {u"state"_s, p.state}, {u"job_id"_s, p.jobId}};
}

QJsonObject jsonOf(const SyncMoney &m)
{
    return {{u"id"_s, m.id},
            {u"kind"_s, m.kind},
            {u"receipt"_s, m.receipt},
            {u"day"_s, m.day},
            {u"time"_s, m.time},
            {u"operator"_s, m.operatorName},
            {u"method"_s, m.method},
            {u"amount_fen"_s, m.amountFen},
            {u"tendered_fen"_s, m.tenderedFen},
            {u"change_fen"_s, m.changeFen},
            {u"copies"_s, m.copies},
            {u"float_fen"_s, m.floatFen},
            {u"counted_fen"_s, m.countedFen},
            {u"reason"_s, m.reason},
            {u"queue"_s, m.queue},
            {u"printed_text"_s, m.printedText},
            {u"job_title"_s, m.jobTitle},
            {u"state"_s, m.state},
            {u"job_id"_s, m.jobId}};
}

QJsonObject jsonOf(const SyncRefundLine &l)
{
    return {{u"refund"_s, l.refund},
            {u"position"_s, l.position},
            {u"line"_s, l.line},
            {u"quantity"_s, l.quantity},
            {u"amount_fen"_s, l.amountFen}};
}

template<typename Row>
QString jsonOf(const QList<Row> &rows)
{
    QJsonArray array;
    for (const Row &row : rows)
        array.append(jsonOf(row));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Each table's rows of a batch in one statement: a round trip per row would make a day's
// backlog take minutes over a shop's network.
void insertBatch(const QSqlDatabase &db, int till, const JournalEvents &events)
{
    if (!events.receipts.isEmpty()) {
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO receipts SELECT ?, r.number, r.day::date,
            r."time", r.queue, r."operator", r.merchant, r.total, r.total_fen, r.line_count,
            r.printed_text, r.job_title, r.state, r.job_id
            FROM json_to_recordset(?::json) AS r(number bigint, day text, "time" text,
                queue text, "operator" text, merchant text, total text, total_fen bigint,
                line_count bigint, printed_text text, job_title text, state text, job_id bigint))"_s);
        Run(insert, {till, jsonOf(events.receipts)});
    }
    if (!events.goodsLines.isEmpty()) {
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO goods_lines SELECT ?, g.receipt,
            g.position, g.product, g.unit_price, g.quantity, g.amount
            FROM json_to_recordset(?::json) AS g(receipt bigint, position bigint, product text,
                unit_price text, quantity text, amount text))"_s);
        Run(insert, {till, jsonOf(events.goodsLines)});
    }
    if (!events.reprints.isEmpty()) {
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO reprints SELECT ?, p.id, p.receipt,
            p.day::date, p."time", p.queue, p.job_title, p.state, p.job_id
            FROM json_to_recordset(?::json) AS p(id bigint, receipt bigint, day text,
                "time" text, queue text, job_title text, state text, job_id bigint))"_s);
        Run(insert, {till, jsonOf(events.reprints)});
    }
    if (!events.money.isEmpty()) {
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO money SELECT ?, m.id, m.kind, m.receipt,
            m.day::date, m."time", m."operator", m.method, m.amount_fen, m.tendered_fen,
            m.change_fen, m.copies, m.float_fen, m.counted_fen, m.reason, m.queue,
            m.printed_text, m.job_title, m.state, m.job_id
            FROM json_to_recordset(?::json) AS m(id bigint, kind text, receipt bigint, day text,
                "time" text, "operator" text, method text, amount_fen bigint,
                tendered_fen bigint, change_fen bigint, copies bigint, float_fen bigint,
                counted_fen bigint, reason text, queue text, printed_text text, job_title text,
                state text, job_id bigint))"_s);
        Run(insert, {till, jsonOf(events.money)});
    }
    if (!events.refundLines.isEmpty()) {
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO refund_lines SELECT ?, l.refund,
            l.position, l.line, l.quantity, l.amount_fen
            FROM json_to_recordset(?::json) AS l(refund bigint, position bigint, line bigint,
                quantity text, amount_fen bigint))"_s);
        Run(insert, {till, jsonOf(events.refundLines)});
    }
    // In the till's order: the trigger checks each event against the one before.
    QSqlQuery insert = Prepare(db, uR"(INSERT INTO chain (till, seq, kind, record, event, state,
            job_id, hash)
        SELECT ?, e.seq, e.kind, e.record, e.event, e.state, e.job_id, decode(e.hash, 'hex')
        FROM json_to_recordset(?::json) AS e(seq bigint, kind text, record bigint, event text,
            state text, job_id bigint, hash text)
        ORDER BY e.seq)"_s);
    Run(insert, {till, jsonOf(events.events)});
}

void rollback(const QSqlDatabase &db)
{
    QSqlDatabase(db).rollback();
}

} // namespace

ShopDatabase::ShopDatabase(const QMap<QString, QString> &keywords, int till)
    : m_connectionName(u"xiaopiao-shop-%1"_s.arg(++connectionCount))
    , m_till(till)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connectionName);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw XpError(ShopErrors::DriverMissing());
    }
    db.setHostName(keywords.value(u"host"_s));
    if (keywords.contains(u"port"_s))
        db.setPort(keywords.value(u"port"_s).toInt());
    db.setDatabaseName(keywords.value(u"dbname"_s));
    db.setUserName(keywords.value(u"user"_s));
    QStringList options;
    for (auto it = keywords.cbegin(); it != keywords.cend(); ++it) {
        static const QStringList Taken{u"host"_s, u"port"_s, u"dbname"_s, u"user"_s, u"password"_s};
        if (!Taken.contains(it.key()))
            options.append(it.key() + u'=' + quotedValue(it.value()));
    }
    if (!keywords.contains(u"connect_timeout"_s))
        options.append(u"connect_timeout=%1"_s.arg(ConnectTimeoutSeconds));
    if (!keywords.contains(u"application_name"_s))
        options.append(u"application_name='xiaopiao till %1'"_s.arg(till));
    db.setConnectOptions(options.join(u';'));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        if (isLoginRefused(error))
            throw ShopRefused(ShopErrors::LoginRefused(error.text()));
        throw XpError(ShopErrors::Unreachable(error.text()));
    }
}

ShopDatabase::~ShopDatabase()
{
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase ShopDatabase::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void ShopDatabase::prepareSchema()
{
    QSqlDatabase db = connection();
    try {
        Exec(db, u"BEGIN"_s);
        Select(db, u"SELECT pg_advisory_xact_lock(?)"_s, {SchemaLock});
        Exec(db, u"SET LOCAL client_min_messages = warning"_s);
        Exec(db, u"CREATE TABLE IF NOT EXISTS xp_schema (version integer NOT NULL)"_s);
        int version = SingleValue(db, u"SELECT coalesce(max(version), 0) FROM xp_schema"_s).toInt();
        if (version > LatestVersion)
            throw ShopRefused(ShopErrors::NewerSchema(version, LatestVersion));
        if (version < LatestVersion) {
            while (version < LatestVersion)
                migrateTo(db, ++version);
            Exec(db, u"DELETE FROM xp_schema"_s);
            Select(db, u"INSERT INTO xp_schema VALUES (?)"_s, {version});
        }
        Exec(db, u"COMMIT"_s);
    } catch (const SqlFailure &failure) {
        rollback(db);
        throw XpError(ShopErrors::Unreachable(failure.error.text()));
    } catch (...) {
        rollback(db);
        throw;
    }
}

void ShopDatabase::registerTill(const QString &journalId)
{
    QString bound;
    try {
        const QSqlDatabase db = connection();
        Select(db,
               u"INSERT INTO tills (till, journal_id) VALUES (?, ?) ON CONFLICT (till) "
               u"DO NOTHING"_s,
               {m_till, journalId});
        bound = SingleValue(db, u"SELECT journal_id FROM tills WHERE till = ?"_s, {m_till})
                    .toString();
    } catch (const SqlFailure &failure) {
        throw XpError(ShopErrors::Unreachable(failure.error.text()));
    }
    if (bound != journalId)
        throw ShopRefused(ShopErrors::TillTaken(m_till));
}

ShopDatabase::Pushed ShopDatabase::push(const Journal &journal, int limit,
                                        const std::function<void()> &beforeCommit)
{
    QSqlDatabase db = connection();
    Pushed pushed;
    try {
        Exec(db, u"BEGIN"_s);
        QSqlQuery head = Select(db,
                                u"SELECT head_seq, head_hash FROM tills WHERE till = ? "
                                u"FOR UPDATE"_s,
                                {m_till});
        if (!NextRow(head))
            throw ShopRefused(ShopErrors::TillTaken(m_till));
        pushed.head = head.value(0).toLongLong();
        const QByteArray headHash = head.value(1).toByteArray();
        head.finish();
        // The server's last event of this till must be the journal's own: a journal replaced
        // or rewritten would otherwise be mixed into the old one's records.
        if (pushed.head > 0 && journal.eventHash(pushed.head) != headHash)
            throw ShopRefused(ShopErrors::ChainBroken(m_till));
        const JournalEvents events = journal.eventsAfter(pushed.head, limit);
        if (!events.events.isEmpty()) {
            insertBatch(db, m_till, events);
            Select(db, u"UPDATE tills SET last_sync = now() WHERE till = ?"_s, {m_till});
            pushed.sent = events.events.size();
            pushed.head = events.events.constLast().seq;
        }
        if (beforeCommit)
            beforeCommit();
        Exec(db, u"COMMIT"_s);
    } catch (const SqlFailure &failure) {
        rollback(db);
        if (failure.error.nativeErrorCode() == ChainBreakState)
            throw ShopRefused(ShopErrors::ChainBroken(m_till));
        throw XpError(ShopErrors::Unreachable(failure.error.text()));
    } catch (...) {
        rollback(db);
        throw;
    }
    return pushed;
}

QStringList ShopDatabase::verify() const
{
    QStringList problems;
    try {
        const QSqlDatabase db = connection();
        QSqlQuery tills = Select(db, u"SELECT till FROM tills ORDER BY till"_s);
        QList<int> numbers;
        while (NextRow(tills))
            numbers.append(tills.value(0).toInt());
        for (int till : numbers) {
            QSqlQuery check = Select(db, u"SELECT what, record FROM xp_check_till(?)"_s, {till});
            if (!NextRow(check) || check.value(0).isNull())
                continue;
            const QString what = check.value(0).toString();
            const qint64 record = check.value(1).toLongLong();
            QString detail;
            if (what == "receipt"_L1)
                detail = QCoreApplication::translate("ShopServer", "receipt %1").arg(record);
            else if (what == "reprint"_L1)
                detail = QCoreApplication::translate("ShopServer", "reprint %1").arg(record);
            else if (what == "sale"_L1)
                detail = QCoreApplication::translate("ShopServer", "payment record %1").arg(record);
            else if (what == "void"_L1)
                detail = QCoreApplication::translate("ShopServer", "void %1").arg(record);
            else if (what == "refund"_L1)
                detail = QCoreApplication::translate("ShopServer", "refund %1").arg(record);
            else if (what == "shift"_L1)
                detail = QCoreApplication::translate("ShopServer", "shift close %1").arg(record);
            else
                detail = QCoreApplication::translate("ShopServer", "journal event %1").arg(record);
            problems.append(ShopErrors::RowChanged(till, detail));
        }
    } catch (const SqlFailure &failure) {
        throw XpError(ShopErrors::Unreachable(failure.error.text()));
    }
    return problems;
}
