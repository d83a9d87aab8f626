#pragma once

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class Journal;
class ServerLine;

// Where the till's copy to the shop server stands.
struct ShopSyncState
{
    qint64 waiting = -1;   // the journal's events the server is still to get; -1 until known
    QDateTime lastSync;    // the last time the server had everything, or invalid
    QString lastError;     // why the last attempt failed; empty after one that worked
    bool refused = false;  // the server refuses this till (ShopRefused) until someone acts
    QDateTime lastReached; // the last time the server answered, or invalid

    bool operator==(const ShopSyncState &) const = default;
};
Q_DECLARE_METATYPE(ShopSyncState)

class ShopSyncWorker;

// Copies the till's journal to the shop's server in the background: a thread of its own, with
// its own journal and server connections, so that printing never waits for the network.
// Events go oldest first in batches, each one server transaction, and are marked sent in the
// journal only after the server's commit. While the server cannot be reached it tries again,
// waiting twice as long each time, up to MaxRetryMs; it also looks for new events every
// PollMs, for those written by another copy of the program on this journal.
class ShopSync : public QObject
{
    Q_OBJECT

public:
    static constexpr int BatchSize = 1000;
    // After a full batch, far behind (a first sync, a backlog): fewer, larger batches, each a
    // few tenths of a second on the server, and one commit on each side.
    static constexpr int CatchUpBatchSize = 5000;
    // The size of the batch after one that sent `sent` of `limit` events.
    static int NextBatchSize(qint64 sent, int limit)
    {
        return sent >= limit ? CatchUpBatchSize : BatchSize;
    }
    static constexpr int FirstRetryMs = 1000;
    static constexpr int MaxRetryMs = 60'000;
    // A refusal waits for someone to act: asked again now and then, not every minute.
    static constexpr int RefusedRetryMs = 10 * 60'000;
    static constexpr int PollMs = 10'000;
    // The wait before the next attempt after one that failed, the one before having waited
    // `retryMs` (0: it worked); `progressed`: the failed attempt still stored a batch.
    static int NextRetryMs(int retryMs, bool progressed);

    ShopSync(const QString &journalPath, const QMap<QString, QString> &server, int till,
             QObject *parent = nullptr);
    // Stops the thread: a batch under way is cut off at once (ServerLine) and rolls back; a
    // connection being opened is waited for, up to its connect timeout.
    ~ShopSync() override;

    // Starts the thread, which begins at once.
    void start();
    // Asks for a sync soon: a record was just written. Never waits for the server; counts what
    // waits in the journal at once (stateChanged).
    void nudge();
    ShopSyncState state() const;

signals:
    void stateChanged(const ShopSyncState &state);
    // The server refuses this till (login refused, till number taken, chain broken); said
    // each time it newly does.
    void refused(const QString &message);

private:
    friend class ShopSyncWorker;
    void publish(const ShopSyncState &state, bool newlyRefused);
    void recount();

    QString m_journalPath;
    QThread m_thread;
    std::shared_ptr<ServerLine> m_line;
    ShopSyncWorker *m_worker;
    mutable QMutex m_mutex;
    ShopSyncState m_state;
    // The journal as the calling thread counts what waits in it.
    std::unique_ptr<Journal> m_counter;
};
