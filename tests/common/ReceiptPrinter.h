#pragma once

// A network receipt printer on this machine, as CUPS's socket backend sees one: it listens on
// 127.0.0.1 on a free port and keeps what each connection sent until the sender closed it,
// one connection being one job. It runs on a thread of its own, so that CUPS can hand it a
// job while the caller waits. With RawQueue, a raw CUPS queue that prints to it.

#include "ClosedPort.h"
#include "EmulatorThread.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class EmulatedReceiptPrinter
{
public:
    EmulatedReceiptPrinter()
    {
        if (m_thread.listen())
            m_thread.start([this] { run(); });
    }
    ~EmulatedReceiptPrinter() { m_thread.stop(); }
    EmulatedReceiptPrinter(const EmulatedReceiptPrinter &) = delete;
    EmulatedReceiptPrinter &operator=(const EmulatedReceiptPrinter &) = delete;

    quint16 port() const { return m_thread.port(); } // 0 when it could not listen

    // Connections accepted so far, finished or not.
    int connections() const
    {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }
    // What every finished connection sent, in order.
    QList<QByteArray> jobs() const
    {
        std::lock_guard lock(m_mutex);
        return m_jobs;
    }
    // Waits until `count` jobs have been received; false on timeout.
    bool waitForJobs(int count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_jobs.size() >= count; });
    }

private:
    void run()
    {
        while (m_thread.waitReadable(m_thread.listener())) {
            const int connection = ::accept4(m_thread.listener(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            {
                std::lock_guard lock(m_mutex);
                ++m_connections;
            }
            QByteArray received;
            char buffer[4096];
            bool stopped = false;
            while (true) {
                if (!m_thread.waitReadable(connection)) {
                    stopped = true;
                    break;
                }
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                received.append(buffer, n);
            }
            ::close(connection);
            if (stopped)
                return;
            std::lock_guard lock(m_mutex);
            m_jobs.append(received);
            m_changed.notify_all();
        }
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_connections = 0;
    QList<QByteArray> m_jobs;
    EmulatorThread m_thread; // last: it stops before the members it uses go
};

namespace RawQueues {

// Runs a CUPS command line tool; its standard output, and whether it succeeded.
inline bool Run(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess process;
    process.start(program, args);
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return ok;
}

inline bool SchedulerRunning()
{
    QString status;
    Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &status);
    return status.contains(QStringLiteral("scheduler is running"));
}

// The scheduler's default destination; empty when there is none.
inline QString DefaultDestination()
{
    QString out;
    if (!Run(QStringLiteral("lpstat"), {QStringLiteral("-d")}, &out))
        return QString();
    const QString marker = QStringLiteral("system default destination: ");
    const qsizetype at = out.indexOf(marker);
    return at < 0 ? QString() : out.mid(at + marker.size()).trimmed();
}

// A raw queue (no driver) that sends its jobs to `uri`, with lpadmin's `-o` options.
inline bool CreateWithUri(const QString &name, const QString &uri, const QStringList &options = {})
{
    QStringList args{QStringLiteral("-p"), name, QStringLiteral("-E"),
                     QStringLiteral("-v"), uri,  QStringLiteral("-m"),
                     QStringLiteral("raw")};
    for (const QString &option : options)
        args << QStringLiteral("-o") << option;
    return Run(QStringLiteral("lpadmin"), args);
}

// A raw queue (no driver) that sends its jobs to 127.0.0.1:port.
inline bool Create(const QString &name, quint16 port)
{
    return CreateWithUri(name, QStringLiteral("socket://127.0.0.1:%1").arg(port));
}

inline bool Exists(const QString &name)
{
    return Run(QStringLiteral("lpstat"), {QStringLiteral("-p"), name});
}

inline bool Delete(const QString &name)
{
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

// A raw queue to 127.0.0.1:port made the scheduler's default while it lives; then the default
// before it comes back and the queue goes, with any job left in it.
class DefaultRawQueue
{
public:
    DefaultRawQueue(const QString &name, quint16 port)
        : m_name(name)
        , m_previous(DefaultDestination())
    {
        m_ready
            = Create(name, port) && Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
    }
    ~DefaultRawQueue()
    {
        if (!m_previous.isEmpty())
            Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), m_previous});
        Run(QStringLiteral("cancel"), {QStringLiteral("-a"), m_name});
        Delete(m_name);
    }
    DefaultRawQueue(const DefaultRawQueue &) = delete;
    DefaultRawQueue &operator=(const DefaultRawQueue &) = delete;

    // Whether lpadmin added it and made it the default.
    bool ready() const { return m_ready; }
    const QString &name() const { return m_name; }

private:
    QString m_name;
    QString m_previous;
    bool m_ready = false;
};

} // namespace RawQueues
