#pragma once

#include "ServerLine.h"

#include "base/Error.h"

#include <QDateTime>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class Journal;
struct SqlFailure;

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
// this program's, created and brought up to date by the shop's owner role (prepareSchema, run
// by xiaopiao-shop-setup; version in the table xp_schema; each version's SQL in shop/schema/).
// The tills log in with roles of their own, members of shop_tills, which read every table and
// write only their own till's rows, through the owner's functions:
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
    static constexpr int LatestVersion = 4;
    // How long a connection attempt may wait for the server: never long, since a sync waits
    // on it and a view of the shop shows nothing until it gives up.
    static constexpr int ConnectTimeoutSeconds = 5;

    // How long the server may take to answer a statement before the wait is given up (the
    // connection cut, ServerLine): a server that hangs never holds a till or a window longer.
    static constexpr int AnswerSeconds = 10;

    // Connects to the server described by libpq's keywords (host, port, dbname, user, and any
    // other, such as sslmode); the password comes from libpq's password file. `line`, when
    // given, lets another thread cut the connection (ServerLine); throws at once when it is cut.
    ShopDatabase(const QMap<QString, QString> &keywords, int till,
                 std::shared_ptr<ServerLine> line = {});
    ~ShopDatabase();
    ShopDatabase(const ShopDatabase &) = delete;
    ShopDatabase &operator=(const ShopDatabase &) = delete;

    // The connection, for reads of the shop's records: each under awaitAnswer(), its failure
    // thrown as failure() makes it.
    QSqlDatabase connection() const;
    std::shared_ptr<ServerLine> line() const;
    std::unique_ptr<AnswerDeadline> awaitAnswer(int seconds = AnswerSeconds) const;
    // The user's text of a failed statement: the server unreachable, or not answering in time.
    XpError failure(const SqlFailure &failure) const;
    int till() const { return m_till; }

    // The owner's: creates or brings up to date the server's schema, its tables and functions
    // owned by the connection's role, and shop_tills given what tills need; returns the version
    // the server had. A server of a newer schema is refused.
    int prepareSchema();
    // A till's: makes sure the server's schema is the one this program writes; throws
    // ShopRefused when it is missing, older or newer, which only the owner can mend.
    void checkSchema();
    // Binds the till number to `journalId` and the connection's login when it is free; throws
    // ShopRefused when another journal or login has it, when this journal is bound to another
    // number, or when its number was freed.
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
    // the tills sent it. Each a user's text; the first per till. The chain is checked a piece
    // at a time, each piece a statement of its own; `progress` (events checked, all events)
    // after each, and returning false stops the check: nullopt then.
    std::optional<QStringList> verify(const std::function<bool(qint64 done, qint64 total)> &progress
                                      = {}) const;

    // What the server's copy of `journal` says of the journal, the server being an anchor
    // outside the till: its newest events cut off, or an event sent that the journal no longer
    // holds as sent. Each a user's text; empty when they agree, or the server has none of it.
    QStringList compareHead(const Journal &journal) const;

    // A batch's events as the server takes them: the JSON of each table's rows.
    struct EncodedBatch
    {
        qint64 after = -1; // the event the batch follows
        int limit = 0;
        qint64 sent = 0;
        qint64 last = 0; // its last event
        QList<QByteArray> tables;
    };

private:
    // The batch read ahead, when it follows `after` and was read with this `limit`; else none
    // (`after` -1), and the caller reads the batch itself.
    EncodedBatch nextBatch(qint64 after, int limit);

    QString m_connectionName;
    int m_till;
    std::shared_ptr<ServerLine> m_line;
    // While the server checks a full batch, the next one is read from the journal and encoded
    // on a thread of its own, with a journal connection of its own.
    std::future<EncodedBatch> m_next;
};

// compareHead on a connection of its own, cut through `line`; empty when the server cannot be
// reached (nothing compared).
QStringList CompareWithShopServer(const Journal &journal, const QMap<QString, QString> &server,
                                  int till, std::shared_ptr<ServerLine> line);

// The user's texts of the shop server.
namespace ShopErrors {
QString Unreachable(const QString &detail);
QString NoAnswer(int seconds);
QString HeadMissing(qint64 seq);
QString HeadDiffers(qint64 seq);
QString SetUpRefused(const QString &detail);
QString NotUnicode(const QString &encoding);
QString BatchRefused(int till, const QString &detail);
QString LoginRefused(const QString &detail);
QString DriverMissing();
QString TillTaken(int till);
QString TillRenumbered(int till, int bound);
QString LoginBound(const QString &login, int bound);
QString TillNotYours(int till);
QString TillFreed(int till);
QString NotSetUp();
QString OlderSchema(int version, int needed);
QString ChainBroken(int till);
QString NewerSchema(int version, int known);
QString RowChanged(int till, const QString &detail);
} // namespace ShopErrors
