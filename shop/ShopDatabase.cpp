#include "ShopDatabase.h"

#include "ShopSchema.h"

#include "journal/Journal.h"
#include "journal/SqlSupport.h"

#include <QCoreApplication>
#include <QSqlDriver>

#include <atomic>
#include <tuple>
#include <utility>

#include <dlfcn.h>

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

QString TillRenumbered(int till, int bound)
{
    return QCoreApplication::translate(
               "ShopServer",
               "This till's journal is on the shop server as till %2, and a journal keeps the "
               "number it was first sent under: nothing is sent as till %1. Set the till number "
               "back to %2 in the settings. A machine copied from another till needs a journal "
               "of its own (see the shop server's guide, moving a till).")
        .arg(till)
        .arg(bound);
}

QString LoginBound(const QString &login, int bound)
{
    return QCoreApplication::translate(
               "ShopServer",
               "This till logs in to the shop server as %1, which is till %2's login: nothing is "
               "sent. Every till needs a login of its own; ask the shop's administrator for one.")
        .arg(login)
        .arg(bound);
}

QString TillNotYours(int till)
{
    return QCoreApplication::translate(
               "ShopServer",
               "Till number %1 on the shop server belongs to another login than this till's: "
               "nothing is sent. Ask the shop's administrator which login this till uses.")
        .arg(till);
}

QString TillFreed(int till)
{
    return QCoreApplication::translate(
               "ShopServer",
               "Till number %1 was freed on the shop server, and this till's journal is no longer "
               "taken there: nothing more is sent. The receipts stay in this till's journal; ask "
               "the shop's administrator.")
        .arg(till);
}

QString NotSetUp()
{
    return QCoreApplication::translate(
        "ShopServer",
        "The shop server has no tables of this program yet: nothing is sent until the shop's "
        "administrator sets them up with xiaopiao-shop-setup.");
}

