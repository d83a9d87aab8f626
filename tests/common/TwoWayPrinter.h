#pragma once

// An ESC/POS receipt printer that answers: it reads what the program sends, answers the
// real-time status requests (DLE EOT 1, 2, 4) and the after-job request (GS r 1) from a
// scripted state, and keeps every byte. It stands in for a network printer on 127.0.0.1 (a
// TCP listener on a free port) or for a USB printer-class device (a pseudo-terminal in raw
// mode whose other end the program opens as the device). It runs on a thread of its own.

#include "EmulatorThread.h"

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct PrinterScript
{
    quint8 printer = 0x12;      // answer to DLE EOT 1
    quint8 offlineCause = 0x12; // DLE EOT 2
    quint8 paperSensor = 0x12;  // DLE EOT 4
    quint8 afterJob = 0x00;     // GS r 1
    bool answers = true;        // false: never answers anything
    int answerDelayMs = 0;      // before each answer
    int readDelayMs = 0;        // between reads: a printer that takes its data slowly
    qsizetype closeAfter = -1;  // closes the connection once this many bytes came; -1: never

    static PrinterScript Online() { return {}; }
    static PrinterScript PaperEnd()
    {
        PrinterScript s;
        s.printer = 0x1A;
        s.offlineCause = 0x32;
        s.paperSensor = 0x72;
        s.afterJob = 0x0C;
        return s;
    }
    static PrinterScript CoverOpen()
    {
        PrinterScript s;
        s.printer = 0x1A;
        s.offlineCause = 0x16;
        return s;
    }
    static PrinterScript NearEnd()
    {
        PrinterScript s;
        s.paperSensor = 0x1E;
        s.afterJob = 0x03;
        return s;
    }
    static PrinterScript Silent()
    {
        PrinterScript s;
        s.answers = false;
        return s;
    }
    // Ready before the job, out of paper when asked after it.
    static PrinterScript RunsOutDuringJob()
    {
        PrinterScript s;
        s.afterJob = 0x0C;
        return s;
    }
};

class TwoWayPrinter
{
public:
    enum class Kind { Network, PseudoTerminal };

    explicit TwoWayPrinter(PrinterScript script = {}, Kind kind = Kind::Network)
        : m_script(script)
    {
        if (kind == Kind::Network ? m_thread.listen() : openTerminal())
            m_thread.start([this, kind] { kind == Kind::Network ? serve() : serveTerminal(); });
    }
    ~TwoWayPrinter()
    {
        m_thread.stop();
        for (int fd : {m_master, m_slave}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    TwoWayPrinter(const TwoWayPrinter &) = delete;
    TwoWayPrinter &operator=(const TwoWayPrinter &) = delete;

    quint16 port() const { return m_thread.port(); } // network: 0 when it could not listen
    QString devicePath() const { return m_device; }  // pseudo-terminal: the device to open

    void setScript(const PrinterScript &script)
    {
        std::lock_guard lock(m_mutex);
        m_script = script;
    }

    // Everything received, status requests included, over all connections.
    QByteArray received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // What would come out on paper: the bytes received with the status requests taken out.
    QByteArray printed() const
    {
        std::lock_guard lock(m_mutex);
        return m_printed;
    }
    int connections() const
    {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }
    int statusRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Waits until `printed()` holds `needle`; false on timeout.
    bool waitForPrinted(const QByteArray &needle, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_printed.contains(needle); });
    }

    // Waits until `printed()` holds at least `size` bytes; false on timeout.
    bool waitForPrintedSize(qsizetype size, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_printed.size() >= size; });
    }

private:
    bool openTerminal()
    {
        termios raw{};
        ::cfmakeraw(&raw);
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
            return false;
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        // The slave end stays open here too, so the master sees no hang-up between the
        // program's opens of the device.
        m_device = QString::fromLocal8Bit(name);
        return true;
    }

    void serve()
    {
        while (m_thread.waitReadable(m_thread.listener())) {
            const int connection = ::accept4(m_thread.listener(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            {
                std::lock_guard lock(m_mutex);
                ++m_connections;
            }
            const bool stopped = !talk(connection);
            ::close(connection);
            if (stopped)
                return;
        }
    }

    void serveTerminal()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_connections;
        }
        talk(m_master);
    }

    // Reads and answers until the other side closes (true) or the printer is stopped (false).
    bool talk(int fd)
    {
        qsizetype taken = 0;
        char buffer[4096];
        while (true) {
            if (!m_thread.waitReadable(fd))
                return false;
            PrinterScript script;
            {
                std::lock_guard lock(m_mutex);
                script = m_script;
            }
            m_thread.pause(script.readDelayMs);
            const qsizetype room
                = script.closeAfter < 0
                      ? qsizetype(sizeof buffer)
                      : std::min<qsizetype>(sizeof buffer, script.closeAfter - taken);
            if (room <= 0)
                return true;
            // A slow printer takes small pieces, so the sender sees its data move slowly.
            const qsizetype chunk = script.readDelayMs > 0 ? 64 : qsizetype(sizeof buffer);
            const ssize_t n = ::read(fd, buffer, size_t(std::min(room, chunk)));
            if (n <= 0) {
                if (n < 0 && errno == EIO && fd == m_master) {
                    m_thread.pause(20); // the program closed the device; it may open it again
                    if (m_thread.stopRequested())
                        return false;
                    continue;
                }
                return true;
            }
            taken += n;
            for (ssize_t i = 0; i < n; ++i)
                take(fd, quint8(buffer[i]), script);
        }
    }

    // One byte into the command parser; answers a status request once it is complete.
    void take(int fd, quint8 byte, const PrinterScript &script)
    {
        std::unique_lock lock(m_mutex);
        m_received.append(char(byte));
        m_pending.append(char(byte));
        const auto at = [&](int i) { return quint8(m_pending.at(i)); };
        std::optional<quint8> answer;
        if (at(0) == 0x10 || at(0) == 0x1D) {
            if (m_pending.size() < 3) {
                const bool prefix = m_pending.size() == 1 || (at(0) == 0x10 && at(1) == 0x04)
                                    || (at(0) == 0x1D && at(1) == 0x72);
                if (prefix)
                    return;
            } else if (at(0) == 0x10 && at(1) == 0x04) {
                answer = at(2) == 1   ? script.printer
                         : at(2) == 2 ? script.offlineCause
                                      : script.paperSensor;
            } else if (at(0) == 0x1D && at(1) == 0x72) {
                answer = script.afterJob;
            }
        }
        if (answer) {
            ++m_requests;
            m_pending.clear();
            lock.unlock();
            if (script.answers) {
                m_thread.pause(script.answerDelayMs);
                const char out = char(*answer);
                [[maybe_unused]] const auto ignored = ::write(fd, &out, 1);
            }
            return;
        }
        m_printed.append(m_pending);
        m_pending.clear();
        m_changed.notify_all();
    }

    PrinterScript m_script;
    int m_master = -1;
    int m_slave = -1;
    QString m_device;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_connections = 0;
    int m_requests = 0;
    QByteArray m_received;
    QByteArray m_pending; // a command being parsed
    QByteArray m_printed;
    EmulatorThread m_thread; // last: it stops before the members it uses go
};
