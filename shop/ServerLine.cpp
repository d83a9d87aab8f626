/*
 * Ends a blocked wait for the server by shutting down the connection's socket from another thread.
 * A line knows its socket between attach and detach. An AnswerDeadline arms the shared Watchdog
 * when built and disarms it when destroyed; if the limit passes first, the Watchdog's thread cuts
 * the line. That thread takes the Watchdog's mutex before the line's, so code holding a line's
 * mutex must not call the Watchdog.
 */
#include "ServerLine.h"

#include <QSqlDriver>
#include <QVariant>

#include <condition_variable>
#include <map>
#include <thread>

#include <dlfcn.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

// libpq's PQsocket, from the copy Qt's driver loaded: the program links no libpq of its own.
int socketOf(const QSqlDatabase &db)
{
    if (!db.driver() || db.driverName() != "QPSQL"_L1)
        return -1;
    // The driver's PGconn (named pg_conn* or PGconn*, as its headers spell it).
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || !handle.metaType().flags().testFlag(QMetaType::IsPointer))
        return -1;
    // constData points at the stored pointer, not at the connection, hence the extra dereference.
    void *conn = *static_cast<void *const *>(handle.constData());
    using Socket = int (*)(const void *);
    // Looked up once, and the result is kept, even a null one.
    static const Socket pqSocket = [] {
        void *libpq = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
        return libpq ? reinterpret_cast<Socket>(dlsym(libpq, "PQsocket")) : nullptr;
    }();
    return conn && pqSocket ? pqSocket(conn) : -1;
}

// One thread for every deadline of the program: it sleeps until the nearest and cuts its line
// when it passes before the answer came.
class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    quint64 arm(std::shared_ptr<ServerLine> line, std::chrono::milliseconds limit)
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
        const quint64 id = ++m_next;
        m_armed.emplace(id, Armed{Clock::now() + limit, limit, std::move(line)});
        // The new deadline may be nearer than the one the thread is sleeping towards.
        m_wake.notify_one();
        return id;
    }

    void disarm(quint64 id)
    {
        std::lock_guard lock(m_mutex);
        // Waits out a cut in progress; once this returns, the deadline can no longer fire. An id
        // that already fired is simply not found.
        m_armed.erase(id);
    }

    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        // Joined after the mutex is released, because watch() needs it to wake and see m_stop.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Armed
    {
        Clock::time_point deadline;
        std::chrono::milliseconds limit;
        std::shared_ptr<ServerLine> line;
    };

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            auto nearest = Clock::time_point::max();
            for (auto it = m_armed.begin(); it != m_armed.end();) {
                if (it->second.deadline <= Clock::now()) {
                    it->second.line->cutForTime(it->second.limit);
                    it = m_armed.erase(it);
                } else {
                    // With limits of 2 s and 5 s armed together, the thread wakes at 2 s, cuts
                    // that line, then sleeps until 5 s.
                    nearest = std::min(nearest, it->second.deadline);
                    ++it;
                }
            }
            if (nearest == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, nearest);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Armed> m_armed;
    quint64 m_next = 0;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

void ServerLine::attach(const QSqlDatabase &db)
{
    const int socket = socketOf(db);
    std::lock_guard lock(m_mutex);
    m_socket = socket;
    m_timedOut = false;
    // A cut made before the socket was known takes effect here.
    if (m_cut && m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void ServerLine::detach()
{
    std::lock_guard lock(m_mutex);
    // The system may reuse a closed socket's number, and a later cut would then hit an unrelated
    // connection.
    m_socket = -1;
}

void ServerLine::cut()
{
    std::lock_guard lock(m_mutex);
    m_cut = true;
    // Shutdown leaves the descriptor open, so closing it remains the connection's job.
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void ServerLine::cutForTime(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_mutex);
    // m_cut stays untouched, which lets a later attach use the line again.
    m_timedOut = true;
    m_timeLimit = limit;
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

bool ServerLine::isCut() const
{
    std::lock_guard lock(m_mutex);
    return m_cut;
}

bool ServerLine::timedOut() const
{
    std::lock_guard lock(m_mutex);
    return m_timedOut;
}

std::chrono::milliseconds ServerLine::timeLimit() const
{
    std::lock_guard lock(m_mutex);
    return m_timeLimit;
}

AnswerDeadline::AnswerDeadline(std::shared_ptr<ServerLine> line, std::chrono::milliseconds limit)
    : m_id(Watchdog::instance().arm(std::move(line), limit))
{}

AnswerDeadline::~AnswerDeadline()
{
    Watchdog::instance().disarm(m_id);
}
