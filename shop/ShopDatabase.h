#pragma once

#include "base/Error.h"

#include <QDateTime>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class Journal;

// The shop's server refuses this till for good, until someone acts: its number is taken by
// another till's journal, the server's records of it do not continue its journal, or the
// server refuses the login. Other failures (the server unreachable, a connection dropped) are
// XpError and pass with time.
class ShopRefused : public XpError
{
public:
    using XpError::XpError;
};

// The shop's PostgreSQL server, which gathers every till's journal. The server's schema is
// this program's, created and brought up to date by it (version in the table xp_schema; each
// version's SQL in shop/schema/):
//   tills        each till number, the journal it is bound to and the head of its chain there
//   receipts, goods_lines, reprints, money, refund_lines
//                each till's rows as its journal holds them, keyed by (till, number / id)
//   chain        each till's hash chain (JournalChain.h); a trigger checks every event as it
//                arrives against the till's head and refuses a break, and applies a
//                settlement to its record's state
// One connection of its own per object; use it from the thread that made it. Every failure
// throws XpError (ShopRefused where waiting will not help) with the user's text.
class ShopDatabase
{
public:
    static constexpr int LatestVersion = 2;
    // How long a connection attempt may wait for the server: never long, since a sync waits
    // on it and a view of the shop shows nothing until it gives up.
    static constexpr int ConnectTimeoutSeconds = 5;

    // Connects to the server described by libpq's keywords (host, port, dbname, user, and any
    // other, such as sslmode); the password comes from libpq's password file.
    ShopDatabase(const QMap<QString, QString> &keywords, int till);
    ~ShopDatabase();
    ShopDatabase(const ShopDatabase &) = delete;
    ShopDatabase &operator=(const ShopDatabase &) = delete;

    // The connection, for reads of the shop's records.
    QSqlDatabase connection() const;
    int till() const { return m_till; }

    // Creates or brings up to date the server's schema; several tills may do so at once. A
    // server of a newer schema is refused.
    void prepareSchema();
    // Binds the till number to `journalId` when it is free; throws ShopRefused when another
    // journal has it.
    void registerTill(const QString &journalId);

    struct Pushed
    {
        qint64 sent = 0; // events stored by this call
        qint64 head = 0; // the server's last event of this till after it
    };
    // Sends up to `limit` of the journal's events after the server's head for this till, in one
    // transaction: nothing is stored twice, whatever the journal believes was sent. The
    // journal's own events must continue the server's head (ShopRefused otherwise).
    // `beforeCommit` runs just before COMMIT (a seam for tests).
    Pushed push(const Journal &journal, int limit, const std::function<void()> &beforeCommit = {});

    // Problems the server's own check of every till's chain found; empty when every row is as
    // the tills sent it. Each a user's text; the first per till.
    QStringList verify() const;

private:
    QString m_connectionName;
    int m_till;
};

// The user's texts of the shop server.
namespace ShopErrors {
QString Unreachable(const QString &detail);
QString LoginRefused(const QString &detail);
QString DriverMissing();
QString TillTaken(int till);
QString ChainBroken(int till);
QString NewerSchema(int version, int known);
QString RowChanged(int till, const QString &detail);
} // namespace ShopErrors
