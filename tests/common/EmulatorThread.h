#pragma once

// What every emulated printer runs on: a thread of its own, a pipe that tells it to stop, and,
// for a network printer, a listener on 127.0.0.1 on a free port. The waits end when the pipe
// is written, so that a test never hangs on a printer it is done with.

#include <QtGlobal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

class EmulatorThread
{
public:
    EmulatorThread() { m_ready = ::pipe2(m_wake, O_CLOEXEC) == 0; }
    ~EmulatorThread()
    {
        stop();
        for (int fd : {m_listener, m_wake[0], m_wake[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    EmulatorThread(const EmulatorThread &) = delete;
    EmulatorThread &operator=(const EmulatorThread &) = delete;

    // Listens on 127.0.0.1 on a free port; false when it cannot.
    bool listen()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (!m_ready || m_listener < 0
            || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        return true;
    }
    int listener() const { return m_listener; }
    quint16 port() const { return m_port; } // 0 when it could not listen

    // Runs `body` on the thread; the owner stops it (stop) before its own members go.
    void start(std::function<void()> body)
    {
        if (m_ready)
            m_thread = std::thread(std::move(body));
    }
    void stop()
    {
        if (!m_thread.joinable())
            return;
        const char stop = 's';
        [[maybe_unused]] const auto ignored = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }

    // Waits for `fd` to be readable (or closed); false when told to stop or polling fails.
    bool waitReadable(int fd) const
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        int ready = 0;
        do {
            ready = ::poll(fds, 2, -1);
        } while (ready < 0 && errno == EINTR);
        return ready > 0 && !(fds[1].revents & POLLIN);
    }
    bool stopRequested() const
    {
        pollfd fd{m_wake[0], POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0;
    }
    // Waits `ms`, or less when told to stop.
    void pause(int ms) const
    {
        if (ms <= 0)
            return;
        pollfd fd{m_wake[0], POLLIN, 0};
        ::poll(&fd, 1, ms);
    }

private:
    bool m_ready = false;
    int m_wake[2] = {-1, -1};
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};
