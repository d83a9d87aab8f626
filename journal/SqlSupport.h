#pragma once

// Small helpers over Qt SQL for the journal's own sources: every failure becomes a SqlFailure,
// which Journal turns into the user's error text.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

struct SqlFailure
{
    QSqlError error;
};

// A statement prepared on `db`, forward only: the driver keeps no copy of the rows read.
inline QSqlQuery Prepare(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw SqlFailure{query.lastError()};
    return query;
}

inline void Run(QSqlQuery &query, std::initializer_list<QVariant> values = {})
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw SqlFailure{query.lastError()};
}

// A statement prepared on `db` and run with `values`, its rows ready to read.
inline QSqlQuery Select(const QSqlDatabase &db, const QString &sql,
                        std::initializer_list<QVariant> values = {})
{
    QSqlQuery query = Prepare(db, sql);
    Run(query, values);
    return query;
}

// Moves to the next row; false at the end. A read that stops on an error rather than at the
// end throws.
inline bool NextRow(QSqlQuery &query)
{
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throw SqlFailure{query.lastError()};
    return false;
}

// A statement without values (DDL, transactions, pragmas with constant values). Run as it is,
// not prepared: PostgreSQL prepares no DDL and no transaction control.
inline void Exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw SqlFailure{query.lastError()};
}

// The one value of a statement that returns one row.
inline QVariant SingleValue(const QSqlDatabase &db, const QString &sql,
                            std::initializer_list<QVariant> values = {})
{
    QSqlQuery query = Select(db, sql, values);
    return NextRow(query) ? query.value(0) : QVariant();
}

// Text bound for a NOT NULL column: Qt binds a null QString as NULL.
inline QVariant Text(const QString &text)
{
    using namespace Qt::StringLiterals;
    return text.isNull() ? QVariant(u""_s) : QVariant(text);
}