QString OlderSchema(int version, int needed)
{
    return QCoreApplication::translate(
               "ShopServer",
               "The shop server's tables are of an older version (%1; this program needs %2): "
               "nothing is sent until the shop's administrator brings them up to date with "
               "xiaopiao-shop-setup.")
        .arg(version)
        .arg(needed);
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

QString SetUpRefused(const QString &detail)
{
    return QCoreApplication::translate(
               "ShopServer", "The shop server refuses the connection the settings describe: %1 "
                             "Nothing is sent until the settings or the server are mended.")
        .arg(detail.trimmed());
}

QString NotUnicode(const QString &encoding)
{
    return QCoreApplication::translate(
               "ShopServer",
               "The shop server's database keeps its text in %1, which cannot hold every Chinese "
               "character: nothing is sent. The shop's administrator creates it with ENCODING "
               "'UTF8'.")
        .arg(encoding);
}

QString BatchRefused(int till, const QString &detail)
{
    return QCoreApplication::translate(
               "ShopServer", "The shop server refuses till %1's records: %2 Nothing more is sent "
                             "until the shop's administrator has looked at it.")
        .arg(till)
        .arg(detail.trimmed());
}

QString HeadMissing(qint64 seq)
{
    return QCoreApplication::translate(
               "ShopServer",
               "The shop server holds this till's records up to journal event %1, which this "
               "journal no longer has: its newest records were removed from it.")
        .arg(seq);
}

QString HeadDiffers(qint64 seq)
{
    return QCoreApplication::translate(
               "ShopServer",
               "Journal event %1 is not the one the shop server got from this till: the journal "
               "was changed after it was sent.")
        .arg(seq);
}

QString NoAnswer(int seconds)
{
    return QCoreApplication::translate("ShopServer",
                                       "The shop server did not answer within %1 seconds.")
        .arg(seconds);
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
// ... and for a batch of a till that is not the login's.
constexpr QLatin1StringView NotYoursState("XP002");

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

// A connection refused for what the settings or the server's set-up say, which waiting does not
// mend: a database that does not exist, TLS asked of a server without it, an option libpq does
// not take, a start-up message the server finds too long.
bool isSetUpRefused(const QSqlError &error)
{
    if (error.nativeErrorCode() == "3D000"_L1)
        return true;
    const QString text = error.text();
    for (const auto words :
         {"does not exist"_L1, "does not support SSL"_L1, "invalid connection option"_L1,
          "invalid integer value"_L1, "invalid sslmode"_L1, "invalid length of startup packet"_L1})
        if (text.contains(words, Qt::CaseInsensitive))
            return true;
    return false;
}

// A batch the server refuses for what it holds, which sending again does not mend: a value its
// tables do not take (class 22), a key or check it breaks (23), a right the login lacks.
bool isBatchRefused(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code.startsWith("22"_L1) || code.startsWith("23"_L1) || code == "42501"_L1;
}

// A batch's rows as a JSON array of objects, one per row, named as the server's columns; bytes
// (a hash) go as hex, for decode() on the server. Written straight into the text sent:
// QJsonObject's map per row took most of the till's time in a first sync.
class JsonRows
{
public:
    explicit JsonRows(qsizetype reserve) { m_text.reserve(reserve); }

    void beginRow()
    {
        m_text += m_text.isEmpty() ? u"[{"_s : u",{"_s;
        m_firstField = true;
    }
    void endRow() { m_text += u'}'; }

    void field(QLatin1StringView name, qint64 value)
    {
        key(name);
        m_text += QString::number(value);
    }
    void field(QLatin1StringView name, const QString &value)
    {
        key(name);
        quoted(value);
    }

    QString finish() &&
    {
        if (m_text.isEmpty())
            return u"[]"_s;
        m_text += u']';
        return std::move(m_text);
    }

private:
    void key(QLatin1StringView name)
    {
        if (!m_firstField)
            m_text += u',';
        m_firstField = false;
        m_text += u'"';
        m_text += name;
        m_text += u"\":"_s;
    }

    // A JSON string: the quote, the backslash and every control character escaped.
    void quoted(const QString &value)
    {
        m_text += u'"';
        qsizetype plain = 0;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const char16_t c = value.at(i).unicode();
            if (c >= 0x20 && c != u'"' && c != u'\\')
                continue;
            m_text += QStringView(value).sliced(plain, i - plain);
            plain = i + 1;
            m_text += u'\\';
            switch (c) {
            case u'"':
            case u'\\':
                m_text += QChar(c);
                break;
            case u'\n':
                m_text += u'n';
                break;
            case u'\r':
                m_text += u'r';
                break;
            case u'\t':
                m_text += u't';
                break;
            default:
                m_text += u"u00"_s + QString::number(c, 16).rightJustified(2, u'0');
            }
        }
        m_text += QStringView(value).sliced(plain);
        m_text += u'"';
    }

    QString m_text;
    bool m_firstField = true;
};

void write(JsonRows &json, const SyncEvent &e)
{
    json.field("seq"_L1, e.seq);
    json.field("kind"_L1, e.kind);
    json.field("record"_L1, e.record);
    json.field("event"_L1, e.event);
    json.field("state"_L1, e.state);
    json.field("job_id"_L1, e.jobId);
    json.field("hash"_L1, QString::fromLatin1(e.hash.toHex()));
}

void write(JsonRows &json, const SyncReceipt &r)
{
    json.field("number"_L1, r.number);
    json.field("day"_L1, r.day);
    json.field("time"_L1, r.time);
    json.field("queue"_L1, r.queue);
    json.field("operator"_L1, r.operatorName);
    json.field("merchant"_L1, r.merchant);
    json.field("total"_L1, r.total);
    json.field("total_fen"_L1, r.totalFen);
    json.field("line_count"_L1, r.lineCount);
    json.field("printed_text"_L1, r.printedText);
    json.field("job_title"_L1, r.jobTitle);
    json.field("state"_L1, r.state);
    json.field("job_id"_L1, r.jobId);
}

void write(JsonRows &json, const SyncGoodsLine &g)
{
    json.field("receipt"_L1, g.receipt);
    json.field("position"_L1, g.position);
    json.field("product"_L1, g.product);
    json.field("unit_price"_L1, g.unitPrice);
    json.field("quantity"_L1, g.quantity);
    json.field("amount"_L1, g.amount);
}

void write(JsonRows &json, const SyncReprint &p)
{
    json.field("id"_L1, p.id);
    json.field("receipt"_L1, p.receipt);
    json.field("day"_L1, p.day);
    json.field("time"_L1, p.time);
    json.field("queue"_L1, p.queue);
    json.field("job_title"_L1, p.jobTitle);
    json.field("state"_L1, p.state);
    json.field("job_id"_L1, p.jobId);
}

void write(JsonRows &json, const SyncMoney &m)
{
    json.field("id"_L1, m.id);
    json.field("kind"_L1, m.kind);
    json.field("receipt"_L1, m.receipt);
    json.field("day"_L1, m.day);
    json.field("time"_L1, m.time);
    json.field("operator"_L1, m.operatorName);
    json.field("method"_L1, m.method);
    json.field("amount_fen"_L1, m.amountFen);
    json.field("tendered_fen"_L1, m.tenderedFen);
    json.field("change_fen"_L1, m.changeFen);
    json.field("copies"_L1, m.copies);
    json.field("float_fen"_L1, m.floatFen);
    json.field("counted_fen"_L1, m.countedFen);
    json.field("reason"_L1, m.reason);
    json.field("queue"_L1, m.queue);
    json.field("printed_text"_L1, m.printedText);
    json.field("job_title"_L1, m.jobTitle);
    json.field("state"_L1, m.state);
    json.field("job_id"_L1, m.jobId);
}

void write(JsonRows &json, const SyncRefundLine &l)
{
    json.field("refund"_L1, l.refund);
    json.field("position"_L1, l.position);
    json.field("line"_L1, l.line);
    json.field("quantity"_L1, l.quantity);
    json.field("amount_fen"_L1, l.amountFen);
}

template<typename Row>
QString jsonOf(const QList<Row> &rows, qsizetype bytesPerRow)
{
    JsonRows json(rows.size() * bytesPerRow);
    for (const Row &row : rows) {
        json.beginRow();
        write(json, row);
        json.endRow();
    }
    return std::move(json).finish();
}

// libpq's own calls for sending a statement's values, from the copy Qt's driver loaded (as
// ServerLine finds PQsocket): the program links no libpq of its own.
struct LibPq
{
    using ExecParams
        = void *(*)(void *conn, const char *command, int nParams, const unsigned *paramTypes,
                    const char *const *paramValues, const int *paramLengths,
                    const int *paramFormats, int resultFormat);
    using ResultStatus = int (*)(const void *result);
    using ErrorField = char *(*)(const void *result, int fieldcode);
    using ErrorMessage = char *(*)(const void *);
    using Clear = void (*)(void *result);

    ExecParams execParams = nullptr;
    ResultStatus resultStatus = nullptr;
    ErrorField resultErrorField = nullptr;
    ErrorMessage resultErrorMessage = nullptr;
    ErrorMessage errorMessage = nullptr;
    Clear clear = nullptr;

    static const LibPq &instance()
    {
        static const LibPq pq = [] {
            LibPq pq;
            void *libpq = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
            if (!libpq)
                return pq;
            pq.execParams = reinterpret_cast<ExecParams>(dlsym(libpq, "PQexecParams"));
            pq.resultStatus = reinterpret_cast<ResultStatus>(dlsym(libpq, "PQresultStatus"));
            pq.resultErrorField = reinterpret_cast<ErrorField>(dlsym(libpq, "PQresultErrorField"));
            pq.resultErrorMessage
                = reinterpret_cast<ErrorMessage>(dlsym(libpq, "PQresultErrorMessage"));
            pq.errorMessage = reinterpret_cast<ErrorMessage>(dlsym(libpq, "PQerrorMessage"));
            pq.clear = reinterpret_cast<Clear>(dlsym(libpq, "PQclear"));
            return pq;
        }();
        return pq;
    }
    bool loaded() const
    {
        return execParams && resultStatus && resultErrorField && resultErrorMessage && errorMessage
               && clear;
    }
};

// The driver's PGconn, or null.
void *connectionOf(const QSqlDatabase &db)
{
    if (!db.driver() || db.driverName() != "QPSQL"_L1)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || !handle.metaType().flags().testFlag(QMetaType::IsPointer))
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

// Runs `sql` with `values` as the statement's parameters, apart from its text: Qt's driver
// would write each value into the statement as a quoted literal, megabytes of them for a
// batch, which the server then reads again character by character. False when libpq's calls
// cannot be found (another driver), having done nothing.
bool execWithValues(const QSqlDatabase &db, const char *sql, const QList<QByteArray> &values)
{
    const LibPq &pq = LibPq::instance();
    void *conn = connectionOf(db);
    if (!conn || !pq.loaded())
        return false;
    QList<const char *> data;
    QList<int> lengths;
    for (const QByteArray &value : values) {
        data.append(value.constData());
        lengths.append(int(value.size()));
    }
    void *result = pq.execParams(conn, sql, int(values.size()), nullptr, data.constData(),
                                 lengths.constData(), nullptr, 0);
    constexpr int TuplesOk = 2; // PGRES_TUPLES_OK
    if (result && pq.resultStatus(result) == TuplesOk) {
        pq.clear(result);
        return true;
    }
    // As Qt's driver reports it: the server's message and its SQLSTATE.
    const QString message
        = QString::fromUtf8(result ? pq.resultErrorMessage(result) : pq.errorMessage(conn));
    // Copied before PQclear, which frees the field.
    const char *field = result ? pq.resultErrorField(result, 'C') : nullptr;
    const QString state = field ? QString::fromLatin1(field) : QString();
    if (result)
        pq.clear(result);
    throw SqlFailure{QSqlError(QString(), message.trimmed(), QSqlError::StatementError, state)};
}

// A batch's rows as the server's function takes them.
ShopDatabase::EncodedBatch encode(const JournalEvents &events, qint64 after, int limit)
{
    ShopDatabase::EncodedBatch batch;
    batch.after = after;
    batch.limit = limit;
    batch.sent = events.events.size();
    batch.last = events.events.isEmpty() ? after : events.events.constLast().seq;
    if (events.events.isEmpty())
        return batch;
    batch.tables
        = {jsonOf(events.receipts, 1024).toUtf8(),   jsonOf(events.goodsLines, 160).toUtf8(),
           jsonOf(events.reprints, 256).toUtf8(),    jsonOf(events.money, 1024).toUtf8(),
           jsonOf(events.refundLines, 128).toUtf8(), jsonOf(events.events, 256).toUtf8()};
    return batch;
}

// A batch's rows in one call of the owner's function, each table's rows as one JSON array: a
// round trip per row would make a day's backlog take minutes over a shop's network.
void insertBatch(const QSqlDatabase &db, int till, const ShopDatabase::EncodedBatch &batch)
{
    if (execWithValues(db,
                       "SELECT xp_push($1::integer, $2::json, $3::json, $4::json, $5::json, "
                       "$6::json, $7::json)",
                       QList<QByteArray>{QByteArray::number(till)} + batch.tables))
        return;
    // libpq not found: the values as Qt's driver sends them.
    const auto table = [&](int i) { return QString::fromUtf8(batch.tables.at(i)); };
    Select(db, u"SELECT xp_push(?, ?::json, ?::json, ?::json, ?::json, ?::json, ?::json)"_s,
           {till, table(0), table(1), table(2), table(3), table(4), table(5)});
}

void rollback(const QSqlDatabase &db)
{
    // A connection cut off (ServerLine) has nothing to roll back: the server did.
    if (db.driver() && db.driver()->isOpen())
        QSqlDatabase(db).rollback();
}

} // namespace

