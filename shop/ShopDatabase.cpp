#include "ShopDatabase.h"

#include "journal/Journal.h"
#include "journal/SqlSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>

#include <atomic>
#include <stdexcept>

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

// The server's schema, version 1. Every text is kept as the till's journal holds it, so that
// the chain's forms (JournalChain.h) are rebuilt here byte for byte: xp_text is a form's text
// field, int8send its integer.
const QStringList SchemaVersion1{
    uR"(CREATE TABLE tills (
        till integer PRIMARY KEY CHECK (till BETWEEN 1 AND 999),
        journal_id text NOT NULL,
        registered_at timestamptz NOT NULL DEFAULT now(),
        head_seq bigint NOT NULL DEFAULT 0,
        head_hash bytea,
        last_sync timestamptz))"_s,
    uR"(CREATE TABLE receipts (
        till integer NOT NULL REFERENCES tills,
        number bigint NOT NULL,
        day date NOT NULL,
        "time" text NOT NULL,
        queue text NOT NULL,
        "operator" text NOT NULL,
        merchant text NOT NULL,
        total text NOT NULL,
        total_fen bigint NOT NULL,
        line_count bigint NOT NULL,
        printed_text text NOT NULL,
        job_title text NOT NULL,
        state text NOT NULL,
        job_id bigint NOT NULL,
        PRIMARY KEY (till, number)))"_s,
    // The shop's day view and summary read one day of every till.
    u"CREATE INDEX receipts_by_day ON receipts (day, till, number)"_s,
    uR"(CREATE TABLE goods_lines (
        till integer NOT NULL,
        receipt bigint NOT NULL,
        position bigint NOT NULL,
        product text NOT NULL,
        unit_price text NOT NULL,
        quantity text NOT NULL,
        amount text NOT NULL,
        PRIMARY KEY (till, receipt, position),
        FOREIGN KEY (till, receipt) REFERENCES receipts))"_s,
    uR"(CREATE TABLE reprints (
        till integer NOT NULL,
        id bigint NOT NULL,
        receipt bigint NOT NULL,
        day date NOT NULL,
        "time" text NOT NULL,
        queue text NOT NULL,
        job_title text NOT NULL,
        state text NOT NULL,
        job_id bigint NOT NULL,
        PRIMARY KEY (till, id),
        FOREIGN KEY (till, receipt) REFERENCES receipts))"_s,
    u"CREATE INDEX reprints_by_day ON reprints (day)"_s,
    uR"(CREATE TABLE chain (
        till integer NOT NULL REFERENCES tills,
        seq bigint NOT NULL,
        kind text NOT NULL,
        record bigint NOT NULL,
        event text NOT NULL,
        state text NOT NULL,
        job_id bigint NOT NULL,
        hash bytea NOT NULL,
        received_at timestamptz NOT NULL DEFAULT now(),
        PRIMARY KEY (till, seq)))"_s,
    u"CREATE INDEX chain_by_record ON chain (till, kind, record, seq)"_s,
    uR"(CREATE FUNCTION xp_text(t text) RETURNS bytea IMMUTABLE STRICT LANGUAGE sql AS
        $$ SELECT int4send(octet_length(convert_to(t, 'UTF8'))) || convert_to(t, 'UTF8') $$)"_s,
    uR"(CREATE FUNCTION xp_event_form(p_till integer, p_kind text, p_record bigint,
                                      p_event text, p_state text, p_job_id bigint)
        RETURNS bytea STABLE LANGUAGE plpgsql AS $$
        DECLARE
            form bytea := xp_text('xiaopiao-journal-chain-1') || xp_text(p_event)
                          || xp_text(p_kind) || int8send(p_record);
            r record;
            line_count bigint;
            lines bytea;
        BEGIN
            IF p_event = 'settle' AND p_kind IN ('receipt', 'reprint') THEN
                RETURN form || xp_text(p_state) || int8send(p_job_id);
            ELSIF p_event <> 'record' THEN
                RETURN NULL;
            ELSIF p_kind = 'receipt' THEN
                SELECT * INTO r FROM receipts WHERE till = p_till AND number = p_record;
                IF NOT FOUND THEN
                    RETURN NULL;
                END IF;
                SELECT count(*), coalesce(string_agg(int8send(g.position) || xp_text(g.product)
                           || xp_text(g.unit_price) || xp_text(g.quantity)
                           || xp_text(g.amount), ''::bytea ORDER BY g.position), ''::bytea)
                    INTO line_count, lines
                    FROM goods_lines AS g WHERE g.till = p_till AND g.receipt = p_record;
                form := form || int8send(r.number) || xp_text(to_char(r.day, 'YYYY-MM-DD'))
                        || xp_text(r."time") || xp_text(r.queue) || xp_text(r."operator")
                        || xp_text(r.merchant) || xp_text(r.total) || int8send(r.total_fen)
                        || int8send(r.line_count) || xp_text(r.printed_text)
                        || xp_text(r.job_title) || int8send(line_count) || lines;
            ELSIF p_kind = 'reprint' THEN
                SELECT * INTO r FROM reprints WHERE till = p_till AND id = p_record;
                IF NOT FOUND THEN
                    RETURN NULL;
                END IF;
                form := form || int8send(r.id) || int8send(r.receipt)
                        || xp_text(to_char(r.day, 'YYYY-MM-DD')) || xp_text(r."time")
                        || xp_text(r.queue) || xp_text(r.job_title);
            ELSE
                RETURN NULL;
            END IF;
            RETURN form || xp_text(p_state) || int8send(p_job_id);
        END $$)"_s,
    // Every event must continue its till's chain: the next number, hashed from the head with
    // the rows as stored here.
    uR"(CREATE FUNCTION xp_chain_arrives() RETURNS trigger LANGUAGE plpgsql AS $$
        DECLARE
            t tills%ROWTYPE;
            form bytea;
        BEGIN
            SELECT * INTO t FROM tills WHERE till = NEW.till FOR UPDATE;
            IF NOT FOUND OR NEW.seq <> t.head_seq + 1 THEN
                RAISE EXCEPTION 'till % event % does not follow its chain', NEW.till, NEW.seq
                    USING ERRCODE = 'XP001';
            END IF;
            form := xp_event_form(NEW.till, NEW.kind, NEW.record, NEW.event, NEW.state,
                                  NEW.job_id);
            IF form IS NULL OR sha256(coalesce(t.head_hash, decode(repeat('00', 32), 'hex'))
                                      || form) <> NEW.hash THEN
                RAISE EXCEPTION 'till % event % breaks its chain', NEW.till, NEW.seq
                    USING ERRCODE = 'XP001';
            END IF;
            IF NEW.event = 'settle' THEN
                IF NEW.kind = 'receipt' THEN
                    UPDATE receipts SET state = NEW.state, job_id = NEW.job_id
                        WHERE till = NEW.till AND number = NEW.record;
                ELSE
                    UPDATE reprints SET state = NEW.state, job_id = NEW.job_id
                        WHERE till = NEW.till AND id = NEW.record;
                END IF;
            END IF;
            UPDATE tills SET head_seq = NEW.seq, head_hash = NEW.hash WHERE till = NEW.till;
            RETURN NEW;
        END $$)"_s,
    uR"(CREATE TRIGGER chain_arrives BEFORE INSERT ON chain
        FOR EACH ROW EXECUTE FUNCTION xp_chain_arrives())"_s,
    // The first row of a till that is not as its chain says: an event altered or missing, a
    // record's state not its last event's, a record without its event, the head moved.
    uR"(CREATE FUNCTION xp_check_till(p_till integer, OUT what text, OUT record bigint)
        STABLE LANGUAGE plpgsql AS $$
        DECLARE
            previous bytea := decode(repeat('00', 32), 'hex');
            expected bigint := 1;
            e record;
            form bytea;
        BEGIN
            FOR e IN SELECT * FROM chain WHERE till = p_till ORDER BY seq LOOP
                IF e.seq <> expected THEN
                    what := 'event'; record := expected;
                    RETURN;
                END IF;
                form := xp_event_form(p_till, e.kind, e.record, e.event, e.state, e.job_id);
                IF form IS NULL OR sha256(previous || form) <> e.hash THEN
                    what := e.kind; record := e.record;
                    RETURN;
                END IF;
                previous := e.hash;
                expected := expected + 1;
            END LOOP;
            SELECT 'receipt', r.number INTO what, record FROM receipts AS r
                LEFT JOIN LATERAL (SELECT c.state, c.job_id FROM chain AS c
                    WHERE c.till = p_till AND c.kind = 'receipt' AND c.record = r.number
                    ORDER BY c.seq DESC LIMIT 1) AS last ON true
                WHERE r.till = p_till AND (last.state IS NULL
                    OR (r.state, r.job_id) <> (last.state, last.job_id))
                ORDER BY r.number LIMIT 1;
            IF FOUND THEN
                RETURN;
            END IF;
            SELECT 'reprint', p.id INTO what, record FROM reprints AS p
                LEFT JOIN LATERAL (SELECT c.state, c.job_id FROM chain AS c
                    WHERE c.till = p_till AND c.kind = 'reprint' AND c.record = p.id
                    ORDER BY c.seq DESC LIMIT 1) AS last ON true
                WHERE p.till = p_till AND (last.state IS NULL
                    OR (p.state, p.job_id) <> (last.state, last.job_id))
                ORDER BY p.id LIMIT 1;
            IF FOUND THEN
                RETURN;
            END IF;
            IF EXISTS (SELECT 1 FROM tills WHERE till = p_till AND (head_seq <> expected - 1
                       OR (expected > 1 AND head_hash IS DISTINCT FROM previous))) THEN
                what := 'event'; record := expected;
                RETURN;
            END IF;
            what := NULL; record := NULL;
        END $$)"_s,
};

