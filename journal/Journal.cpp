#include "Journal.h"

#include "Csv.h"
#include "JournalChain.h"
#include "JournalErrors.h"
#include "JournalSchema.h"
#include "SqlSupport.h"

#include "base/Error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QStringList>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView DayFormat = u"yyyy-MM-dd";

// The state column's words, in the order of RecordState.
constexpr QStringView StateWords[] = {u"sending", u"printed", u"unconfirmed", u"unprinted"};

QString stateWord(RecordState state)
{
    return StateWords[int(state)].toString();
}

// A word this program did not write reads as unconfirmed: shown, and checked by the cashier.
RecordState stateOf(const QVariant &word)
{
    for (int i = 0; i < int(std::size(StateWords)); ++i) {
        if (word.toString() == StateWords[i])
            return RecordState(i);
    }
    return RecordState::Unconfirmed;
}

QString tableOf(const RecordKey &key)
{
    return key.kind == RecordKey::Kind::Receipt ? u"receipts"_s : u"reprints"_s;
}

QString keyColumnOf(const RecordKey &key)
{
    return key.kind == RecordKey::Kind::Receipt ? u"number"_s : u"id"_s;
}
constexpr QStringView TimeFormat = u"HH:mm:ss";

// SQLite's primary result codes, as the Qt driver reports them in nativeErrorCode().
enum SqliteCode {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteCorrupt = 11,
    SqliteNotADatabase = 26,
};

enum class Access { Read, Write };

QString dayText(QDate day)
{
    return day.toString(DayFormat);
}

QString timeText(QTime time)
{
    return time.toString(TimeFormat);
}

QDateTime dateTimeOf(const QVariant &day, const QVariant &time)
{
    return QDateTime(QDate::fromString(day.toString(), DayFormat),
                     QTime::fromString(time.toString(), TimeFormat));
}

// Only times the columns can hold: the day must have four-digit years.
void checkTime(const QDateTime &when)
{
    if (!when.isValid() || when.date().year() < 1 || when.date().year() > 9999)
        throw std::invalid_argument("the receipt journal needs a valid local time");
}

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

std::atomic<quint64> connectionCount{0};

// The first problem a check of the chain found, at the chain's event `seq` (past the chain's
// end for what no event names).
struct ChainProblem
{
    qint64 seq;
    QString text;
    // An event gone: a record it settled then differs from its last event left, which is this
    // problem, not one of its own.
    bool eventMissing = false;
};

constexpr qint64 PastTheChain = std::numeric_limits<qint64>::max();
// Events checked between two calls of the progress callback.
constexpr qint64 ProgressEvery = 4096;

// A reprint named by the chain: with its receipt's number while its row is there.
QString reprintProblem(const QSqlDatabase &db, qint64 id)
{
    const QVariant receipt = SingleValue(db, u"SELECT receipt FROM reprints WHERE id = ?"_s, {id});
    return receipt.isValid() ? JournalErrors::ReprintChanged(receipt.toLongLong(), id)
                             : JournalErrors::ReprintMissing(id);
}