namespace {

// What a connection adds to the keywords the settings give, unless they say otherwise: a wait
// for the server that ends. TCP keepalives and tcp_user_timeout find a link that died; the
// server ends a statement that runs too long and a transaction its till left open (a till
// that hung, or was stopped, holding its head locked).
QStringList boundingOptions(const QMap<QString, QString> &keywords, int till)
{
    QStringList options;
    const auto add = [&](const QString &key, const QString &value) {
        if (!keywords.contains(key))
            options.append(key + u'=' + value);
    };
    add(u"connect_timeout"_s, QString::number(ShopDatabase::ConnectTimeoutSeconds));
    add(u"application_name"_s, u"'xiaopiao till %1'"_s.arg(till));
    add(u"keepalives"_s, u"1"_s);
    add(u"keepalives_idle"_s, u"10"_s);
    add(u"keepalives_interval"_s, u"5"_s);
    add(u"keepalives_count"_s, u"3"_s);
    add(u"tcp_user_timeout"_s, QString::number(ShopDatabase::AnswerSeconds * 1000));
    // The settings' own server options after these, so that theirs win.
    const QString serverOptions
        = u"-c statement_timeout=%1 -c idle_in_transaction_session_timeout=%2 %3"_s
              .arg(ShopDatabase::AnswerSeconds * 1000 - 1000)
              .arg(ShopDatabase::AnswerSeconds * 3000)
              .arg(keywords.value(u"options"_s));
    options.append(u"options="_s + quotedValue(serverOptions.trimmed()));
    return options;
}

} // namespace