void migrateTo(const QSqlDatabase &db, int version)
{
    if (version != 1)
        throw std::logic_error("no migration to this shop server version");
    for (const QString &sql : SchemaVersion1)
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

QString jsonOf(const QList<QVariantList> &rows, const QStringList &columns)
{
    QJsonArray array;
    for (const QVariantList &row : rows) {
        QJsonObject object;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // Bytes (a hash) go as hex, for decode() on the server.
            const QVariant &value = row[i];
            object.insert(columns[i],
                          value.typeId() == QMetaType::QByteArray
                              ? QJsonValue(QString::fromLatin1(value.toByteArray().toHex()))
                              : QJsonValue::fromVariant(value));
        }
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The columns of JournalEvents' rows, by position, as the server's names them.
const QStringList ReceiptColumns{u"number"_s,     u"day"_s,          u"time"_s,      u"queue"_s,
                                 u"operator"_s,   u"merchant"_s,     u"total"_s,     u"total_fen"_s,
                                 u"line_count"_s, u"printed_text"_s, u"job_title"_s, u"state"_s,
                                 u"job_id"_s};
const QStringList GoodsLineColumns{u"receipt"_s,    u"position"_s, u"product"_s,
                                   u"unit_price"_s, u"quantity"_s, u"amount"_s};
const QStringList ReprintColumns{u"id"_s,    u"receipt"_s,   u"day"_s,   u"time"_s,
                                 u"queue"_s, u"job_title"_s, u"state"_s, u"job_id"_s};
const QStringList EventColumns{u"seq"_s,   u"kind"_s,   u"record"_s, u"event"_s,
                               u"state"_s, u"job_id"_s, u"hash"_s};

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
        Run(insert, {till, jsonOf(events.receipts, ReceiptColumns)});
    }
    if (!events.goodsLines.isEmpty()) {
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO goods_lines SELECT ?, g.receipt,
            g.position, g.product, g.unit_price, g.quantity, g.amount
            FROM json_to_recordset(?::json) AS g(receipt bigint, position bigint, product text,
                unit_price text, quantity text, amount text))"_s);
        Run(insert, {till, jsonOf(events.goodsLines, GoodsLineColumns)});
    }
    if (!events.reprints.isEmpty()) {
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO reprints SELECT ?, p.id, p.receipt,
            p.day::date, p."time", p.queue, p.job_title, p.state, p.job_id
            FROM json_to_recordset(?::json) AS p(id bigint, receipt bigint, day text,
                "time" text, queue text, job_title text, state text, job_id bigint))"_s);
        Run(insert, {till, jsonOf(events.reprints, ReprintColumns)});
    }
    // In the till's order: the trigger checks each event against the one before.
    QSqlQuery insert = Prepare(db, uR"(INSERT INTO chain (till, seq, kind, record, event, state,
            job_id, hash)
        SELECT ?, e.seq, e.kind, e.record, e.event, e.state, e.job_id, decode(e.hash, 'hex')
        FROM json_to_recordset(?::json) AS e(seq bigint, kind text, record bigint, event text,
            state text, job_id bigint, hash text)
        ORDER BY e.seq)"_s);
    Run(insert, {till, jsonOf(events.events, EventColumns)});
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
            pushed.head = events.events.last().first().toLongLong();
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

QStringList ShopDatabase::verify()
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
            else
                detail = QCoreApplication::translate("ShopServer", "journal event %1").arg(record);
            problems.append(ShopErrors::RowChanged(till, detail));
        }
    } catch (const SqlFailure &failure) {
        throw XpError(ShopErrors::Unreachable(failure.error.text()));
    }
    return problems;
}