// One pass over the chain in order, merged with the receipts (and their goods lines) and the
// reprints, each read once in key order: each kind's 'record' events come in increasing key
// order, as the keys were given out. Then one query for the rows whose state is not that of
// their last event, and the pictures.
ChainCheck checkChain(const QSqlDatabase &db,
                      const std::function<bool(qint64 done, qint64 total)> &progress)
{
    using namespace JournalChain;
    ChainCheck check;
    const qint64 total = SingleValue(db, u"SELECT COUNT(*) FROM chain"_s).toLongLong();
    std::optional<ChainProblem> found;

    QSqlQuery chain = Select(db, u"SELECT seq, kind, record, event, state, job_id, hash "
                                 u"FROM chain ORDER BY seq"_s);
    ReceiptRows receipts(db);
    ReprintRows reprints(db);
    bool receiptRow = receipts.next();
    bool reprintRow = reprints.next();
    QByteArray previous(32, '\0');
    qint64 expected = 1;
    qint64 lastReceipt = 0;
    qint64 lastReprint = 0;
    while (!found && NextRow(chain)) {
        const qint64 seq = chain.value(0).toLongLong();
        const QString kind = chain.value(1).toString();
        const qint64 key = chain.value(2).toLongLong();
        const QString event = chain.value(3).toString();
        const QString state = chain.value(4).toString();
        const qint64 jobId = chain.value(5).toLongLong();
        if (seq != expected) {
            found = ChainProblem{expected, JournalErrors::ChainEntryMissing(expected), true};
            break;
        }
        ++expected;
        const bool receipt = kind == ReceiptKind;
        const bool reprint = kind == ReprintKind;
        const auto changed = [&]() -> QString {
            if (receipt)
                return JournalErrors::ReceiptChanged(key);
            if (reprint)
                return reprintProblem(db, key);
            return JournalErrors::ChainEntryChanged(seq);
        };

        QByteArray form;
        if (event == RecordEvent && receipt) {
            if (key <= lastReceipt) {
                found = ChainProblem{seq, changed()};
            } else if (receiptRow && receipts.number() < key) {
                found = ChainProblem{seq, JournalErrors::ReceiptAdded(receipts.number())};
            } else if (!receiptRow || receipts.number() > key) {
                found = ChainProblem{seq, JournalErrors::ReceiptMissing(key)};
            } else if (const std::optional<qint64> stray = receipts.strayLines()) {
                found = ChainProblem{seq, JournalErrors::ReceiptAdded(*stray)};
            } else {
                form = receipts.recordForm(state, jobId);
                receiptRow = receipts.next();
                lastReceipt = key;
            }
        } else if (event == RecordEvent && reprint) {
            if (key <= lastReprint) {
                found = ChainProblem{seq, changed()};
            } else if (reprintRow && reprints.id() < key) {
                found = ChainProblem{
                    seq, JournalErrors::ReprintAdded(reprints.receipt(), reprints.id())};
            } else if (!reprintRow || reprints.id() > key) {
                found = ChainProblem{seq, JournalErrors::ReprintMissing(key)};
            } else {
                form = reprints.recordForm(state, jobId);
                reprintRow = reprints.next();
                lastReprint = key;
            }
        } else if (event == SettleEvent && (receipt || reprint)) {
            form = SettleForm(receipt ? ReceiptKind : ReprintKind, key, state, jobId);
        } else {
            found = ChainProblem{seq, JournalErrors::ChainEntryChanged(seq)};
        }
        if (found)
            break;
        const QByteArray hash = chain.value(6).toByteArray();
        if (Hash(previous, form) != hash) {
            found = ChainProblem{seq, changed()};
            break;
        }
        previous = hash;
        if (event == RecordEvent)
            ++check.records;
        if (progress && seq % ProgressEvery == 0 && !progress(seq, total)) {
            check.intact = false;
            check.stopped = true;
            return check;
        }
    }

    // A row's state and job id are those of its last event, up to the first problem found.
    if (!found || !found->eventMissing) {
        QSqlQuery states = Select(db, uR"(SELECT seq, kind, record, receipt FROM (
            SELECT c.seq AS seq, c.kind AS kind, c.record AS record, r.number AS receipt,
                c.state AS chained_state, c.job_id AS chained_job, r.state AS state,
                r.job_id AS job_id
            FROM receipts AS r JOIN chain AS c ON c.seq = (SELECT MAX(seq) FROM chain
                WHERE kind = 'receipt' AND record = r.number)
            UNION ALL
            SELECT c.seq, c.kind, c.record, p.receipt, c.state, c.job_id, p.state, p.job_id
            FROM reprints AS p JOIN chain AS c ON c.seq = (SELECT MAX(seq) FROM chain
                WHERE kind = 'reprint' AND record = p.id))
            WHERE (chained_state IS NOT state OR chained_job IS NOT job_id) AND seq < ?
            ORDER BY seq LIMIT 1)"_s,
                                  {found ? found->seq : PastTheChain});
        if (NextRow(states)) {
            const qint64 key = states.value(2).toLongLong();
            const qint64 receipt = states.value(3).toLongLong();
            found = ChainProblem{states.value(0).toLongLong(),
                                 states.value(1).toString() == ReceiptKind
                                     ? JournalErrors::ReceiptChanged(key)
                                     : JournalErrors::ReprintChanged(receipt, key)};
        }
    }

    // Rows no event names.
    if (!found && receiptRow)
        found = ChainProblem{PastTheChain, JournalErrors::ReceiptAdded(receipts.number())};
    if (!found && receipts.strayLines())
        found = ChainProblem{PastTheChain, JournalErrors::ReceiptAdded(*receipts.strayLines())};
    if (!found && reprintRow) {
        found = ChainProblem{PastTheChain,
                             JournalErrors::ReprintAdded(reprints.receipt(), reprints.id())};
    }

    if (!found) {
        QSqlQuery pictures = Select(db, u"SELECT hash, data FROM pictures ORDER BY hash"_s);
        while (!found && NextRow(pictures)) {
            const QString hash = pictures.value(0).toString();
            const QByteArray bytes = pictures.value(1).toByteArray();
            if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != hash)
                found = ChainProblem{PastTheChain, JournalErrors::PictureChanged(hash)};
        }
    }

    if (found) {
        check.intact = false;
        check.problem = found->text;
    } else if (progress && !progress(total, total)) {
        check.intact = false;
        check.stopped = true;
    }
    return check;
}

} // namespace