ShopDatabase::ShopDatabase(const QMap<QString, QString> &keywords, int till,
                           std::shared_ptr<ServerLine> line)
    : m_connectionName(u"xiaopiao-shop-%1"_s.arg(++connectionCount))
    , m_till(till)
    , m_line(line ? std::move(line) : std::make_shared<ServerLine>())
{
    if (m_line->isCut())
        throw XpError(ShopErrors::Unreachable(QString()));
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
    // Only the owner's set-up passes one, typed at its terminal; a till's comes from ~/.pgpass.
    if (keywords.contains(u"password"_s))
        db.setPassword(keywords.value(u"password"_s));
    QStringList options;
    for (auto it = keywords.cbegin(); it != keywords.cend(); ++it) {
        static const QStringList Taken{u"host"_s, u"port"_s,     u"dbname"_s,
                                       u"user"_s, u"password"_s, u"options"_s};
        if (!Taken.contains(it.key()))
            options.append(it.key() + u'=' + quotedValue(it.value()));
    }
    options += boundingOptions(keywords, till);
    db.setConnectOptions(options.join(u';'));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        if (isLoginRefused(error))
            throw ShopRefused(ShopErrors::LoginRefused(error.text()));
        if (isSetUpRefused(error))
            throw ShopRefused(ShopErrors::SetUpRefused(error.text()));
        throw XpError(ShopErrors::Unreachable(error.text()));
    }
    m_line->attach(db);
}

