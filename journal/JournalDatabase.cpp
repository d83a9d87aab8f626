// The journal's file, its connection and its transactions: opening (and bringing an older file
// up to date), the write lock, and the user's text for a failure of SQLite.

#include "Journal.h"

#include "JournalAccess.h"
#include "JournalErrors.h"
#include "JournalSchema.h"
#include "SqlSupport.h"

#include "base/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace JournalAccess;

namespace {

// SQLite's primary result codes, as the Qt driver reports them in nativeErrorCode().
enum SqliteCode {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteCorrupt = 11,
    SqliteNotADatabase = 26,
};

// The primary result code (extended codes carry it in their low byte), or -1.
int sqliteCode(const QSqlError &error)
{
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    return numeric ? code & 0xff : -1;
}

bool isBusy(const QSqlError &error)
{
    const int code = sqliteCode(error);
    return code == SqliteBusy || code == SqliteLocked;
}

// Two programs opening a new file at once both switch it to WAL; SQLite answers the one that
// comes second with "busy" at once, without waiting, so the wait is done here.
void switchToWal(const QSqlDatabase &db, const QString &path, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            const QString mode = SingleValue(db, u"PRAGMA journal_mode = WAL"_s).toString();
            if (mode.compare(u"wal"_s, Qt::CaseInsensitive) != 0)
                throw XpError(UnableToWriteText(path));
            return;
        } catch (const SqlFailure &failure) {
            if (!isBusy(failure.error) || waited.elapsed() >= timeoutMs)
                throw;
        }
        QThread::msleep(10);
    }
}

std::atomic<quint64> connectionCount{0};

} // namespace

namespace JournalAccess {

// Not a database, or one whose pages are damaged.
bool isUnusable(const QSqlError &error)
{
    const int code = sqliteCode(error);
    return code == SqliteNotADatabase || code == SqliteCorrupt;
}

QString errorText(const QString &path, const QSqlError &error, Access access)
{
    const int code = sqliteCode(error);
    if (code >= 0) {
        switch (code) {
        case SqliteBusy:
        case SqliteLocked:
            return JournalErrors::InUse(path);
        case SqliteNotADatabase:
            return JournalErrors::NotAJournal(path);
        case SqliteCorrupt:
            return JournalErrors::Damaged(path);
        default:
            break;
        }
    }
    return access == Access::Write ? UnableToWriteText(path) : JournalErrors::UnableToRead(path);
}

} // namespace JournalAccess

Journal::Journal(const QString &path)
    : m_path(QFileInfo(path).absoluteFilePath())
    , m_connectionName(u"xiaopiao-journal-%1"_s.arg(++connectionCount))
{
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
        if (!db.isValid())
            throw XpError(JournalErrors::DriverMissing());
        // The user's configuration folder may not exist before the first print.
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
            throw XpError(UnableToWriteText(m_path));
        db.setDatabaseName(m_path);
        if (!db.open())
            throw SqlFailure{db.lastError()};
        Exec(db, u"PRAGMA busy_timeout = %1"_s.arg(BusyTimeoutMs));
        Exec(db, u"PRAGMA foreign_keys = ON"_s);

        // Read before anything is written: a file the journal cannot use is left exactly as
        // it is.
        int version = usableVersion(db);

        // Readers never wait for the writer, and a commit is one append to the log.
        switchToWal(db, m_path, BusyTimeoutMs);
        // A committed receipt was printed: it must survive a power cut too.
        Exec(db, u"PRAGMA synchronous = FULL"_s);

        // One step per transaction; the version is read again under the write lock, since
        // another copy of the program may have brought the file up to date meanwhile.
        while (version < JournalSchema::LatestVersion) {
            beginWrite();
            try {
                version = usableVersion(db);
                if (version < JournalSchema::LatestVersion)
                    JournalSchema::MigrateTo(db, ++version);
            } catch (...) {
                abandonWrite();
                throw;
            }
            endWrite(true);
        }
    } catch (const SqlFailure &failure) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
        const QString message = errorText(m_path, failure.error, Access::Write);
        if (isUnusable(failure.error))
            throw UnusableJournal(message);
        throw XpError(message);
    } catch (...) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

// The file's schema version; throws XpError for a file of a newer version or a database of
// another kind (version 0 with tables in it). One statement, so both are read from the same
// state of the file, whatever another copy of the program is doing to it.
int Journal::usableVersion(const QSqlDatabase &db) const
{
    QSqlQuery query = Prepare(db, u"SELECT (SELECT user_version FROM pragma_user_version), "
                                  u"(SELECT COUNT(*) FROM sqlite_master)"_s);
    Run(query);
    if (!query.next())
        throw SqlFailure{query.lastError()};
    const int version = query.value(0).toInt();
    if (version > JournalSchema::LatestVersion)
        throw XpError(JournalErrors::NewerVersion(m_path, version, JournalSchema::LatestVersion));
    if (version == 0 && query.value(1).toInt() > 0)
        throw UnusableJournal(JournalErrors::NotAJournal(m_path));
    return version;
}

Journal::~Journal()
{
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// BEGIN IMMEDIATE takes the write lock now, waiting for another writer up to the busy
// timeout, rather than at the first insert: the number read next is then still free when
// the record is written.
void Journal::beginWrite()
{
    if (m_pending)
        throw std::logic_error("the receipt journal has a record pending already");
    Exec(QSqlDatabase::database(m_connectionName, false), u"BEGIN IMMEDIATE"_s);
    m_pending = true;
}

void Journal::endWrite(bool commit)
{
    m_pending = false;
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    try {
        Exec(db, commit ? u"COMMIT"_s : u"ROLLBACK"_s);
    } catch (const SqlFailure &failure) {
        // A failed COMMIT may leave the transaction open; it must not stay so.
        if (commit)
            abandonWrite();
        throw XpError(errorText(m_path, failure.error, Access::Write));
    }
}

// beginWrite for a record: a failure throws the text the user is shown.
void Journal::beginUserWrite()
{
    try {
        beginWrite();
    } catch (const SqlFailure &failure) {
        throw XpError(errorText(m_path, failure.error, Access::Write));
    }
}

// On the way out of a failure, whose error is the one to report: SQLite has often rolled
// back by itself already, and then ROLLBACK fails harmlessly.
void Journal::abandonWrite() noexcept
{
    m_pending = false;
    QSqlQuery rollback(QSqlDatabase::database(m_connectionName, false));
    rollback.exec(u"ROLLBACK"_s);
}
