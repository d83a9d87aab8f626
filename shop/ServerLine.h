#pragma once

// A connection to the shop server that another thread can cut. libpq waits for the server's
// answer without a limit of its own: a server that is stopped (SIGSTOP, a hung machine) still
// has its kernel acknowledge every packet, so neither TCP keepalives nor tcp_user_timeout end
// the wait. Shutting the connection's socket down does, at once: the call under way fails, and
// the server rolls back what its transaction held. That is how quitting ends a batch under way,
// how Cancel ends a read, and how an answer that takes too long (AnswerDeadline) is given up.

#include <QSqlDatabase>

#include <chrono>
#include <memory>
#include <mutex>

class ServerLine
{
public:
    // Takes the socket of `db`, an open connection of Qt's PostgreSQL driver; cuts it at once
    // when the line was cut before.
    void attach(const QSqlDatabase &db);
    // Forgets the socket: call before the connection closes.
    void detach();

    // Ends the wait for the server now and every later one on this line. Any thread.
    void cut();
    bool isCut() const;
    // Whether the last cut was an answer's deadline passing (AnswerDeadline).
    bool timedOut() const;
    // How long the answer given up on was waited for.
    std::chrono::milliseconds timeLimit() const;
    // An answer's deadline of `limit` passed: this wait ends; the line may be opened again.
    void cutForTime(std::chrono::milliseconds limit);

private:
    mutable std::mutex m_mutex;
    int m_socket = -1;
    bool m_cut = false;      // for good: quitting or Cancel
    bool m_timedOut = false; // one answer given up; the line may be opened again
    std::chrono::milliseconds m_timeLimit{0};
};

// While it lives, the server must answer on `line` within `limit`, or the line is cut.
class AnswerDeadline
{
public:
    AnswerDeadline(std::shared_ptr<ServerLine> line, std::chrono::milliseconds limit);
    ~AnswerDeadline();
    AnswerDeadline(const AnswerDeadline &) = delete;
    AnswerDeadline &operator=(const AnswerDeadline &) = delete;

private:
    quint64 m_id;
};