// ---- Journal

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

// Takes the write lock, runs `insert`, which returns the key of the record it wrote, and
// commits; any failure rolls it back.
RecordKey Journal::beginRecord(const QDateTime &printedAt,
                               const std::function<RecordKey(const QSqlDatabase &)> &insert)
{
    checkTime(printedAt);
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    beginUserWrite();
    RecordKey key;
    try {
        key = insert(db);
    } catch (const SqlFailure &failure) {
        abandonWrite();
        throw XpError(errorText(m_path, failure.error, Access::Write));
    } catch (...) {
        abandonWrite();
        throw;
    }
    endWrite(true);
    return key;
}

RecordKey Journal::beginReceipt(const ReceiptRecord &record,
                                const std::function<QString(qint64 number)> &textForNumber)
{
    return beginRecord(record.printedAt, [&](const QSqlDatabase &db) {
        const qint64 number
            = SingleValue(db, u"SELECT COALESCE(MAX(number), 0) + 1 FROM receipts"_s).toLongLong();
        const QString text = textForNumber ? textForNumber(number) : record.printedText;
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO receipts (number, day, time, queue,
            operator, merchant, total, total_fen, line_count, printed_text, state, job_title,
            job_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))"_s);
        Run(insert, {number, dayText(record.printedAt.date()), timeText(record.printedAt.time()),
                     Text(record.queue), Text(record.operatorName), Text(record.merchantName),
                     Text(record.total), record.totalFen, qint64(record.lines.size()), Text(text),
                     stateWord(record.state), Text(record.jobTitle), record.jobId});
        QSqlQuery line = Prepare(db, uR"(INSERT INTO goods_lines (receipt, position, product,
            unit_price, quantity, amount) VALUES (?, ?, ?, ?, ?, ?))"_s);
        for (qsizetype i = 0; i < record.lines.size(); ++i) {
            const auto &cells = record.lines[i].cells;
            Run(line,
                {number, qint64(i), Text(cells[GoodsLine::Name]), Text(cells[GoodsLine::UnitPrice]),
                 Text(cells[GoodsLine::Quantity]), Text(cells[GoodsLine::Amount])});
        }
        // Another receipt may have kept the same picture already.
        QSqlQuery picture = Prepare(db, u"INSERT OR IGNORE INTO pictures (hash, data) "
                                        u"VALUES (?, ?)"_s);
        for (const JournalPicture &p : record.pictures)
            Run(picture, {Text(p.hash), p.png.isNull() ? QByteArray("") : p.png});
        // The chain takes the row as stored, read back as a check reads it.
        JournalChain::ReceiptRows stored(db, number);
        if (!stored.next())
            throw std::logic_error("the receipt just written is not there");
        JournalChain::Writer(db).append(JournalChain::ReceiptKind, number,
                                        JournalChain::RecordEvent, stored.state(), stored.jobId(),
                                        stored.recordForm(stored.state(), stored.jobId()));
        return RecordKey{RecordKey::Kind::Receipt, number};
    });
}

