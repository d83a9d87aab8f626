/*
 * Moves bytes to and from a receipt printer over a non-blocking descriptor, either a TCP socket or
 * a character device. Each concrete link's open() hands its descriptor to the base class, which
 * owns it from then on. write() and read() need that descriptor and wait for it in waitFor(),
 * which polls in short slices and runs one process-wide hook between them. Failures leave through
 * fail() as an XpError naming the printer, while a read() that merely runs out of time returns
 * false.
 */
#include "PrinterLink.h"

#include "DeviceAccess.h"

#include "base/Error.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace std::chrono;

namespace {

// Long enough for the window to stay smooth, short enough to cost nothing.
constexpr milliseconds WaitSlice{50};

// One hook serves every link. As a function-local static it is built on first use, so it exists
// even if setWaitHook() is called before any link is made.
std::function<void()> &waitHook()
{
    static std::function<void()> hook = [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return hook;
}

constexpr const char *NotADevice = QT_TRANSLATE_NOOP("PrinterLink", "it is not a device");

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Polls `fd` for `events` until ready or the deadline; runs the wait hook between slices.
// Returns the revents, 0 on timeout.
short waitFor(int fd, short events, steady_clock::time_point deadline)
{
    // With 120 ms left the polls last at most 50, 50 and 20 ms. A deadline already past is clamped
    // to 0, so the descriptor is still looked at once before the time-out is reported.
    while (true) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        const auto slice = std::clamp(left, milliseconds(0), WaitSlice);
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, int(slice.count()));
        if (ready > 0)
            return p.revents;
        // A signal is no failure and falls through to the deadline check. Any other error is
        // returned as POLLERR, because 0 would read as a time-out.
        if (ready < 0 && errno != EINTR)
            return POLLERR;
        if (steady_clock::now() >= deadline)
            return 0;
        if (const auto &hook = waitHook())
            hook();
    }
}

class NetworkLink final : public PrinterLink
{
public:
    // The base class is initialised first, so the name is built from host before the next
    // initialiser moves it away.
    NetworkLink(QString host, quint16 port)
        : PrinterLink(QStringLiteral("%1:%2").arg(host).arg(port))
        , m_host(std::move(host))
        , m_port(port)
    {}

    void open(milliseconds timeout) override
    {
        close();
        const auto deadline = steady_clock::now() + timeout;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo *found = nullptr;
        const QByteArray port = QByteArray::number(m_port);
        const int looked
            = ::getaddrinfo(m_host.toUtf8().constData(), port.constData(), &hints, &found);
        // getaddrinfo() returns its own error codes, so the text comes from gai_strerror() and not
        // from errno.
        if (looked != 0)
            fail(QString::fromLocal8Bit(::gai_strerror(looked)));
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found,
                                                                             &::freeaddrinfo);
        // Holds the latest failure, so that when no address connects the message gives the reason
        // of the last one tried.
        int error = ETIMEDOUT;
        // All addresses share one deadline. If the first uses it up, a later one still gets a
        // single poll without waiting.
        for (const addrinfo *a = addresses.get(); a; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                    a->ai_protocol);
            if (fd < 0) {
                error = errno;
                continue;
            }
            // Handed over before connecting, so that the link closes the socket whichever way this
            // attempt ends. TCP carries both directions, hence readable.
            setDescriptor(fd, true);
            // A status request is a few bytes whose answer the print waits for: Nagle's
            // algorithm would hold each back until the printer's delayed acknowledgement.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
                return;
            if (errno != EINPROGRESS) {
                error = errno;
                close();
                continue;
            }
            // Becoming writable only says that the attempt has ended; SO_ERROR says whether it
            // succeeded.
            const short ready = waitFor(fd, POLLOUT, deadline);
            int soError = 0;
            socklen_t length = sizeof soError;
            if (ready && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) == 0
                && soError == 0)
                return;
            // No event means time-out. Otherwise the socket's own error is taken, or ECONNREFUSED
            // when it gave none.
            error = ready ? (soError ? soError : ECONNREFUSED) : ETIMEDOUT;
            close();
        }
        fail(systemError(error));
    }

private:
    ssize_t transmit(const char *data, size_t size) override
    {
        // A printer that closed the connection must not kill the program with SIGPIPE.
        return ::send(descriptor(), data, size, MSG_NOSIGNAL);
    }

    QString m_host;
    quint16 m_port;
};

class DeviceLink final : public PrinterLink
{
public:
    explicit DeviceLink(const QString &path)
        : PrinterLink(path)
        , m_path(path)
    {}

