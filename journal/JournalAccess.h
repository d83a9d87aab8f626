#pragma once

// How the journal's own sources reach its file: days, times and states as the tables keep
// them, the user's text for a failure of SQLite, and Journal's guarded reads. For journal/'s
// sources only; every name here is used unqualified through `using namespace JournalAccess`.

#include "Journal.h"
#include "JournalChain.h"
#include "SqlSupport.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QSqlError>
#include <QString>
#include <QTime>
#include <QVariant>

namespace JournalAccess {

inline constexpr QStringView DayFormat = u"yyyy-MM-dd";
inline constexpr QStringView TimeFormat = u"HH:mm:ss";

inline QString dayText(QDate day)
{
    return day.toString(DayFormat);
}

inline QString timeText(QTime time)
{
    return time.toString(TimeFormat);
}

inline QDateTime dateTimeOf(const QVariant &day, const QVariant &time)
{
    return QDateTime(QDate::fromString(day.toString(), DayFormat),
                     QTime::fromString(time.toString(), TimeFormat));
}

inline QString stateWord(RecordState state)
{
    return RecordStateWord(state);
}

inline RecordState stateOf(const QVariant &word)
{
    return RecordStateOf(word.toString());
}

enum class Access { Read, Write };

// The user's text for a failure of SQLite on the journal at `path` (JournalErrors.h).
QString errorText(const QString &path, const QSqlError &error, Access access);
// Not a database, or one whose pages are damaged.
bool isUnusable(const QSqlError &error);

// Writes the payment facts of `record` (record.sale, which must be set), just written as
// receipt `number`, and chains them through `chain`, which wrote the receipt's event; inside
// the receipt's write transaction (JournalMoney.cpp).
void writeSaleFacts(const QSqlDatabase &db, JournalChain::Writer &chain, qint64 number,
                    const ReceiptRecord &record);

} // namespace JournalAccess

template<typename Read>
auto Journal::guardedRead(Read &&read) const
{
    try {
        return read(QSqlDatabase::database(m_connectionName, false));
    } catch (const SqlFailure &failure) {
        throw XpError(JournalAccess::errorText(m_path, failure.error, JournalAccess::Access::Read));
    }
}

template<typename Read>
auto Journal::snapshotRead(Read &&read) const
{
    return guardedRead([&](const QSqlDatabase &db) {
        using namespace Qt::StringLiterals;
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
