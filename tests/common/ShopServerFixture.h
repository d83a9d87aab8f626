#pragma once

// The shop's PostgreSQL server that scripts/test starts for the run (scripts/postgres.sh): its
// connection from the environment, a clean schema for each test, and stopping and starting it
// again as a shop's server goes down. The tables are the owner's (shop_owner); till N logs in
// as tillN.

#include "settings/ConnectionString.h"
#include "shop/ShopDatabase.h"

#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <QDir>
#include <QFile>

#include <initializer_list>
#include <memory>

#include <signal.h>

namespace ShopServerFixture {

// Empty when the run has no server: the test says so and fails.
inline QString Missing()
{
    for (const char *name :
         {"XP_PG_SERVER", "XP_PG_OWNER", "XP_PG_PASSFILE", "XP_PG_CTL", "XP_PG_DATA"}) {
        if (qEnvironmentVariableIsEmpty(name))
            return QStringLiteral("no shop server for this run (%1 unset): start one with "
                                  "scripts/postgres.sh's pg_start, as scripts/test does")
                .arg(QLatin1StringView(name));
    }
    return QString();
}

// The connection string of the run's server as [shop] server holds it on till `till` (1 to 20),
// which logs in as a role of its own.
inline QString Server(int till)
{
    return qEnvironmentVariable("XP_PG_SERVER") + QStringLiteral("%1").arg(till);
}

inline QMap<QString, QString> Keywords(int till)
{
    return ParseConnectionString(Server(till)).value_or(QMap<QString, QString>());
}

// The owner's, who sets the server up and alone may change its rows.
inline QMap<QString, QString> OwnerKeywords()
{
    return ParseConnectionString(qEnvironmentVariable("XP_PG_OWNER"))
        .value_or(QMap<QString, QString>());
}

// libpq reads the tills' password from the run's password file, as from ~/.pgpass.
inline void UsePasswordFile()
{
    qputenv("PGPASSFILE", qgetenv("XP_PG_PASSFILE"));
}

// For a test's initTestCase: what is missing for the run's server (empty when nothing is), and
// the password file put to use.
inline QString Ready()
{
    const QString missing = Missing();
    if (missing.isEmpty())
        UsePasswordFile();
    return missing;
}

// A connection of the test's own, as the owner unless told otherwise, to look at the server or
// change it.
class Connection
{
public:
    explicit Connection(const QMap<QString, QString> &k = OwnerKeywords())
        : m_name(QStringLiteral("shop-fixture-%1").arg(++count()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(k.value(QStringLiteral("host")));
        db.setPort(k.value(QStringLiteral("port")).toInt());
        db.setDatabaseName(k.value(QStringLiteral("dbname")));
        db.setUserName(k.value(QStringLiteral("user")));
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~Connection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Empty when connected.
    const QString &error() const { return m_error; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

    // Runs `sql`; false (with the error in error()) when it fails.
    bool exec(const QString &sql, std::initializer_list<QVariant> values = {})
    {
        QSqlQuery query(database());
        // The driver prepares on the server, which takes no DDL: a statement without values
        // goes as it is.
        if (values.size() == 0) {
            if (!query.exec(sql))
                m_error = query.lastError().text();
            return !query.lastError().isValid();
        }
        if (!query.prepare(sql)) {
            m_error = query.lastError().text();
            return false;
        }
        for (const QVariant &v : values)
            query.addBindValue(v);
        if (!query.exec()) {
            m_error = query.lastError().text();
            return false;
        }
        return true;
    }

    // Every row of `sql`, each row's values joined with "|".
    QStringList rows(const QString &sql, std::initializer_list<QVariant> values = {})
    {
        QSqlQuery query(database());
        QStringList result;
        if (!query.prepare(sql)) {
            m_error = query.lastError().text();
            return {QStringLiteral("error: ") + m_error};
        }
        for (const QVariant &v : values)
            query.addBindValue(v);
        if (!query.exec()) {
            m_error = query.lastError().text();
            return {QStringLiteral("error: ") + m_error};
        }
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i)
                cells.append(query.value(i).toString());
            result.append(cells.join(u'|'));
        }
        return result;
    }

    // Drops everything a program put on the server: each test starts from an empty database.
    bool reset()
    {
        return exec(QStringLiteral("SET client_min_messages = warning"))
               && exec(QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE"))
               && exec(QStringLiteral("CREATE SCHEMA public"));
    }

private:
    static int &count()
    {
        static int made = 0;
        return made;
    }

    QString m_name;
    QString m_error;
};

// The owner's set-up of an empty server, as xiaopiao-shop-setup does it; the error's text, or
// an empty one.
inline QString PrepareSchema()
{
    try {
        ShopDatabase(OwnerKeywords(), 0).prepareSchema();
    } catch (const XpError &error) {
        return error.message();
    }
    return QString();
}

// For a test's init: a connection of its own to the run's server (as the owner), emptied and
// set up afresh unless `prepared` is false; nullptr, with the reason in `error`, when that
// fails.
inline std::unique_ptr<Connection> Emptied(QString *error, bool prepared = true)
{
    auto connection = std::make_unique<Connection>();
    if (connection->error().isEmpty() && connection->reset()) {
        *error = prepared ? PrepareSchema() : QString();
        if (error->isEmpty())
            return connection;
        return nullptr;
    }
    *error = connection->error();
    return nullptr;
}

// pg_ctl on the run's server, as the user it runs as; `mode` for stop: "fast" ends the
// connections cleanly, "immediate" kills the server as a power cut would.
inline bool Control(const QStringList &arguments)
{
    QStringList args{QStringLiteral("-u"), QStringLiteral("postgres"),
                     QStringLiteral("--"), qEnvironmentVariable("XP_PG_CTL"),
                     QStringLiteral("-D"), qEnvironmentVariable("XP_PG_DATA"),
                     QStringLiteral("-w")};
    args += arguments;
    QProcess pgCtl;
    pgCtl.setProcessChannelMode(QProcess::MergedChannels);
    pgCtl.start(QStringLiteral("runuser"), args);
    return pgCtl.waitForFinished(60'000) && pgCtl.exitStatus() == QProcess::NormalExit
           && pgCtl.exitCode() == 0;
}

inline bool Stop(const QString &mode = QStringLiteral("fast"))
{
    return Control({QStringLiteral("-m"), mode, QStringLiteral("stop")});
}

// The server hung, as a machine that stops answering: its postmaster and every backend
// stopped (SIGSTOP), or let go on again (SIGCONT). Its kernel still takes connections and
// acknowledges every packet. Only this run's server is touched, by the ids it recorded.
inline bool Signal(int signal)
{
    QFile pidFile(qEnvironmentVariable("XP_PG_DATA") + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray postmaster = pidFile.readLine().trimmed();
    QList<qint64> pids{postmaster.toLongLong()};
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so count from its ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == postmaster)
            pids.append(entry.toLongLong());
    }
    if (pids.first() <= 0)
        return false;
    bool all = true;
    for (const qint64 pid : pids)
        all = ::kill(pid_t(pid), signal) == 0 && all;
    return all;
}

inline bool Freeze()
{
    return Signal(SIGSTOP);
}

inline bool Thaw()
{
    return Signal(SIGCONT);
}

inline bool Start()
{
    const QString log = qEnvironmentVariable("XP_PG_DATA") + QStringLiteral("/../server.log");
    return Control({QStringLiteral("-l"), log, QStringLiteral("start")});
}

} // namespace ShopServerFixture