    // The timeout has no part here, since O_NONBLOCK is asked for. O_NOCTTY keeps a serial line
    // from becoming the program's controlling terminal.
    void open(milliseconds) override
    {
        close();
        const QByteArray path = m_path.toLocal8Bit();
        int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        bool readable = fd >= 0;
        // These errors may mean that only reading is refused, so writing alone is tried. Others,
        // such as ENOENT, would fail the same way again.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EINVAL)) {
            fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            readable = false;
        }
        if (fd < 0) {
            // Saved at once, because the calls below may change errno.
            const int error = errno;
            // Say whose device it is and what to do, not just "permission denied".
            if (error == EACCES || error == EPERM || error == ENOENT) {
                const DeviceAccess access = CheckDeviceAccess(m_path);
                if (!access.problem.isEmpty())
                    fail(access.problem);
            }
            fail(systemError(error));
        }
        // The path comes from the settings file: receipts go to a device, never into a file.
        struct stat facts
        {
        };
        // Checks the opened descriptor, not the path, so the answer holds for the very file that
        // would be written. The link does not own fd yet, so it is closed by hand before fail()
        // throws.
        if (::fstat(fd, &facts) != 0 || !S_ISCHR(facts.st_mode)) {
            ::close(fd);
            fail(QCoreApplication::translate("PrinterLink", NotADevice));
        }
        setDescriptor(fd, readable);
    }

private:
    QString m_path;
};

} // namespace

PrinterLink::PrinterLink(QString name)
    : m_name(std::move(name))
{}

PrinterLink::~PrinterLink()
{
    close();
}

void PrinterLink::setWaitHook(std::function<void()> hook)
{
    // An empty function turns the hook off, as waitFor() tests it before calling.
    waitHook() = std::move(hook);
}

void PrinterLink::setDescriptor(int fd, bool readable)
{
    // The old descriptor is closed before the new one is stored, so a link never holds two.
    close();
    m_fd = fd;
    m_readable = readable;
}

void PrinterLink::close()
{
    // The -1 makes a repeated close() harmless, which open() and the destructor rely on.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_readable = false;
}

void PrinterLink::fail(const QString &reason) const
{
    // Both values go in by one arg() call, so a "%2" within the name is not replaced by the
    // reason.
    throw XpError(
        QCoreApplication::translate("PrinterLink", "The receipt printer %1 cannot be reached: %2")
            .arg(m_name, reason));
}

void PrinterLink::write(QByteArrayView bytes, milliseconds timeout)
{
    if (m_fd < 0)
        fail(QCoreApplication::translate("PrinterLink", "not connected"));
    qsizetype sent = 0;
    // The time-out counts from the last progress: a long receipt to a slow printer is fine
    // as long as it keeps taking data.
    auto deadline = steady_clock::now() + timeout;
    while (sent < bytes.size()) {
        // Sending is tried before any waiting. If 4 of 10 bytes are taken, the deadline starts
        // afresh and the next call offers the remaining 6.
        const ssize_t n = transmit(bytes.data() + sent, size_t(bytes.size() - sent));
        if (n > 0) {
            sent += n;
            deadline = steady_clock::now() + timeout;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            fail(systemError(errno));
        const short ready = waitFor(m_fd, POLLOUT, deadline);
        if (!ready)
            fail(QCoreApplication::translate("PrinterLink", "it stopped taking data"));
        // Checked even when POLLOUT is set too, since a broken connection may report both.
        if (ready & (POLLERR | POLLHUP | POLLNVAL))
            fail(QCoreApplication::translate("PrinterLink", "the connection was closed"));
    }
}

ssize_t PrinterLink::transmit(const char *data, size_t size)
{
    return ::write(m_fd, data, size);
}

bool PrinterLink::read(QByteArray &received, const std::function<bool(const QByteArray &)> &enough,
                       milliseconds timeout)
{
    // Bytes left in received by an earlier call may already suffice; then not even an open
    // connection is needed.
    if (enough(received))
        return true;
    if (m_fd < 0)
        fail(QCoreApplication::translate("PrinterLink", "not connected"));
    if (!m_readable)
        return false;
    // Unlike in write(), the deadline is fixed: bytes that trickle in do not extend it.
    const auto deadline = steady_clock::now() + timeout;
    char buffer[256];
    while (true) {
        const short ready = waitFor(m_fd, POLLIN, deadline);
        if (!ready)
            return false;
        // POLLIN comes before any hang-up, so that what the printer sent before closing is still
        // read. A read of 0 bytes is the end of the connection and falls through to fail().
        if (ready & POLLIN) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, n);
                if (enough(received))
                    return true;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
        }
        fail(QCoreApplication::translate("PrinterLink", "the connection was closed"));
    }
}

std::unique_ptr<PrinterLink> NetworkPrinterLink(const QString &host, quint16 port)
{
    return std::make_unique<NetworkLink>(host, port);
}

std::unique_ptr<PrinterLink> DevicePrinterLink(const QString &path)
{
    return std::make_unique<DeviceLink>(path);
}