ShopDatabase::~ShopDatabase()
{
    m_line->detach();
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

std::shared_ptr<ServerLine> ShopDatabase::line() const
{
    return m_line;
}

std::unique_ptr<AnswerDeadline> ShopDatabase::awaitAnswer(int seconds) const
{
    return std::make_unique<AnswerDeadline>(m_line, std::chrono::seconds(seconds));
}

XpError ShopDatabase::failure(const SqlFailure &failure) const
{
    // The limit of the wait given up on: the owner's set-up waits longer than a till.
    if (m_line->timedOut())
        return XpError(ShopErrors::NoAnswer(
            int(std::chrono::duration_cast<std::chrono::seconds>(m_line->timeLimit()).count())));
    return XpError(ShopErrors::Unreachable(failure.error.text()));
}

QSqlDatabase ShopDatabase::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

int ShopDatabase::prepareSchema()
{
    // The owner's set-up may migrate many rows: a minute.
    const auto deadline = awaitAnswer(6 * AnswerSeconds);
    QSqlDatabase db = connection();
    int found = 0;
    try {
        Exec(db, u"BEGIN"_s);
        Select(db, u"SELECT pg_advisory_xact_lock(?)"_s, {SchemaLock});
        Exec(db, u"SET LOCAL client_min_messages = warning"_s);
        Exec(db, u"CREATE TABLE IF NOT EXISTS xp_schema (version integer NOT NULL)"_s);
        int version = SingleValue(db, u"SELECT coalesce(max(version), 0) FROM xp_schema"_s).toInt();
        found = version;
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
        throw this->failure(failure);
    } catch (...) {
        rollback(db);
        throw;
    }
    return found;
}

void ShopDatabase::checkSchema()
{
    const auto deadline = awaitAnswer();
    int version = 0;
    QString encoding;
    try {
        const QSqlDatabase db = connection();
        encoding = SingleValue(db, u"SELECT current_setting('server_encoding')"_s).toString();
        if (SingleValue(db, u"SELECT to_regclass('xp_schema') IS NOT NULL"_s).toBool())
            version = SingleValue(db, u"SELECT coalesce(max(version), 0) FROM xp_schema"_s).toInt();
    } catch (const SqlFailure &failure) {
        throw this->failure(failure);
    }
    if (encoding.compare("UTF8"_L1, Qt::CaseInsensitive) != 0)
        throw ShopRefused(ShopErrors::NotUnicode(encoding));
    if (version == 0)
        throw ShopRefused(ShopErrors::NotSetUp());
    if (version < LatestVersion)
        throw ShopRefused(ShopErrors::OlderSchema(version, LatestVersion));
    if (version > LatestVersion)
        throw ShopRefused(ShopErrors::NewerSchema(version, LatestVersion));
}

void ShopDatabase::registerTill(const QString &journalId)
{
    const auto deadline = awaitAnswer();
    QString answer;
    QString login;
    try {
        const QSqlDatabase db = connection();
        QSqlQuery query
            = Select(db, u"SELECT xp_register_till(?, ?), session_user"_s, {m_till, journalId});
        if (NextRow(query)) {
            answer = query.value(0).toString();
            login = query.value(1).toString();
        }
    } catch (const SqlFailure &failure) {
        throw this->failure(failure);
    }
    const auto boundTill = [&] { return answer.section(u':', 1).toInt(); };
    if (answer == "ok"_L1)
        return;
    if (answer == "taken"_L1)
        throw ShopRefused(ShopErrors::TillTaken(m_till));
    if (answer.startsWith("renumbered:"_L1))
        throw ShopRefused(ShopErrors::TillRenumbered(m_till, boundTill()));
    if (answer.startsWith("login:"_L1))
        throw ShopRefused(ShopErrors::LoginBound(login, boundTill()));
    if (answer == "freed"_L1)
        throw ShopRefused(ShopErrors::TillFreed(m_till));
    throw ShopRefused(ShopErrors::TillNotYours(m_till));
}

ShopDatabase::EncodedBatch ShopDatabase::nextBatch(qint64 after, int limit)
{
    if (!m_next.valid())
        return {};
    try {
        EncodedBatch next = m_next.get();
        if (next.after == after && next.limit == limit)
            return next;
    } catch (const XpError &) {
        // Read again on this thread, where a failure is reported.
    }
    return {};
}

ShopDatabase::Pushed ShopDatabase::push(const Journal &journal, int limit,
                                        const std::function<void()> &beforeCommit)
{
    const auto deadline = awaitAnswer();
    QSqlDatabase db = connection();
    Pushed pushed;
    try {
        Exec(db, u"BEGIN"_s);
        QSqlQuery head = Select(db, u"SELECT head_seq, head_hash FROM xp_lock_head(?)"_s, {m_till});
        if (!NextRow(head)) {
            // The number is no longer this till's: freed, or the server restored without it.
            // Registering again says which, or takes the number back.
            head.finish();
            rollback(db);
            registerTill(journal.journalId());
            return push(journal, limit, beforeCommit);
        }
        pushed.head = head.value(0).toLongLong();
        const QByteArray headHash = head.value(1).toByteArray();
        head.finish();
        // The server's last event of this till must be the journal's own: a journal replaced
        // or rewritten would otherwise be mixed into the old one's records.
        if (pushed.head > 0 && journal.eventHash(pushed.head) != headHash)
            throw ShopRefused(ShopErrors::ChainBroken(m_till));
        EncodedBatch batch = nextBatch(pushed.head, limit);
        if (batch.after != pushed.head)
            batch = encode(journal.eventsAfter(pushed.head, limit), pushed.head, limit);
        if (batch.sent > 0) {
            // A full batch: more wait. The next is read while the server checks this one.
            if (batch.sent == limit)
                m_next = std::async(
                    std::launch::async, [path = journal.path(), after = batch.last, limit] {
                        return encode(Journal(path).eventsAfter(after, limit), after, limit);
                    });
            insertBatch(db, m_till, batch);
            pushed.sent = batch.sent;
            pushed.head = batch.last;
        }
        if (beforeCommit)
            beforeCommit();
        Exec(db, u"COMMIT"_s);
    } catch (const SqlFailure &failure) {
        rollback(db);
        if (failure.error.nativeErrorCode() == ChainBreakState)
            throw ShopRefused(ShopErrors::ChainBroken(m_till));
        if (failure.error.nativeErrorCode() == NotYoursState)
            throw ShopRefused(ShopErrors::TillNotYours(m_till));
        if (isBatchRefused(failure.error) && !m_line->timedOut())
            throw ShopRefused(ShopErrors::BatchRefused(m_till, failure.error.text()));
        throw this->failure(failure);
    } catch (...) {
        rollback(db);
        throw;
    }
    return pushed;
}

namespace {

// A check's finding as the user reads it.
QString problemText(int till, const QString &what, qint64 record)
{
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
    return ShopErrors::RowChanged(till, detail);
}

// Events, and records' numbers, a statement of the check takes: a fraction of a second on a
// small server, well within the answer's deadline on a busy one.
constexpr int CheckPiece = 1000;
constexpr qint64 RecordPiece = 10'000;

// A finding of the check: what and its number; empty `what` for none.
std::pair<QString, qint64> finding(QSqlQuery &query)
{
    NextRow(query);
    return {query.value(0).toString(), query.value(1).toLongLong()};
}

// After the events: each record's state against its last event, a range of numbers at a time,
// then the head.
std::pair<QString, qint64> checkRecords(const ShopDatabase &database, const QSqlDatabase &db,
                                        int till)
{
    qint64 last = 0;
    {
        const auto deadline = database.awaitAnswer();
        last = SingleValue(db, uR"(SELECT greatest(
            (SELECT coalesce(max(number), 0) FROM receipts WHERE till = ?),
            (SELECT coalesce(max(id), 0) FROM reprints WHERE till = ?),
            (SELECT coalesce(max(id), 0) FROM money WHERE till = ?)))"_s,
                           {till, till, till})
                   .toLongLong();
    }
    for (qint64 from = 1; from <= last; from += RecordPiece) {
        const auto deadline = database.awaitAnswer();
        QSqlQuery range = Select(db, u"SELECT what, record FROM xp_check_records(?, ?, ?)"_s,
                                 {till, from, from + RecordPiece - 1});
        const auto found = finding(range);
        if (!found.first.isEmpty())
            return found;
    }
    const auto deadline = database.awaitAnswer();
    QSqlQuery head = Select(db, u"SELECT what, record FROM xp_check_head(?)"_s, {till});
    return finding(head);
}

} // namespace