RecordKey Journal::beginReprint(qint64 number, const QDateTime &printedAt, const QString &queue,
                                RecordState state, const QString &jobTitle)
{
    return beginRecord(printedAt, [&](const QSqlDatabase &db) {
        // A receipt that never printed has nothing to print again.
        if (!SingleValue(db, u"SELECT 1 FROM receipts WHERE number = ? AND state <> 'unprinted'"_s,
                         {number})
                 .isValid())
            throw XpError(JournalErrors::NoSuchReceipt(m_path, number));
        QSqlQuery insert = Prepare(db, uR"(INSERT INTO reprints (receipt, day, time, queue, state,
            job_title) VALUES (?, ?, ?, ?, ?, ?))"_s);
        Run(insert, {number, dayText(printedAt.date()), timeText(printedAt.time()), Text(queue),
                     stateWord(state), Text(jobTitle)});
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

void Journal::settle(const RecordKey &key, RecordState state, int jobId)
{
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    beginUserWrite();
    try {
        // The table and column are one of two fixed names each, never outside text.
        QSqlQuery update
            = Prepare(db, u"UPDATE %1 SET state = ?, job_id = CASE WHEN ? = 0 THEN job_id ELSE ? "
                          u"END WHERE %2 = ?"_s.arg(tableOf(key), keyColumnOf(key)));
        Run(update, {stateWord(state), jobId, jobId, key.id});
        // A record that is not there has nothing to settle, and the chain no event for it.
        if (update.numRowsAffected() > 0) {
            const QLatin1StringView kind = key.kind == RecordKey::Kind::Receipt
                                               ? JournalChain::ReceiptKind
                                               : JournalChain::ReprintKind;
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

template<typename Read>
auto Journal::guardedRead(Read &&read) const
{
    try {
        return read(QSqlDatabase::database(m_connectionName, false));
    } catch (const SqlFailure &failure) {
        throw XpError(errorText(m_path, failure.error, Access::Read));
    }
}

template<typename Read>
auto Journal::snapshotRead(Read &&read) const
{
    return guardedRead([&](const QSqlDatabase &db) {
        // Every read from one snapshot: another program may write meanwhile. A record pending
        // on this journal is seen as it stands.
        const bool ownTransaction = !m_pending;
        if (ownTransaction)
            Exec(db, u"BEGIN"_s);
        const auto end = qScopeGuard([&] {
            if (ownTransaction) {
                QSqlQuery rollback(db);
                rollback.exec(u"ROLLBACK"_s);
            }
        });
        return read(db);
    });
}

QList<UnsettledRecord> Journal::unsettled() const
{
    return guardedRead([](const QSqlDatabase &db) {
        QList<UnsettledRecord> result;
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
        head.finish();

        // The columns in the order of GoodsLine's cells.
        QSqlQuery lines = Select(db, uR"(SELECT product, unit_price, quantity, amount
            FROM goods_lines WHERE receipt = ? ORDER BY position)"_s,
                                 {number});
        while (NextRow(lines)) {
            GoodsLine &line = r.lines.emplace_back();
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
        if (!NextRow(query))
            return std::nullopt;
        return query.value(0).toByteArray();
    });
}

std::optional<qint64> Journal::lastReceiptNumber() const
{
    return guardedRead([](const QSqlDatabase &db) -> std::optional<qint64> {
        const QVariant last
            = SingleValue(db, u"SELECT MAX(number) FROM receipts WHERE state <> 'unprinted'"_s);
        if (last.isNull())
            return std::nullopt;
        return last.toLongLong();
    });
}

QList<ReprintRecord> Journal::reprints(qint64 number) const
{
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

void Journal::loadDay(QSqlQueryModel &model, QDate day) const
{
    guardedRead([&](const QSqlDatabase &db) {
        FillModel(model, [&] {
            return Select(db, uR"(SELECT number, time, operator, line_count, total, state
                                        FROM receipts WHERE day = ? AND state <> 'unprinted'
                                        ORDER BY number)"_s,
                          {dayText(day)}, /*forwardOnly*/ false);
        });
    });
}

DaySummary Journal::summary(QDate day) const
{
    return guardedRead([&](const QSqlDatabase &db) {
        QSqlQuery query = Select(db, uR"(SELECT operator, COUNT(*), SUM(total_fen),
            MIN(number) AS first FROM receipts WHERE day = ? AND state <> 'unprinted'
            GROUP BY operator ORDER BY first)"_s,
                                 {dayText(day)});
        DaySummary summary;
        while (NextRow(query)) {
            const OperatorTotal total{query.value(0).toString(), query.value(1).toLongLong(),
                                      query.value(2).toLongLong()};
            summary.receipts += total.receipts;
            summary.totalFen += total.totalFen;
            summary.operators.append(total);
        }
        summary.reprints
            = SingleValue(db,
                          u"SELECT COUNT(*) FROM reprints WHERE day = ? AND state <> 'unprinted'"_s,
                          {dayText(day)})
                  .toLongLong();
        return summary;
    });
}

QByteArray Journal::exportCsv(QDate from, QDate to) const
{
    QByteArray csv = Csv::ByteOrderMark;
    Csv::AppendRow(csv, Csv::ReceiptHeadings());
    const QList<bool> textColumns = Csv::ReceiptTextColumns();
    bool any = false;
    guardedRead([&](const QSqlDatabase &db) {
        // The hash as a subquery through chain_by_record: as a join, SQLite would scan every
        // receipt and build an index of the chain for each export.
        QSqlQuery query = Select(db, uR"(SELECT r.number, r.day, r.time, r.queue, r.operator,
            r.merchant, g.product, g.unit_price, g.quantity, g.amount, r.total,
            (SELECT lower(hex(hash)) FROM chain WHERE kind = 'receipt' AND record = r.number
                AND event = 'record' ORDER BY seq LIMIT 1)
            FROM receipts AS r LEFT JOIN goods_lines AS g ON g.receipt = r.number
            WHERE r.day BETWEEN ? AND ? AND r.state <> 'unprinted'
            ORDER BY r.number, g.position)"_s,
                                 {dayText(from), dayText(to)});
        QStringList fields;
        while (NextRow(query)) {
            any = true;
            fields.clear();
            for (int i = 0; i < 12; ++i)
                fields.append(query.value(i).toString());
            Csv::AppendRow(csv, fields, textColumns);
        }
    });
    if (!any)
        throw XpError(JournalErrors::NoReceiptsToExport(from, to));
    return csv;
}

ChainCheck
Journal::verifyChain(const std::function<bool(qint64 done, qint64 total)> &progress) const
{
    return snapshotRead([&](const QSqlDatabase &db) { return checkChain(db, progress); });
}

QString Journal::journalId() const
{
    return guardedRead([](const QSqlDatabase &db) {
        return SingleValue(db, u"SELECT journal_id FROM shop_sync"_s).toString();
    });
}

qint64 Journal::sentSeq() const
{
    return guardedRead([](const QSqlDatabase &db) {
        return SingleValue(db, u"SELECT sent_seq FROM shop_sync"_s).toLongLong();
    });
}

void Journal::markSent(qint64 seq)
{
    beginUserWrite();
    try {
        QSqlQuery update = Prepare(QSqlDatabase::database(m_connectionName, false),
                                   u"UPDATE shop_sync SET sent_seq = ?"_s);
        Run(update, {seq});
    } catch (const SqlFailure &failure) {
        abandonWrite();
        throw XpError(errorText(m_path, failure.error, Access::Write));
    }
    endWrite(true);
}

qint64 Journal::unsentEvents() const
{
    return guardedRead([](const QSqlDatabase &db) {
        return SingleValue(db, u"SELECT COUNT(*) FROM chain WHERE seq > "
                               u"(SELECT sent_seq FROM shop_sync)"_s)
            .toLongLong();
    });
}

std::optional<QByteArray> Journal::eventHash(qint64 seq) const
{
    return guardedRead([&](const QSqlDatabase &db) -> std::optional<QByteArray> {
        const QVariant hash = SingleValue(db, u"SELECT hash FROM chain WHERE seq = ?"_s, {seq});
        if (hash.isNull())
            return std::nullopt;
        return hash.toByteArray();
    });
}

JournalEvents Journal::eventsAfter(qint64 seq, int limit) const
{
    return snapshotRead([&](const QSqlDatabase &db) {
        JournalEvents result;
        const auto collect = [&](QList<QVariantList> &rows, int columns, const QString &sql,
                                 std::initializer_list<QVariant> values) {
            QSqlQuery query = Select(db, sql, values);
            while (NextRow(query)) {
                QVariantList &row = rows.emplace_back();
                for (int i = 0; i < columns; ++i)
                    row.append(query.value(i));
            }
        };
        collect(result.events, 7,
                u"SELECT seq, kind, record, event, state, job_id, hash FROM chain "
                u"WHERE seq > ? ORDER BY seq LIMIT ?"_s,
                {seq, limit});
        if (result.events.isEmpty())
            return result;
        const qint64 last = result.events.last().first().toLongLong();
        // The batch's rows by the range of seq: "+c.kind" keeps SQLite from reading every
        // event of the kind through chain_by_record instead, which made each batch, and the
        // sync after every print, cost a scan of the whole chain.
        collect(result.receipts, 13, uR"(SELECT r.number, r.day, r.time, r.queue, r.operator,
            r.merchant, r.total, r.total_fen, r.line_count, r.printed_text, r.job_title,
            c.state, c.job_id FROM chain AS c JOIN receipts AS r ON r.number = c.record
            WHERE c.seq > ? AND c.seq <= ? AND +c.kind = 'receipt' AND c.event = 'record'
            ORDER BY c.seq)"_s,
                {seq, last});
        collect(result.goodsLines, 6, uR"(SELECT g.receipt, g.position, g.product, g.unit_price,
            g.quantity, g.amount FROM chain AS c JOIN goods_lines AS g ON g.receipt = c.record
            WHERE c.seq > ? AND c.seq <= ? AND +c.kind = 'receipt' AND c.event = 'record'
            ORDER BY c.seq, g.position)"_s,
                {seq, last});
        collect(result.reprints, 8, uR"(SELECT p.id, p.receipt, p.day, p.time, p.queue,
            p.job_title, c.state, c.job_id FROM chain AS c JOIN reprints AS p ON p.id = c.record
            WHERE c.seq > ? AND c.seq <= ? AND +c.kind = 'reprint' AND c.event = 'record'
            ORDER BY c.seq)"_s,
                {seq, last});
        return result;
    });
}
