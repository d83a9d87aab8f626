#include "ShopSync.h"

#include "journal/Journal.h"
#include "ShopDatabase.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <memory>

// Lives on the sync's thread; everything it owns is made and used there.
class ShopSyncWorker : public QObject
{
public:
    ShopSyncWorker(ShopSync *sync, const QString &journalPath, const QMap<QString, QString> &server,
                   int till, std::shared_ptr<ServerLine> line)
        : m_sync(sync)
        , m_journalPath(journalPath)
        , m_server(server)
        , m_till(till)
        , m_line(std::move(line))
    {}

    void begin()
    {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &ShopSyncWorker::run);
        run();
    }

    void end()
    {
        delete m_timer;
        m_timer = nullptr;
        m_database.reset();
        m_journal.reset();
    }

    // A nudge while a retry is waiting does not cut the back-off short: the server is down.
    void nudged()
    {
        if (m_retryMs == 0)
            run();
    }

    void run()
    {
        ShopSyncState state = m_sync->state();
        bool newlyRefused = false;
        bool progressed = false;
        try {
            if (!m_journal)
                m_journal = std::make_unique<Journal>(m_journalPath);
            if (!m_database) {
                auto database = std::make_unique<ShopDatabase>(m_server, m_till, m_line);
                database->checkSchema();
                database->registerTill(m_journal->journalId());
                m_database = std::move(database);
            }
            for (int limit = ShopSync::BatchSize;;) {
                const ShopDatabase::Pushed pushed = m_database->push(*m_journal, limit);
                limit = ShopSync::NextBatchSize(pushed.sent, limit);
                state.lastReached = QDateTime::currentDateTime();
                if (pushed.head != m_journal->sentSeq())
                    m_journal->markSent(pushed.head);
                if (pushed.sent == 0)
                    break;
                progressed = true;
            }
            state.lastSync = state.lastReached;
            state.lastError.clear();
            state.refused = false;
            m_retryMs = 0;
        } catch (const ShopRefused &refusal) {
            m_database.reset();
            newlyRefused = !state.refused || state.lastError != refusal.message();
            state.refused = true;
            state.lastError = refusal.message();
            m_retryMs = ShopSync::RefusedRetryMs;
        } catch (const XpError &error) {
            // The connection may be half dead; the next attempt opens a new one.
            m_database.reset();
            state.lastError = error.message();
            state.refused = false;
            m_retryMs = ShopSync::NextRetryMs(m_retryMs, progressed);
        }
        countWaiting(state);
        m_sync->publish(state, newlyRefused);
        m_timer->start(m_retryMs > 0 ? m_retryMs : ShopSync::PollMs);
    }

    // What the journal holds unsent, read from it each time.
    void countWaiting(ShopSyncState &state)
    {
        try {
            if (!m_journal)
                m_journal = std::make_unique<Journal>(m_journalPath);
            state.waiting = m_journal->unsentEvents();
        } catch (const XpError &) {
            // The count is only shown; the next round reads it again.
        }
    }

private:
    ShopSync *m_sync;
    QString m_journalPath;
    QMap<QString, QString> m_server;
    int m_till;
    std::shared_ptr<ServerLine> m_line;
    QTimer *m_timer = nullptr;
    int m_retryMs = 0;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<ShopDatabase> m_database;
};

int ShopSync::NextRetryMs(int retryMs, bool progressed)
{
    // A batch that went through shows the server back: the waits start again short.
    if (retryMs == 0 || progressed)
        return FirstRetryMs;
    return std::min(2 * retryMs, MaxRetryMs);
}

ShopSync::ShopSync(const QString &journalPath, const QMap<QString, QString> &server, int till,
                   QObject *parent)
    : QObject(parent)
    , m_journalPath(journalPath)
    , m_line(std::make_shared<ServerLine>())
    , m_worker(new ShopSyncWorker(this, journalPath, server, till, m_line))
{
    qRegisterMetaType<ShopSyncState>();
    m_thread.setObjectName(QStringLiteral("shop sync"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
}

ShopSync::~ShopSync()
{
    // A batch under way fails at once, and the server rolls it back; its head, which the next
    // start continues from, is as before it.
    m_line->cut();
    if (m_thread.isRunning()) {
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker] { worker->end(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    } else {
        delete m_worker;
    }
}

void ShopSync::start()
{
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->begin(); });
}

void ShopSync::nudge()
{
    recount();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->nudged(); });
}

// Read here, from the journal, whatever the sync's thread is waiting on: a server that hangs
// never leaves the count of what waits behind.
void ShopSync::recount()
{
    ShopSyncState state;
    try {
        if (!m_counter)
            m_counter = std::make_unique<Journal>(m_journalPath);
        const qint64 waiting = m_counter->unsentEvents();
        QMutexLocker lock(&m_mutex);
        if (m_state.waiting == waiting)
            return;
        m_state.waiting = waiting;
        state = m_state;
    } catch (const XpError &) {
        // The count is only shown; the sync's next round reads it again.
        return;
    }
    emit stateChanged(state);
}

ShopSyncState ShopSync::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

void ShopSync::publish(const ShopSyncState &state, bool newlyRefused)
{
    {
        QMutexLocker lock(&m_mutex);
        m_state = state;
    }
    emit stateChanged(state);
    if (newlyRefused)
        emit refused(state.lastError);
}