std::optional<QStringList>
ShopDatabase::verify(const std::function<bool(qint64 done, qint64 total)> &progress) const
{
    QStringList problems;
    try {
        const QSqlDatabase db = connection();
        const auto deadline = awaitAnswer();
        QSqlQuery tills = Select(db, u"SELECT till, head_seq FROM tills ORDER BY till"_s);
        QList<std::pair<int, qint64>> heads;
        qint64 total = 0;
        while (NextRow(tills)) {
            heads.append({tills.value(0).toInt(), tills.value(1).toLongLong()});
            total += heads.constLast().second + 1;
        }
        qint64 done = 0;
        const auto report = [&] { return !progress || progress(done, total); };
        if (!report())
            return std::nullopt;
        for (const auto &[till, head] : std::as_const(heads)) {
            const qint64 start = done;
            QString what;
            qint64 record = 0;
            for (qint64 after = 0;;) {
                const auto deadline = awaitAnswer();
                QSqlQuery piece = Select(db,
                                         u"SELECT what, record, last_seq FROM "
                                         u"xp_check_events(?, ?, ?)"_s,
                                         {till, after, CheckPiece});
                NextRow(piece);
                what = piece.value(0).toString();
                record = piece.value(1).toLongLong();
                const qint64 last = piece.value(2).toLongLong();
                if (!what.isEmpty() || last == after)
                    break;
                after = last;
                done = start + std::min(after, head);
                if (!report())
                    return std::nullopt;
            }
            if (what.isEmpty())
                std::tie(what, record) = checkRecords(*this, db, till);
            if (!what.isEmpty())
                problems.append(problemText(till, what, record));
            done = start + head + 1;
            if (!report())
                return std::nullopt;
        }
    } catch (const SqlFailure &failure) {
        throw this->failure(failure);
    }
    return problems;
}

QStringList ShopDatabase::compareHead(const Journal &journal) const
{
    const auto deadline = awaitAnswer();
    qint64 seq = 0;
    QByteArray hash;
    try {
        QSqlQuery head = Select(connection(),
                                u"SELECT head_seq, head_hash FROM tills WHERE journal_id = ? "
                                u"ORDER BY registered_at LIMIT 1"_s,
                                {journal.journalId()});
        if (!NextRow(head))
            return {};
        seq = head.value(0).toLongLong();
        hash = head.value(1).toByteArray();
    } catch (const SqlFailure &failure) {
        throw this->failure(failure);
    }
    if (seq == 0)
        return {};
    const std::optional<QByteArray> own = journal.eventHash(seq);
    if (!own)
        return {ShopErrors::HeadMissing(seq)};
    if (*own != hash)
        return {ShopErrors::HeadDiffers(seq)};
    return {};
}

QStringList CompareWithShopServer(const Journal &journal, const QMap<QString, QString> &server,
                                  int till, std::shared_ptr<ServerLine> line)
{
    try {
        return ShopDatabase(server, till, std::move(line)).compareHead(journal);
    } catch (const XpError &) {
        // Unreachable, or refusing this till: nothing to compare with.
        return {};
    }
}
